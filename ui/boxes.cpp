#include "ui/boxes.h"

#include <cstdlib>
#include <exception>

#include "platform/dosfs.h"
#include "platform/file_error.h"
#include "platform/machine.h"
#include "platform/text.h"
#include "toolkit/draw.h"
#include "toolkit/keyboard.h"
#include "ui/colours.h"
#include "ui/ui.h"
#include "ui/frame.h"
#include "ui/program.h"

namespace qz {

namespace {

enum class BoxKind { Error, Question, Notice };

struct BoxShape {
  std::string_view tail;
  std::string_view title;    // empty: no title
  std::string_view keyWord;  // the part of the tail written again in MessageKey
};

constexpr BoxShape kShapes[] = {
    {"  Press ESC. ", " Error ", "ESC"},
    {"  (Y/N) ? ", " Confirm ", "(Y/N) ?"},
    {"  Press RETURN. ", "", "RETURN"},
};

bool IsEsc(KeyWord k) { return CharOf(k) == 27; }
bool IsEnter(KeyWord k) { return CharOf(k) == 13; }

// Draws the box and returns the first key that closes it.
KeyWord RunBox(Ui& ui, BoxKind kind, int x, int y, std::string_view message) {
  const BoxShape& b = kShapes[static_cast<int>(kind)];
  Text<255> s{" "};
  // A long message is cut so that the tail with its key word always shows.
  s.append(message.substr(0, s.capacity() - 1 - b.tail.size())).append(b.tail);
  int len = static_cast<int>(s.size());

  Colour frame = ui.colours.MessageFrame();
  Colour title = ui.colours.MessageTitle();
  Colour text = ui.colours.MessageText();
  Colour keyc = ui.colours.MessageKey();
  DrawBox(x, y, x + len + 1, y + 2, FrameStyle::Double, frame.fg, frame.bg);
  if (!b.title.empty()) WriteCentred(x, x + len, y, title.fg, title.bg, b.title);
  WriteAt(x + 1, y + 1, text.fg, text.bg, s);
  int tailCol = x + 1 + len - static_cast<int>(b.tail.size());
  WriteAt(tailCol + static_cast<int>(b.tail.find(b.keyWord)), y + 1, keyc.fg, keyc.bg, b.keyWord);

  CursorOff();
  KeyWord k = 0;
  for (;;) {
    k = WaitKey(ui.toolkit);
    std::uint8_t c = CharOf(k);
    if (kind == BoxKind::Error && IsEsc(k)) break;
    if (kind == BoxKind::Notice && IsEnter(k)) break;
    if (kind == BoxKind::Question && (IsEsc(k) || c == 'Y' || c == 'y' || c == 'N' || c == 'n')) break;
  }
  CursorOn();
  return k;
}

// A fatal error that arrives while one is being handled ends the program at once.
bool gFatalActive = false;
// Set once the exit itself has begun; nothing is shown after that.
bool gExiting = false;

void OnTerminate() {
  if (gExiting) std::abort();
  FatalError(kFatalTerminate);
}

}  // namespace

void ErrorBox(Ui& ui, int x, int y, std::string_view message) { RunBox(ui, BoxKind::Error, x, y, message); }

Answer QuestionBoxWithBack(Ui& ui, int x, int y, std::string_view question) {
  KeyWord k = RunBox(ui, BoxKind::Question, x, y, question);
  std::uint8_t c = CharOf(k);
  return IsEsc(k) ? Answer::kBack : c == 'Y' || c == 'y' ? Answer::kYes : Answer::kNo;
}

bool QuestionBox(Ui& ui, int x, int y, std::string_view question) {
  return QuestionBoxWithBack(ui, x, y, question) == Answer::kYes;
}

void NoticeBox(Ui& ui, int x, int y, std::string_view message) { RunBox(ui, BoxKind::Notice, x, y, message); }

bool FileNameInvalid(Ui& ui, std::string_view path) {
  // No drive letters here: a name must be an absolute path without wildcards.
  bool bad = path.find('*') != std::string_view::npos || path.find('?') != std::string_view::npos ||
             path.empty() || path.front() != '/';
  if (bad) ErrorBox(ui, 26, 10, "Invalid File Name.");
  return bad;
}

std::string_view FileErrorText(int code) { return FileErrorBoxText(code); }

bool FileErrorBox(Ui& ui, int code) {
  if (code == 0) return false;
  ErrorBox(ui, 40, 18, FileErrorText(code));
  return true;
}

bool FileErrorReport(Ui& ui) { return FileErrorBox(ui, TakeFileError()); }

void QuitCommand() {
  UnsavedWork w = UnsavedWork::kNone;
  {
    SavedScreen screen(1, ProgramSlotEnd());
    // Unsaved work is asked about first; an answer to that ends the program
    // without the second question.
    if (gProgram.askToSaveChanges) w = gProgram.askToSaveChanges();
    if (w == UnsavedWork::kSavedOrDropped || (w == UnsavedWork::kNone && QuestionBox(34, 17, "Exit to DOS"))) ShutDown(0);
  }
  if (w == UnsavedWork::kKept && gProgram.showFileName) gProgram.showFileName();
}

void ShutDown(int code) {
  if (!gStartupDirectory.empty() && !ChangeDirectory(gStartupDirectory)) FileErrorReport();

  ClearScreen(7, 0);
  GotoXY(1, 1);
  M().leaveScreen();

  M().consoleLine(BannerText());
  M().consoleLine("");

  if (gProgram.releaseStorage) gProgram.releaseStorage();
  ReleaseSlot(1);
  M().silence();
  gFatalActive = false;
  gExiting = true;
  M().exitProgram(code);
  std::abort();  // exitProgram does not return
}

void InstallFatalHandler() {
  gFatalActive = false;
  gExiting = false;
  std::set_terminate(OnTerminate);
  M().quitRequest = [] { ShutDown(0); };
}

void FatalError(int number) {
  // A fatal error is a failure: the exit code is never 0.
  int code = number >= 1 && number <= 255 ? number : 1;
  if (gFatalActive) M().exitProgram(code);
  gFatalActive = true;
  // Unsaved work is kept before anything waits for a key.
  RunEndingHook();
  // An error before the colours are set must still be readable.
  Colour t = ui.colours.MessageText();
  if ((t.fg & 0x0F) == (t.bg & 0x07)) ApplyColourDefaults(M().monochrome());
  Text<40> message{"Fatal System Error ("};
  message.append(NumText(number)).append(").");
  ErrorBox(21, 17, message);
  ShutDown(code);
}

void FatalCheck(bool ok, int number) {
  if (!ok) FatalError(number);
}

}  // namespace qz
