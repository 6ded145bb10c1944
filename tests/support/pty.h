// A built program run in a pseudo-terminal, its output fed into a libvterm
// screen, so a test sees what a person at the terminal would see.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace qz::test {

struct PtyOptions {
  std::string program = QZ_BUILD_DIR "/quiztake";
  std::vector<std::string> args;
  std::string dir;  // working directory; empty: the test's own
  int cols = 80, rows = 25;
  std::string term = "xterm-256color";
  // Extra environment, in place of the same variables of the test's own;
  // NO_COLOR is only set when listed here, XDG_CONFIG_HOME names a folder
  // that is not there unless listed here.
  std::vector<std::pair<std::string, std::string>> env;
  // Text on the normal screen before the program starts.
  std::string before;
  // false: a terminal without an alternate screen, as the Linux console.
  bool altScreen = true;
};

class PtySession {
 public:
  explicit PtySession(PtyOptions options = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Bytes as the keyboard of a terminal sends them.
  void send(std::string_view bytes);
  // Bytes arriving at once, as a paste does: written as fast as the terminal
  // takes them, the program's output read meanwhile so that neither side waits.
  void paste(std::string_view bytes);
  // Output of something else on the terminal (another program, a message),
  // which the program does not know of.
  void scribble(std::string_view bytes);
  // Reads what the program wrote for up to `ms` milliseconds.
  void pump(int ms);
  // Pumps until `pred` holds or the timeout passes; true when it held.
  bool waitFor(const std::function<bool()>& pred, int timeoutMs = 5000);
  bool waitForText(std::string_view text, int timeoutMs = 5000);
  // Pumps until `ms` pass with no output at all (or the timeout passes).
  bool waitQuiet(int ms = 100, int timeoutMs = 5000);

  // Screen contents, UTF-8; columns and rows from 1.
  std::string row(int r) const;
  std::string textAt(int col, int row, int len) const;
  std::string dump() const;
  bool contains(std::string_view text) const;
  char32_t charAt(int col, int row) const;
  // PC colour numbers 0-15 (-1: the terminal's default colour).
  int fg(int col, int row) const;
  int bg(int col, int row) const;
  bool bold(int col, int row) const;
  bool reverse(int col, int row) const;

  bool altScreen() const { return alt_; }
  bool cursorVisible() const { return cursorVisible_; }
  int cursorCol() const;
  int cursorRow() const;
  int bells() const { return bells_; }
  // Local modes of the terminal (termios c_lflag), as the program left them.
  unsigned localModes() const;
  int cols() const { return cols_; }
  int rows() const { return rows_; }

  void resize(int cols, int rows);
  void signal(int sig);
  // To every process of the terminal's session leader's group.
  void signalGroup(int sig);
  // The terminal window closed: the master side goes, and the kernel hangs
  // the terminal up.
  void closeTerminal();
  // Pumps until the program has stopped (as a shell sees it, before it sends
  // SIGCONT); false on timeout or when it ended instead.
  bool waitStopped(int timeoutMs = 5000);
  // Waits for the program to end; the wait status, or -1 on timeout.
  int waitExit(int timeoutMs = 5000);
  bool exited() const { return exited_; }

  std::size_t bytesReceived() const { return received_; }
  std::string_view output() const { return output_; }

 private:
  static int OnTermProp(int prop, void* val, void* user);
  static int OnBell(void* user);
  static void OnOutput(const char* s, std::size_t len, void* user);
  void readAvailable();

  // Callbacks first: they must outlive the screen.
  struct Callbacks;
  Callbacks* callbacks_ = nullptr;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = -1;
  bool eof_ = false;
  int cols_, rows_;
  bool alt_ = false;
  bool cursorVisible_ = true;
  int bells_ = 0;
  std::size_t received_ = 0;
  std::string output_;
};

// Wait-status helpers.
bool ExitedWith(int status, int code);
bool KilledBy(int status, int sig);

// Waits for a program's about panel and dismisses it with a key; false when
// the panel did not come.
bool PastAboutPanel(PtySession& s);

// From a start in a folder without a configuration file: past the notice of
// the missing file, then the about panel; false when either did not come.
bool PastMissingConfigAndAbout(PtySession& s);

// From quiztake's main screen to the first question of a one-question T.QZL
// in its folder: File, the folder, the file, then the test run; false at the
// first step whose screen did not come.
bool StartFirstTest(PtySession& s);

// The steady clock in milliseconds.
long long NowMs();

}  // namespace qz::test
