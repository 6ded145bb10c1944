// Test support: a scripted machine installed as the program's machine, and
// short ways to read the cell screen back.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/keys.h"
#include "platform/scripted.h"

namespace qz::test {

// Puts every piece of program state back to a known start: quiztake's
// description, slots, idle routine, colours, toolkit settings, a new
// one-question bank with the built-in options and setup, directories and
// menu picks.
void ResetProgramState();

// Whether slot n still holds a screen: restoring it changes a screen marked
// for the purpose.  The screen is left as it was.
bool SlotHoldsScreen(int n);

// Installs a fresh scripted machine for each test and resets the program state.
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
  void startWith(void (*startUp)()) {
    m.press(key::Space);
    startUp();
  }
  TempDir dir;
};

}  // namespace qz::test
