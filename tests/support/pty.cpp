/*
 * Runs a program on a pseudo-terminal and shows its output to libvterm, so tests can ask what a
 * user would see. Bytes move when a test pumps: pump polls the master side and readAvailable feeds
 * the emulator, whose replies go back through OnOutput and send. The screen readers look at the
 * emulator as it stands, so a test first waits with waitFor, waitForText or waitQuiet. master_,
 * eof_ and exited_ carry the session's progress and decide which calls still act. The functions at
 * the end walk through the programs' opening screens.
 */
#include "tests/support/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "ui/frame.h"

namespace qz::test {

namespace {

void AppendUtf8(std::string& s, uint32_t u) {
  char bytes[4];
  s.append(bytes, static_cast<std::size_t>(EncodeUtf8(u, bytes)));
}

// ANSI has red in bit 0 and blue in bit 2, the PC the other way round; green, bit 1, stays. ANSI 1
// (red) becomes 4 and 3 (yellow) becomes 6.
int SwapRedBlue(int c) { return (c & 2) | ((c & 1) << 2) | ((c & 4) >> 2); }

// ANSI colour index back to the PC colour number.
int PcColour(const VTermColor& c, bool foreground) {
  // Gives -1 for the terminal's default colour and -2 for a colour outside the sixteen, so neither
  // can pass for a PC number.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (!VTERM_COLOR_IS_INDEXED(&c)) return -2;
  int i = c.indexed.idx;
  if (i < 8) return SwapRedBlue(i);
  // Bright colours keep their offset of 8: index 12 gives 8 + SwapRedBlue(4) = 9.
  if (i < 16) return 8 + SwapRedBlue(i - 8);
  return -2;
}

VTermScreenCell CellAt(VTermScreen* screen, int col, int row) {
  VTermScreenCell cell{};
  // Callers count columns and rows from 1, libvterm from 0 and with the row first.
  vterm_screen_get_cell(screen, VTermPos{row - 1, col - 1}, &cell);
  return cell;
}

}  // namespace

// libvterm keeps a pointer to this table instead of a copy, so it must live as long as the
// terminal.
struct PtySession::Callbacks {
  VTermScreenCallbacks screen{};
};

int PtySession::OnTermProp(int prop, void* val, void* user) {
  auto* self = static_cast<PtySession*>(user);
  auto* v = static_cast<VTermValue*>(val);
  if (prop == VTERM_PROP_ALTSCREEN) self->alt_ = v->boolean;
  if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = v->boolean;
  return 1;
}

int PtySession::OnBell(void* user) {
  ++static_cast<PtySession*>(user)->bells_;
  return 1;
}

void PtySession::OnOutput(const char* s, std::size_t len, void* user) {
  // The terminal's replies go back to the program, as a real terminal's do.
  auto* self = static_cast<PtySession*>(user);
  // After a failed fork or closeTerminal there is no program to answer.
  if (self->master_ >= 0) self->send(std::string_view(s, len));
}

PtySession::PtySession(PtyOptions o) : cols_(o.cols), rows_(o.rows) {
  callbacks_ = new Callbacks;
  // OnTermProp takes plain int and void pointers, so a lambda adapts it to the signature libvterm
  // expects.
  callbacks_->screen.settermprop = [](VTermProp p, VTermValue* v, void* u) { return OnTermProp(p, v, u); };
  callbacks_->screen.bell = OnBell;
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &callbacks_->screen, this);
  vterm_screen_enable_altscreen(screen_, o.altScreen ? 1 : 0);
  vterm_screen_reset(screen_, 1);
  vterm_output_set_callback(vt_, OnOutput, this);
  // Lets a test put text on the screen before the program starts, for instance to see whether the
  // program restores it.
  if (!o.before.empty()) vterm_input_write(vt_, o.before.data(), o.before.size());

  // Everything the child needs, prepared before the fork.
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) {
    std::string_view kv(*e);
    if (kv.starts_with("TERM=") || kv.starts_with("NO_COLOR=") || kv.starts_with("COLUMNS=") ||
        kv.starts_with("LINES=") || kv.starts_with("XDG_CONFIG_HOME="))
      continue;
    bool replaced = false;  // a variable of the options stands instead
    // The equals sign must follow the name directly: an option HOME replaces HOME=/root but leaves
    // HOMEPAGE=x alone.
    for (auto& [k, v] : o.env) replaced = replaced || (kv.starts_with(k) && kv.size() > k.size() && kv[k.size()] == '=');
    if (replaced) continue;
    envText.emplace_back(kv);
  }
  envText.push_back("TERM=" + o.term);
  // No configuration of the person running the tests.
  bool ownConfig = false;
  for (auto& [k, v] : o.env) ownConfig = ownConfig || k == "XDG_CONFIG_HOME";
  if (!ownConfig) envText.push_back("XDG_CONFIG_HOME=" QZ_BUILD_DIR "/no-user-config");
  for (auto& [k, v] : o.env) envText.push_back(k + "=" + v);
  // The pointers are taken once envText is complete, because a later push_back could move the
  // strings and leave them dangling.
  std::vector<char*> envp, argv;
  for (auto& s : envText) envp.push_back(s.data());
  envp.push_back(nullptr);
  argv.push_back(o.program.data());
  for (auto& a : o.args) argv.push_back(a.data());
  argv.push_back(nullptr);

  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(cols_);
  ws.ws_row = static_cast<unsigned short>(rows_);
  // The size is given at creation, so the program finds the right one at its first query.
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ == 0) {
    if (!o.dir.empty() && chdir(o.dir.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (pid_ < 0) {
    master_ = -1;
    return;
  }
  // Without O_NONBLOCK the read loop in readAvailable would block once the waiting output was used
  // up.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
  // A child already reaped is not signalled, as its number may by now belong to another process.
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
  }
  if (master_ >= 0) close(master_);
  master_ = -1;
  // The terminal is freed before the callback table it points to.
  vterm_free(vt_);
  delete callbacks_;
}

// Writes to the emulator and not to the program, as if something else had drawn on the terminal.
void PtySession::scribble(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

// Takes no output in while it waits for room, so long input that the program answers as it reads
// belongs in paste.
void PtySession::send(std::string_view bytes) {
  while (!bytes.empty() && master_ >= 0) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{master_, POLLOUT, 0};
      poll(&p, 1, 100);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

// Reads while it writes. A program that echoes a long paste would otherwise fill the pty with
// output, stop reading, and leave both sides waiting for each other.
void PtySession::paste(std::string_view bytes) {
  while (!bytes.empty() && master_ >= 0 && !eof_) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return;
    pollfd p{master_, POLLIN | POLLOUT, 0};
    poll(&p, 1, 100);
    if (p.revents & POLLIN) readAvailable();
  }
}

// Reads until nothing is waiting. received_ counts the bytes so that waitQuiet can tell whether
// something came.
void PtySession::readAvailable() {
  char buf[8192];
  for (;;) {
    ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) {
      received_ += static_cast<std::size_t>(n);
      output_.append(buf, static_cast<std::size_t>(n));
      vterm_input_write(vt_, buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (n < 0 && errno != EAGAIN)) eof_ = true;  // EIO once the child has gone
    return;
  }
}

// Waits up to ms for output and returns after the first batch, so it may take far less than ms.
// With 0 it still polls once and takes what is already there.
void PtySession::pump(int ms) {
  if (master_ < 0 || eof_) return;
  long long end = NowMs() + ms;
  for (;;) {
    long long left = end - NowMs();
    pollfd p{master_, POLLIN, 0};
    int r = poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
    if (r > 0) {
      readAvailable();
      return;  // let the caller look at the screen
    }
    if (left <= 0 || eof_) return;
  }
}

// The condition is tested before the clock, so it gets a look even with a timeout of 0. Waits are
// cut to 50 ms, which lets conditions that do not depend on output be noticed too.
bool PtySession::waitFor(const std::function<bool()>& pred, int timeoutMs) {
  long long end = NowMs() + timeoutMs;
  for (;;) {
    if (pred()) return true;
    long long left = end - NowMs();
    if (left <= 0) return false;
    // After the end of output pump returns at once and the screen no longer changes, so a last
    // look replaces looping until the deadline.
    if (eof_) return pred();
    pump(static_cast<int>(left < 50 ? left : 50));
  }
}

bool PtySession::waitForText(std::string_view text, int timeoutMs) {
  return waitFor([&] { return contains(text); }, timeoutMs);
}

// Each batch of output starts the quiet period anew; a program that keeps writing makes this false
// at the timeout. The end of output counts as quiet.
bool PtySession::waitQuiet(int ms, int timeoutMs) {
  long long end = NowMs() + timeoutMs;
  while (NowMs() < end) {
    std::size_t before = received_;
    pump(ms);
    if (received_ == before) {
      // pump returns early only on output; none came for the whole wait.
      return true;
    }
    if (eof_) return true;
  }
  return false;
}

// len counts screen columns, not bytes: a line-drawing character takes one column but three bytes
// of UTF-8.
std::string PtySession::textAt(int col, int row, int len) const {
  std::string s;
  for (int c = col; c < col + len && c <= cols_; ++c) {
    VTermScreenCell cell = CellAt(screen_, c, row);
    // A cell never written holds no character; a space in its place keeps the columns aligned.
    if (cell.chars[0] == 0 && cell.width != 0) {
      s += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) AppendUtf8(s, cell.chars[i]);
  }
  return s;
}

std::string PtySession::row(int r) const { return textAt(1, r, cols_); }

std::string PtySession::dump() const {
  std::string s;
  for (int r = 1; r <= rows_; ++r) s += row(r) + "\n";
  return s;
}

// Rows are searched one by one, so text that wraps onto the next row is not found.
bool PtySession::contains(std::string_view text) const {
  for (int r = 1; r <= rows_; ++r)
    if (row(r).find(text) != std::string::npos) return true;
  return false;
}

char32_t PtySession::charAt(int col, int row) const {
  VTermScreenCell cell = CellAt(screen_, col, row);
  return cell.chars[0] ? cell.chars[0] : U' ';
}

int PtySession::fg(int col, int row) const {
  return PcColour(CellAt(screen_, col, row).fg, true);
}

int PtySession::bg(int col, int row) const {
  return PcColour(CellAt(screen_, col, row).bg, false);
}

bool PtySession::bold(int col, int row) const {
  return CellAt(screen_, col, row).attrs.bold;
}

bool PtySession::reverse(int col, int row) const {
  return CellAt(screen_, col, row).attrs.reverse;
}

int PtySession::cursorCol() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

int PtySession::cursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

// The terminal's local flags, such as ECHO and ICANON, show whether the program has switched to
// raw input or put the settings back. 0 also stands for a terminal that is closed or cannot be
// asked.
unsigned PtySession::localModes() const {
  termios t{};
  if (master_ < 0 || tcgetattr(master_, &t) != 0) return 0;
  return static_cast<unsigned>(t.c_lflag);
}

void PtySession::resize(int cols, int rows) {
  cols_ = cols;
  rows_ = rows;
  // The emulator changes size before the program hears of it, so the redraw lands on a screen of
  // the new size.
  vterm_set_size(vt_, rows, cols);
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH
  // The kernel signals the foreground group, and only when the size really changed; this reaches
  // the child in either case.
  if (pid_ > 0 && !exited_) kill(pid_, SIGWINCH);
}

void PtySession::signal(int sig) {
  if (pid_ > 0 && !exited_) kill(pid_, sig);
}

void PtySession::signalGroup(int sig) {
  // forkpty makes the child a session leader, so its process number is also that of its group,
  // which the minus sign addresses.
  if (pid_ > 0 && !exited_) kill(-pid_, sig);
}

// Closing the master side hangs up the terminal, as when a user closes the window. Setting eof_
// makes the waiting functions stop expecting output.
void PtySession::closeTerminal() {
  if (master_ >= 0) close(master_);
  master_ = -1;
  eof_ = true;
}

bool PtySession::waitStopped(int timeoutMs) {
  if (pid_ <= 0 || exited_) return false;
  long long end = NowMs() + timeoutMs;
  for (;;) {
    int st = 0;
    // WUNTRACED makes waitpid report a stopped child as well as one that has ended.
    pid_t r = waitpid(pid_, &st, WNOHANG | WUNTRACED);
    if (r == pid_ && WIFSTOPPED(st)) {
      // What it wrote before the stop may still be on its way through the
      // pty: taken in until the output has been quiet a while.
      for (pollfd p{master_, POLLIN, 0}; master_ >= 0 && !eof_ && poll(&p, 1, 50) > 0;) readAvailable();
      return true;
    }
    if (r == pid_) {
      // The status can be collected from the kernel just once, so it is kept here for a later
      // waitExit.
      exited_ = true;
      status_ = st;
      return false;
    }
    if (NowMs() >= end) return false;
    if (master_ >= 0) pump(10);
    else poll(nullptr, 0, 1);
  }
}

// Gives the raw wait status, not the exit code, or -1 when the child did not start or is still
// running at the timeout. ExitedWith and KilledBy decode it and answer false for -1.
int PtySession::waitExit(int timeoutMs) {
  if (exited_) return status_;
  if (pid_ <= 0) return -1;
  long long end = NowMs() + timeoutMs;
  for (;;) {
    // Keep draining, or a child writing to a full pty would never end.
    if (master_ >= 0) pump(10);
    else poll(nullptr, 0, 1);
    int st = 0;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      exited_ = true;
      status_ = st;
      // What it wrote last.
      for (int i = 0; i < 50 && !eof_; ++i) pump(10);
      return status_;
    }
    if (NowMs() >= end) return -1;
  }
}

bool ExitedWith(int status, int code) { return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == code; }
bool KilledBy(int status, int sig) { return status >= 0 && WIFSIGNALED(status) && WTERMSIG(status) == sig; }

// Waits for the panel before sending the key, so the space cannot reach an earlier screen.
bool PastAboutPanel(PtySession& s) {
  if (!s.waitForText(AboutLine(5).view())) return false;
  s.send(" ");
  return true;
}

long long NowMs() {
  using namespace std::chrono;
  // The steady clock does not jump when the system time is set, so deadlines hold; its values mean
  // something only as differences.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool PastMissingConfigAndAbout(PtySession& s) {
  if (!s.waitForText("Config file not found")) return false;
  s.send("\x1b");
  return PastAboutPanel(s);
}

// Needs a folder in which T.QZL, a test of one question, is the file the dialog offers first. Each
// key waits for the text of the screen it is meant for.
bool StartFirstTest(PtySession& s) {
  if (!s.waitForText("File: NONAME.QZL")) return false;
  s.send("\r");
  if (!s.waitForText("Change dir")) return false;
  s.send("\r");
  if (!s.waitForText("Enter File Name")) return false;
  s.send("\r");
  if (!s.waitForText("T.QZL")) return false;
  s.send("\r");
  if (!s.waitForText("Loaded")) return false;
  s.send("\x1b[C");
  // The right arrow brings no text to wait for, so a quiet spell shows that the program has dealt
  // with it.
  if (!s.waitQuiet()) return false;
  s.send("\r");
  return s.waitForText("Question 1/1");
}

}  // namespace qz::test
