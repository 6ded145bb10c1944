/*
 * Gives each test a program state and a scripted machine, and undoes the changes tests make to the
 * process. One global state serves the accessors S, EditS, U and Tk; MakeState replaces it, so
 * references obtained earlier dangle after UseEditState, UseTakeState or NewProgramState. The
 * other helpers change a limit, a variable or the current directory in their constructor and put
 * it back in their destructor.
 */
#include "tests/support/fixture.h"

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "apps/quizedit/shell.h"
#include "apps/quiztake/shell.h"
#include "bank/config.h"
#include "platform/dosfs.h"
#include "shell/configcmds.h"
#include "testrun/testrun.h"
#include "tests/support/samples.h"
#include "toolkit/draw.h"
#include "ui/colours.h"

namespace qz::test {

namespace {

// The state of the test that runs now; a test makes it, the next one anew.
std::unique_ptr<ProgramState> gTestState;
// Tells which type gTestState points to; EditS relies on it for its downcast.
bool gEditing = false;

void MakeState(bool edit) {
  // The old state is destroyed before the new one is built, so the two do not exist together.
  gTestState.reset();
  if (edit) gTestState = std::make_unique<EditState>();
  else gTestState = std::make_unique<TakeState>();
  gEditing = edit;
  ApplyColourDefaults(gTestState->ui.colours, false);
  ResetBankAndSetup();
}

}  // namespace

ProgramState& S() {
  if (!gTestState) MakeState(false);  // a test without MachineTest makes one when it first asks
  return *gTestState;
}

EditState& EditS() {
  if (!gEditing) std::abort();
  return static_cast<EditState&>(S());
}

void UseEditState() { MakeState(true); }
void UseTakeState() { MakeState(false); }

Ui& U() { return S().ui; }
Toolkit& Tk() { return S().ui.toolkit; }

void NewProgramState() {
  MakeState(gTestState && gEditing);
}

// Works by difference: the screen is filled with a mark, the slot restored, and one changed cell
// is enough to show that the slot held something.
bool SlotHoldsScreen(int n) {
  Screen before = M().screen();
  ClearScreen(13, 5);
  WriteAt(1, 1, 13, 5, "\x01 slot mark \x02");
  Screen marked = M().screen();
  RestoreSlot(Tk(), n);
  bool held = false;
  for (int r = 1; r <= kRows && !held; ++r)
    for (int c = 1; c <= kCols && !held; ++c) held = !(M().screen().at(c, r) == marked.at(c, r));
  M().screen() = before;
  return held;
}

void MachineTest::SetUp() {
  SetMachine(&m);
  // With the pointer empty, NewProgramState ignores a gEditing left by the previous test and makes
  // quiztake's state.
  gTestState.reset();
  NewProgramState();
}

void MachineTest::TearDown() {
  gTestState.reset();
  SetMachine(nullptr);
}

std::string MachineTest::textAt(int col, int row, int len) const {
  return std::string(m.screen().textAt(col, row, len).view());
}

std::string MachineTest::dump() const {
  std::ostringstream out;
  for (int r = 1; r <= kRows; ++r) out << row(r) << '\n';
  return out.str();
}

FileSizeLimit::FileSizeLimit(unsigned long bytes) {
  struct rlimit r;
  getrlimit(RLIMIT_FSIZE, &r);
  oldCur_ = r.rlim_cur;
  oldMax_ = r.rlim_max;
  // Ignored, the signal no longer kills the process and the write fails with EFBIG instead.
  oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  // The hard limit stays as it was, so the destructor may raise the soft one again without
  // privileges.
  r.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &r);
}

FileSizeLimit::~FileSizeLimit() {
  struct rlimit r{oldCur_, oldMax_};
  setrlimit(RLIMIT_FSIZE, &r);
  std::signal(SIGXFSZ, oldHandler_);
}

int RunWithoutRights(const std::function<int()>& check) {
  pid_t pid = fork();
  if (pid == 0) {
    // Groups and gid go before the uid, because after setuid the process may no longer change
    // them. The fork is needed as the parent could not regain root.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(kCannotDropRights);
    _exit(check());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal gives 128 plus its number, as in a shell: SIGSEGV, 11, gives 139.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

EnvVar::EnvVar(const char* name, const std::string& value) : name_(name), had_(std::getenv(name) != nullptr) {
  if (had_) old_ = std::getenv(name);
  setenv(name, value.c_str(), 1);
}

EnvVar::~EnvVar() {
  if (had_) setenv(name_, old_.c_str(), 1);
  else unsetenv(name_);
}

TempDir::TempDir() {
  char tmpl[] = "/tmp/qztest-XXXXXX";
  char* p = mkdtemp(tmpl);
  if (!p) std::abort();
  path_ = p;
  old_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The directory is left before it is removed, and the error_code forms keep the destructor from
  // throwing.
  std::filesystem::current_path(old_, ec);
  std::filesystem::remove_all(path_, ec);
}

void TempDir::write(std::string_view name, std::string_view bytes) const {
  std::ofstream f(file(name), std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::read(std::string_view name) const {
  std::ifstream f(file(name), std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void ShellTest::SetUp() {
  MachineTest::SetUp();
  WriteConfig(S(), dir.file("QUIZLANT.CFG"));
}

void ShellTest::TearDown() {
  std::filesystem::current_path(dir.path());
  MachineTest::TearDown();
}

}  // namespace qz::test
