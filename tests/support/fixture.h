// Test support: a scripted machine installed as the program's machine, and
// short ways to read the cell screen back.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "apps/quizedit/shell.h"
#include "apps/quiztake/shell.h"
#include "platform/keys.h"
#include "platform/scripted.h"
#include "shell/ending.h"
#include "shell/state.h"

namespace qz::test {

// The running test's own program state: quiztake's, made fresh for each test
// by MachineTest (or when a test without it first asks), or quizedit's once
// the test calls UseEditState.
ProgramState& S();
// The same as quizedit's state; only after UseEditState.
EditState& EditS();
// The test's state replaced by a fresh one of quizedit or quiztake (with a
// new one-question bank, as ResetBankAndSetup leaves it).
void UseEditState();
void UseTakeState();

// The test's screen side: its toolkit state and colours (those of S()).
Ui& U();
Toolkit& Tk();

// A fresh program state of the kind the test has, with the built-in colours
// and a new one-question bank.
void NewProgramState();

// Whether slot n still holds a screen: restoring it changes a screen marked
// for the purpose.  The screen is left as it was.
bool SlotHoldsScreen(int n);

// Installs a fresh scripted machine and a fresh program state for each test.
class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  ScriptedMachine m;

  std::string textAt(int col, int row, int len) const;
  std::string row(int r) const { return textAt(1, r, 80); }
  int fg(int col, int row) const { return m.screen().fgAt(col, row); }
  int bg(int col, int row) const { return m.screen().bgAt(col, row); }
  unsigned char ch(int col, int row) const { return m.screen().at(col, row).ch; }
  // The whole screen as 25 lines of text, for failure messages.
  std::string dump() const;
};

// The key word of a typed character.
inline KeyWord K(char c) { return CharKey(static_cast<std::uint8_t>(c)); }

// Runs `work` until it ends, or until it waits for a key the script does not
// hold; true when it ended by itself.
template <typename F>
bool RunScript(F&& work) {
  try {
    work();
    return true;
  } catch (const ScriptEnd&) {
    return false;
  }
}
// The same for a command over the test's state.
inline bool RunScript(void (*command)(ProgramState&)) {
  return RunScript([command] { command(S()); });
}

// A file-size limit while it lives: writes beyond `bytes` fail (with SIGXFSZ
// ignored), even for root, as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(unsigned long bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  unsigned long oldCur_, oldMax_;
  void (*oldHandler_)(int);
};

// Runs `check` in a forked child as a user without rights (nobody) and
// returns its exit code: 0 when every check held, the number of the first
// that failed otherwise, kCannotDropRights when the child stays root.
inline constexpr int kCannotDropRights = 77;
int RunWithoutRights(const std::function<int()>& check);

// An environment variable set to `value` while it lives, then as it was.
class EnvVar {
 public:
  EnvVar(const char* name, const std::string& value);
  ~EnvVar();
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  const char* name_;
  bool had_;
  std::string old_;
};

// A fresh temporary directory, removed with its contents at the end of the
// test; the current directory is moved there and back.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
  void write(std::string_view name, std::string_view bytes) const;
  std::string read(std::string_view name) const;

 private:
  std::string path_;
  std::string old_;
};

// A program's shell started on the scripted machine in a folder of its own
// holding a configuration file of the built-in defaults.
class ShellTest : public MachineTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Start-up with a key for the about panel.
  template <typename State>
  void startWith(void (*startUp)(State&)) {
    m.press(key::Space);
    startUp(static_cast<State&>(S()));
  }
  TempDir dir;
};

}  // namespace qz::test
