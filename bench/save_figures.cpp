// Saves under races and kills, measured from outside: two quizedit on one
// file pressing F2 within a millisecond (is the second asked?), quizedit
// killed with SIGKILL at random points of an F2 save (is the file the old or
// the new one, whole, and is every complete temporary file named at the next
// start?), and the time of a save with the lock that orders saves against the
// same save without it, in the same run.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bank/bank.h"
#include "bank/qfile.h"
#include "bench/harness.h"
#include "platform/dosfs.h"
#include "platform/scripted.h"
#include "tests/support/fixture.h"
#include "tests/support/pty.h"
#include "tests/support/samples.h"
#include "ui/frame.h"

namespace qz {
namespace {

using bench::FigureFailed;
using bench::PrintFigure;

constexpr char kEdit[] = QZ_BUILD_DIR "/quizedit";
constexpr char kF2[] = "\x1bOQ";
constexpr char kAsked[] = "File changed on disk, Overwrite  (Y/N) ?";

test::PtyOptions EditOn(const test::TempDir& dir, const std::string& file) {
  test::PtyOptions o;
  o.program = kEdit;
  o.dir = dir.path();
  o.args = {file};
  return o;
}

// Past the about panel into the editor on the start file.
bool ToEditor(test::PtySession& s) {
  if (!s.started() || !s.waitForText(std::string(AboutLine(1).view()), 10000)) return false;
  s.send(" ");
  if (!s.waitForText("Q.QZL")) return false;
  s.send("e\r");
  return s.waitFor([&] { return s.cursorRow() == 4; }) && s.waitQuiet(50);
}

void TwoEditorsFigure() {
  constexpr int kTrials = 50;
  int asked = 0, both = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    test::TempDir dir;
    test::WriteDefaultConfig(dir.file("QUIZLANT.CFG"));
    dir.write("Q.QZL", test::QuestionFileBytes(100));
    test::PtySession a(EditOn(dir, "Q.QZL")), b(EditOn(dir, "Q.QZL"));
    if (!ToEditor(a) || !ToEditor(b)) return FigureFailed("two editors: the editors", &a);
    a.send(kF2);
    b.send(kF2);
    // The second waits for the first save to end, then asks; both quiet after.
    a.waitFor([&] { b.pump(0); return a.contains(kAsked) || b.contains(kAsked); }, 10000);
    if (!a.waitQuiet(200) || !b.waitQuiet(200)) return FigureFailed("two editors: the saves", &a);
    int boxes = a.contains(kAsked) + b.contains(kAsked);
    asked += boxes == 1;
    both += boxes == 2;
  }
  PrintFigure("two editors pressing F2 together: the second asked", asked, "trials", kTrials, "trials",
              static_cast<double>(asked) / kTrials, "1");
  if (both) std::printf("  (both asked in %d trials)\n", both);
}

// The temporary files in `dir` that are complete: their own mode, not empty.
std::vector<std::string> CompleteTemporaries(const test::TempDir& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    std::string n = e.path().filename().string();
    struct stat st;
    if (n[0] != '.' || lstat(e.path().c_str(), &st) != 0) continue;
    if ((st.st_mode & 07777) != (S_ISVTX | S_IWUSR) && st.st_size > 0) out.push_back(n);
  }
  return out;
}

// A question file of 100 questions, read whole.
bool Whole(const std::string& bytes) {
  ScriptedMachine m;
  SetMachine(&m);
  static QuestionBank bank;
  static bool storage = ObtainBankStorage(bank);
  QuestionFileResult r = storage ? DecodeQuestionFile(bank, bytes, "Q.QZL") : QuestionFileResult{};
  bool whole = storage && r.ok() && !r.endsEarly() && bank.questionCount == 100;
  SetMachine(nullptr);
  return whole;
}

void KilledSavesFigure() {
  constexpr int kTrials = 50;
  test::TempDir dir;
  test::WriteDefaultConfig(dir.file("QUIZLANT.CFG"));
  dir.write("Q.QZL", test::QuestionFileBytes(100));
  std::mt19937 rng(23);
  int whole = 0, complete = 0, unannounced = 0, renamed = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    std::string before = dir.read("Q.QZL");
    {
      test::PtySession s(EditOn(dir, "Q.QZL"));
      if (!ToEditor(s)) return FigureFailed("killed saves: the editor", &s);
      s.send("x");
      s.waitQuiet(30);
      s.send(kF2);
      usleep(static_cast<useconds_t>(rng() % 4000));
      s.signal(SIGKILL);
      s.waitExit();
    }
    std::string now = dir.read("Q.QZL");
    whole += now == before || Whole(now);
    renamed += now != before;
    std::vector<std::string> left = CompleteTemporaries(dir);
    complete += static_cast<int>(left.size());
    if (left.empty()) continue;
    // The next start names each; then the user takes them away.
    test::PtySession next(EditOn(dir, "Q.QZL"));
    if (!next.started() || !next.waitForText(std::string(AboutLine(1).view()), 10000))
      return FigureFailed("killed saves: the next start", &next);
    next.send(" ");
    for (const std::string& n : left) {
      if (!next.waitForText("Found an unfinished save: " + n, 3000)) {
        ++unannounced;
        continue;
      }
      next.send("\r");
      next.waitQuiet(30);
    }
    for (const std::string& n : left) std::filesystem::remove(dir.file(n));
  }
  PrintFigure("SIGKILL during F2: the old or the new file whole", whole, "trials", kTrials, "trials",
              static_cast<double>(whole) / kTrials, "1");
  PrintFigure("SIGKILL during F2: complete leftovers not named", unannounced, "files", complete, "complete left",
              complete ? static_cast<double>(unannounced) / complete : 0.0, "0");
  std::printf("  (the new file in place in %d of %d trials, %d complete leftovers)\n", renamed, kTrials, complete);
}

void LockFigure() {
  ScriptedMachine m;
  SetMachine(&m);
  test::TempDir dir;
  dir.write("Q.QZL", test::QuestionFileBytes(100));
  static QuestionBank bank;
  if (!ObtainBankStorage(bank) || !ReadQuestionFile(bank, dir.file("Q.QZL")).ok()) {
    SetMachine(nullptr);
    return FigureFailed("lock: the bank", nullptr);
  }
  constexpr int kRounds = 201;
  std::vector<double> with, without;
  auto save = [&](bool lock) {
    auto t0 = std::chrono::steady_clock::now();
    SaveLock l;
    if (lock) LockForSave(l, dir.file("Q.QZL"));
    bool ok = WriteQuestionFile(bank, dir.file("Q.QZL"), false, true).ok();
    Unlock(l);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return ok ? ms : -1.0;
  };
  for (int i = 0; i < kRounds; ++i) {
    // Taken in turns, so that the disk's moods fall on both alike.
    double a = save(i % 2 == 0), b = save(i % 2 != 0);
    if (a < 0 || b < 0) {
      SetMachine(nullptr);
      return FigureFailed("lock: a save", nullptr);
    }
    (i % 2 == 0 ? with : without).push_back(a);
    (i % 2 == 0 ? without : with).push_back(b);
  }
  SetMachine(nullptr);
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  double w = median(with), wo = median(without);
  PrintFigure("save of 100 questions with the lock (median of 201)", w, "ms", wo, "ms without", w / wo, "<= 1.1");
}

}  // namespace
}  // namespace qz

int main() {
  qz::bench::PrintFigureHeader();
  qz::LockFigure();
  qz::TwoEditorsFigure();
  qz::KilledSavesFigure();
  return qz::bench::FigureFailures() == 0 ? 0 : 1;
}
