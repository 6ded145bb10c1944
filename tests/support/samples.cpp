/*
 * Supplies tests with question data in two forms: bytes of a question file, and a bank filled in
 * memory through the bank's own operations. The bank helpers start from a known state, link the
 * questions into the chain, and copy choice lines into the pool while their question is current. A
 * configuration file can also be written from a temporary state, separate from the shared one that
 * S() returns.
 */
#include "tests/support/samples.h"

#include <memory>

#include "apps/quiztake/shell.h"
#include "bank/bank.h"
#include "bank/config.h"
#include "platform/scripted.h"
#include "platform/text.h"
#include "report/output.h"
#include "shell/configcmds.h"
#include "shell/filecmds.h"
#include "testrun/testrun.h"
#include "ui/colours.h"
#include "tests/support/fixture.h"

namespace qz::test {

namespace {
// A zero byte ends a field and 0xFF ends the last field of a record.
void Field(std::string& s, const std::string& text, bool last = false) {
  s += text;
  s += last ? '\xFF' : '\0';
}
}  // namespace

std::string QuestionFileBytes(int count) {
  std::string s = "Quizlantern. (c)93.";
  s += '\x1A';
  s += '\xFF';
  Field(s, std::to_string(count));
  Field(s, "0");
  Field(s, "F");
  Field(s, "F");
  Field(s, "0");
  Field(s, "T");
  Field(s, "T");
  Field(s, std::string(12, ' ') + "Quizlantern Test" + std::string(12, ' '), true);
  for (int i = 1; i <= count; ++i) {
    std::string n = std::to_string(i);
    // A question record is 17 fields: five question lines, the answer, the hint and ten choice
    // lines, two to a choice, so "Wrong" in the third line belongs to B.
    Field(s, "Question " + n);
    for (int l = 2; l <= 5; ++l) Field(s, "");
    Field(s, "A");
    Field(s, "Hint " + n);
    Field(s, "Right " + n);
    Field(s, "");
    Field(s, "Wrong " + n);
    for (int l = 4; l <= 9; ++l) Field(s, "");
    Field(s, "", true);
  }
  s += '\x1A';
  return s;
}

std::string TimedQuestionFileBytes(int seconds, bool shuffled) {
  std::string s = QuestionFileBytes(1);
  // The first match starts at the zero byte that ends the count, so it covers the second and third
  // header fields. With 30 seconds and shuffling, "0" and "F" become "30" and "T". The explicit
  // lengths keep the embedded zero bytes.
  std::size_t at = s.find(std::string("\0" "0\0F\0", 5));
  s.replace(at, 5, std::string(1, '\0') + std::to_string(seconds) + std::string(shuffled ? "\0T\0" : "\0F\0", 3));
  return s;
}

void WriteDefaultConfig(const std::string& path) {
  ScriptedMachine m;
  SetMachine(&m);
  auto s = std::make_unique<TakeState>();
  ResetBankAndSetup(*s);
  ApplyColourDefaults(s->ui.colours, false);
  WriteConfig(*s, path);
  // The state is destroyed while the scripted machine is still set. Afterwards no machine is set,
  // so a caller that had one must set it again.
  s.reset();
  SetMachine(nullptr);
}

void ResetBankAndSetup(ProgramState& s) {
  QuestionBank& b = s.bank;
  if (!b.slots) AllocateBank(b);
  ClearBank(b);
  NewBank(b);
  b.fileName = "NONAME.QZL";
  b.unnamed = true;
  b.verified = false;
  b.options = DefaultTestOptions();
  ApplySetupDefaults(s.setup);
  s.test.kept = KeptResults{};
  s.dirs.current.clear();
  s.dirs.mask = "*.*";
  ApplyPrintDefaults(s.print, Date{20, 12, 2026});
}

void ResetBankAndSetup() { ResetBankAndSetup(S()); }

void FillBank(const std::vector<SampleQuestion>& questions) {
  ResetBankAndSetup();
  // Each question goes in before the first, so the last is filled first.
  for (std::size_t i = questions.size(); i-- > 0;) {
    if (i + 1 != questions.size()) {
      FirstQuestion(S().bank);
      InsertQuestion(S().bank);
    }
    const SampleQuestion& q = questions[i];
    QuestionRecord& r = S().bank.current();
    for (std::size_t l = 0; l < 5; ++l) r.questionLines[l] = l < q.lines.size() ? q.lines[l] : "";
    r.answer = std::string(1, q.answer);
    r.hint = q.hint;
    for (int c = 0; c < 10; ++c) S().bank.choiceLines[c] = q.choices[static_cast<std::size_t>(c)];
    StoreChoiceLines(S().bank);
  }
  FirstQuestion(S().bank);
  LoadChoiceLines(S().bank);
}

void FillFullBank() {
  NewBank(S().bank);
  // NewBank already holds one question, hence one insert fewer than the maximum.
  for (int q = 1; q < kMaxQuestions; ++q) InsertQuestion(S().bank);
  FirstQuestion(S().bank);
  for (int q = 1; q <= kMaxQuestions; ++q) {
    QuestionRecord& r = S().bank.current();
    for (auto& l : r.questionLines) l = Repeat(static_cast<char>('a' + q % 26), 78).view();
    r.hint = Repeat('h', 58).view();
    r.answer = "C";
    for (auto& l : S().bank.choiceLines) l = Repeat(static_cast<char>('A' + q % 26), 75).view();
    // The lines go to the current question's entries, so they are stored before moving on.
    StoreChoiceLines(S().bank);
    if (q < kMaxQuestions) NextQuestion(S().bank);
  }
  FirstQuestion(S().bank);
}

}  // namespace qz::test
