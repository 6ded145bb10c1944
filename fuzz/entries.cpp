/*
 * Feeds arbitrary bytes to the question-file loader, the settings reader and the key decoder, and
 * checks what they leave behind. Each entry point returns null when nothing broken was found, or
 * when the input could not be tried, and otherwise a phrase naming the broken rule. The two file
 * entries share one bench that lives as long as the process, so they call its `start` first, write
 * the bytes to a real file and run the program's own loading code over it. The key entry needs no
 * bench.
 */
#include "fuzz/entries.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "apps/quiztake/shell.h"
#include "bank/bank.h"
#include "bank/config.h"
#include "bank/filed.h"
#include "bank/qfile.h"
#include "platform/dosfs.h"
#include "platform/keydecode.h"
#include "platform/scripted.h"
#include "shell/configcmds.h"
#include "shell/filecmds.h"
#include "ui/colours.h"

namespace qz::fuzz {

namespace {

// One scripted machine and one folder for the whole process; each input
// starts from a new bank and the built-in settings.
struct Bench {
  ScriptedMachine m;
  TakeState state;
  std::string dir;
  Bench() {
    char tmpl[] = "/tmp/qzfuzz-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the template is a local array and is copied
    // into `dir` only afterwards.
    if (!mkdtemp(tmpl)) std::abort();
    dir = tmpl;
    SetMachine(&m);
    if (!AllocateBank(state.bank)) std::abort();
  }
  ~Bench() {
    // rmdir takes only an empty folder, so a file written under another name must be added to this
    // list.
    for (const char* name : {"/IN.QZL", "/QUIZLANT.CFG"}) unlink((dir + name).c_str());
    rmdir(dir.c_str());
  }
  void start() {
    SetMachine(&m);
    ApplyColourDefaults(state.ui.colours, false);
    NewBank(state.bank);
    state.bank.options = DefaultTestOptions();
    ApplySetupDefaults(state.setup);
    m.clearKeys();
    // Answers for whatever box the input brings up.
    for (int i = 0; i < 8; ++i) m.press(key::Esc);
    m.press(key::Enter);  // a notice (a file that ends early)
  }
  bool write(const char* name, const std::uint8_t* data, std::size_t size) {
    // O_TRUNC matters because the name is used again: the tail of a longer earlier input would
    // otherwise follow a shorter one.
    int fd = open((dir + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    return ok;
  }
};

Bench& B() {
  static Bench b;
  return b;
}

template <std::size_t N>
bool Fits(const Text<N>& t) {
  return t.size() <= N;
}

// What a loaded bank must be, whatever the file held.
const char* BankBroken(const QuestionBank& b) {
  if (!BankConsistent(b)) return "the question chain or the free stacks";
  const TestOptions& o = b.options;
  if (o.timeLimit < 0 || o.timeLimit > 32767 || o.hintsAllowed < 0 || o.hintsAllowed > 32767)
    return "an option out of range";
  if (!Fits(o.reportHeader) || !Fits(b.fileName)) return "a text longer than its field";
  // Slots and pool entries count from 1, and unused ones are checked too.
  for (int s = 1; s <= kMaxQuestions; ++s) {
    const QuestionRecord& q = b.slot(s);
    for (const auto& l : q.questionLines)
      if (!Fits(l)) return "a question line longer than its field";
    if (!Fits(q.hint) || !Fits(q.answer)) return "a hint or answer longer than its field";
  }
  for (int e = 1; e <= kPoolEntries; ++e)
    if (!Fits(b.entry(e).line1) || !Fits(b.entry(e).line2)) return "a choice line longer than its field";
  return nullptr;
}

}  // namespace

const char* QuestionFileInput(const std::uint8_t* data, std::size_t size) {
  Bench& b = B();
  b.start();
  if (!b.write("/IN.QZL", data, size)) return nullptr;  // no room to try it
  // The reader alone, then the load command over it.
  ReadQuestionFile(b.state.bank, b.dir + "/IN.QZL");
  // The reader's result is not looked at: a file it refuses must leave a sound bank as well.
  if (const char* broken = BankBroken(b.state.bank)) return broken;
  NewBank(b.state.bank);
  try {
    LoadQuestions(b.state, b.dir + "/IN.QZL");
  } catch (const ScriptEnd&) {
    return "a box waited for more keys than any load needs";
  }
  if (const char* broken = BankBroken(b.state.bank)) return broken;
  // quizedit's load, which keeps the file's bytes to tell unsaved work: the
  // bank as loaded is none (a file that ends early aside, which counts as
  // changed on its own), and an edit is some.
  QuestionBank& bank = b.state.bank;
  NewBank(bank);
  b.state.program.watchesUnsavedWork = true;
  bool loaded = false;
  try {
    loaded = LoadQuestions(b.state, b.dir + "/IN.QZL");
  } catch (const ScriptEnd&) {
    // The keys were queued once, in `start`, so this load has only what the earlier one left;
    // running out is no finding here.
    loaded = false;
  }
  // The bench outlives this input, so the flag is cleared after a ScriptEnd too.
  b.state.program.watchesUnsavedWork = false;
  if (!loaded) return nullptr;
  bool early = bank.fileEndsEarly;
  bank.fileEndsEarly = false;
  bool none = !BankDiffersFromFile(bank);
  QuestionLine& line = bank.slot(1).questionLines[0];
  QuestionLine was = line;
  // The new text must differ from the old: "x" becomes "y", anything else "x".
  line = was == "x" ? "y" : "x";
  bool seen = BankDiffersFromFile(bank);
  line = was;
  bank.fileEndsEarly = early;
  if (!none) return "unsaved work right after a load";
  return seen ? nullptr : "an edit not seen as unsaved work";
}

const char* ConfigFileInput(const std::uint8_t* data, std::size_t size) {
  Bench& b = B();
  b.start();
  if (!b.write("/QUIZLANT.CFG", data, size)) return nullptr;
  Text<kPathMax> here = CurrentDirectory();
  if (!ChangeDirectory(b.dir)) return nullptr;
  b.state.dirs.startup = b.dir;
  const char* broken = nullptr;
  try {
    ReadConfig(b.state);
  } catch (const ScriptEnd&) {
    broken = "a box waited for more keys than any read needs";
  }
  // Comes before any result is returned, so that a finding also leaves the process in its former
  // directory.
  ChangeDirectory(here);
  if (broken) return broken;
  if (!Fits(b.state.setup.dataDirectory)) return "the data directory longer than its field";
  const TestOptions& o = b.state.bank.options;
  if (o.timeLimit < 0 || o.hintsAllowed < 0) return "a negative count";
  return BankBroken(b.state.bank);
}

const char* KeyInput(const std::uint8_t* data, std::size_t size) {
  KeyDecoder d;
  std::size_t at = 0, keys = 0;
  while (at < size) {
    std::size_t n = d.room();
    if (n == 0) {
      // With no room and no key to take, the loop could never advance.
      if (!d.hasKey()) return "no room and no key to take";
      d.popKey();
      ++keys;
      continue;
    }
    if (n > size - at) n = size - at;
    d.feed(data + at, n);
    at += n;
  }
  d.flush();
  while (d.hasKey()) {
    d.popKey();
    // The count includes keys taken while feeding, and the limit also ends the loop if `hasKey`
    // never turns false. For 3 bytes it is 6 plus the queue's size.
    if (++keys > 2 * size + KeyDecoder::kQueue) return "more keys than bytes allow";
  }
  if (d.pending()) return "bytes still held after the quiet time";
  return nullptr;
}

}  // namespace qz::fuzz
