#include "ui/boxes.h"

#include <algorithm>
#include <string>

#include "platform/dosfs.h"
#include "platform/file_error.h"
#include "platform/machine.h"
#include "platform/text.h"
#include "toolkit/draw.h"
#include "toolkit/keyboard.h"
#include "ui/colours.h"
#include "ui/ui.h"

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

// The key a click stands for at `at` columns past the start of the tail's key
// word: "Y" and "N" of "(Y/N) ?", or the whole "ESC" or "RETURN"; 0 for none.
KeyWord KeyOfClick(BoxKind kind, int at) {
  switch (kind) {
    case BoxKind::Error: return at >= 0 && at < 3 ? key::Esc : 0;
    case BoxKind::Notice: return at >= 0 && at < 6 ? key::Enter : 0;
    case BoxKind::Question: return at == 1 ? CharKey('Y') : at == 3 ? CharKey('N') : 0;
  }
  return 0;
}

// A detail line inside a frame on an 80-column screen, a blank either side;
// a long detail keeps its end.  Empty when there is none.
Text<80> DetailLine(std::string_view detail) {
  Text<80> d;
  if (detail.empty()) return d;
  constexpr std::size_t kMost = 76;
  d = " ";
  if (detail.size() > kMost) d.append("...").append(detail.substr(detail.size() - (kMost - 3)));
  else d.append(detail);
  d.append(' ');
  return d;
}

// Draws the box and returns the first key that closes it (0: `wait` gave none).
// Each detail goes on a line of its own under the message, the box widened
// (and moved left where it would pass column 80) to hold it.
KeyWord RunBox(Ui& ui, BoxKind kind, int x, int y, std::string_view message, BoxWait* wait = nullptr,
               std::string_view detail = {}, std::string_view detail2 = {}) {
  const BoxShape& b = kShapes[static_cast<int>(kind)];
  Text<255> s{" "};
  // A long message is cut so that the tail with its key word always shows.
  s.append(message.substr(0, s.capacity() - 1 - b.tail.size())).append(b.tail);
  int len = static_cast<int>(s.size());
  Text<80> lines[2] = {DetailLine(detail), DetailLine(detail2)};
  int shown = 0;
  for (Text<80>& d : lines) {
    if (d.empty()) continue;
    if (shown != &d - lines) lines[shown] = d;
    ++shown;
    len = std::max(len, static_cast<int>(d.size()));
    x = std::max(1, std::min(x, 80 - len - 1));
  }

  Colour frame = ui.colours.MessageFrame();
  Colour title = ui.colours.MessageTitle();
  Colour text = ui.colours.MessageText();
  Colour keyc = ui.colours.MessageKey();
  DrawBox(x, y, x + len + 1, y + 2 + shown, FrameStyle::Double, frame.fg, frame.bg);
  if (!b.title.empty()) WriteCentred(x, x + len, y, title.fg, title.bg, b.title);
  WriteAt(x + 1, y + 1, text.fg, text.bg, s);
  if (shown > 0)
    WriteAt(x + 1 + static_cast<int>(s.size()), y + 1, text.fg, text.bg,
            std::string(static_cast<std::size_t>(len) - s.size(), ' '));
  for (int i = 0; i < shown; ++i) {
    Text<80>& d = lines[i];
    WriteAt(x + 1, y + 2 + i, text.fg, text.bg, d.append(std::string(static_cast<std::size_t>(len) - d.size(), ' ')));
  }
  int tailCol = x + 1 + static_cast<int>(s.size() - b.tail.size());
  int keyCol = tailCol + static_cast<int>(b.tail.find(b.keyWord));
  WriteAt(keyCol, y + 1, keyc.fg, keyc.bg, b.keyWord);

  Screen& screen = M().screen();
  int cursorCol = screen.cursorCol, cursorRow = screen.cursorRow;
  CursorOff();
  if (kind == BoxKind::Question) FocusAt(ui.toolkit, keyCol, y + 1);
  KeyWord k = 0;
  for (;;) {
    MouseClick click;
    k = wait ? wait->nextKey() : WaitKeyOrClick(ui.toolkit, click);
    if (k == 0) break;
    if (k == key::Mouse) {
      click = M().lastClick();
      k = click.button == MouseClick::kLeft && click.row == y + 1 ? KeyOfClick(kind, click.col - keyCol) : 0;
      if (k == 0) continue;
    }
    std::uint8_t c = CharOf(k);
    if (kind == BoxKind::Error && IsEsc(k)) break;
    if (kind == BoxKind::Notice && IsEnter(k)) break;
    if (kind == BoxKind::Question && (IsEsc(k) || c == 'Y' || c == 'y' || c == 'N' || c == 'n')) break;
  }
  if (ui.toolkit.screenReader) GotoXY(cursorCol, cursorRow);
  CursorOn();
  return k;
}

}  // namespace

void ErrorBox(Ui& ui, int x, int y, std::string_view message) { RunBox(ui, BoxKind::Error, x, y, message); }

void ErrorBox(Ui& ui, int x, int y, std::string_view message, std::string_view detail) {
  RunBox(ui, BoxKind::Error, x, y, message, nullptr, detail);
}

Answer QuestionBoxWithBack(Ui& ui, int x, int y, std::string_view question, BoxWait* wait) {
  KeyWord k = RunBox(ui, BoxKind::Question, x, y, question, wait);
  std::uint8_t c = CharOf(k);
  return IsEsc(k) ? Answer::kBack : c == 'Y' || c == 'y' ? Answer::kYes : Answer::kNo;
}

bool QuestionBox(Ui& ui, int x, int y, std::string_view question) {
  return QuestionBoxWithBack(ui, x, y, question) == Answer::kYes;
}

void NoticeBox(Ui& ui, int x, int y, std::string_view message) { RunBox(ui, BoxKind::Notice, x, y, message); }

void NoticeBox(Ui& ui, int x, int y, std::string_view message, std::string_view detail) {
  RunBox(ui, BoxKind::Notice, x, y, message, nullptr, detail);
}

void NoticeBox(Ui& ui, int x, int y, std::string_view message, std::string_view detail, std::string_view detail2) {
  RunBox(ui, BoxKind::Notice, x, y, message, nullptr, detail, detail2);
}

bool FileNameInvalid(Ui& ui, std::string_view path) {
  // No drive letters here: a name must be an absolute path without wildcards.
  bool bad = path.find('*') != std::string_view::npos || path.find('?') != std::string_view::npos ||
             path.empty() || path.front() != '/';
  if (bad) ErrorBox(ui, 26, 10, "Invalid File Name.");
  return bad;
}

bool FileErrorBox(Ui& ui, FileError code) {
  if (code == 0) return false;
  ErrorBox(ui, 40, 18, FileErrorBoxText(code));
  return true;
}

}  // namespace qz
