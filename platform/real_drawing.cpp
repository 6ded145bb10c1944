// Drawing: the cell screen sent to the terminal, changed cells only, by
// the shortest cursor moves; the notice of a terminal too small; lines on
// the normal screen.
#include "platform/real_machine_parts.h"

#include <cstring>
#include <span>

#include "platform/cp437.h"
#include "platform/real_terminal.h"
#include "platform/text.h"

namespace qz::real {

void RealMachine::out(const char* s, std::size_t n) {
  if (len_ + n > sizeof buf_) flush();
  if (n > sizeof buf_) {
    WriteRaw(s, n);
    return;
  }
  std::memcpy(buf_ + len_, s, n);
  len_ += n;
}

void RealMachine::outNum(int n) { out(NumText(n).view()); }

namespace {

std::size_t Digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }
// CSI, the count (left out when 1), the final byte.
std::size_t StepBytes(int n) { return 3 + (n == 1 ? 0 : Digits(n)); }

}  // namespace

RealMachine::Move RealMachine::bestMove(int col, int row) const {
  Move best{'H', 0, col == 1 ? (row == 1 ? 3u : 3 + Digits(row)) : 4 + Digits(row) + Digits(col)};  // CSI row ; col H
  if (termRow_ < 1) return best;
  // From the least preferred on: of moves as short, the later one is taken.
  auto consider = [&](Move m) {
    if (m.bytes <= best.bytes) best = m;
  };
  bool colKnown = termCol_ >= 1 && termCol_ <= cols_;  // past the last column it is not
  int across = col > termCol_ ? col - termCol_ : termCol_ - col;
  int down = row > termRow_ ? row - termRow_ : termRow_ - row;
  if (colKnown && col == termCol_ && row != termRow_) consider({row > termRow_ ? 'B' : 'A', down, StepBytes(down)});
  if (col == 1 && row == termRow_ + 1 && row <= rows_) consider({'\n', 0, 2});  // CR LF: no scroll above the last row
  if (row == termRow_) {
    consider({'G', col, 3 + Digits(col)});
    if (colKnown && col != termCol_) consider({col > termCol_ ? 'C' : 'D', across, StepBytes(across)});
    if (col == 1) consider({'\r', 0, 1});
  }
  return best;
}

void RealMachine::outStep(int n, char final) {
  out("\x1b[");
  if (n != 1) outNum(n);
  out(&final, 1);
}

void RealMachine::outMove(int col, int row) {
  if (row == termRow_ && col == termCol_ && col >= 1 && col <= cols_) return;  // already there
  Move m = bestMove(col, row);
  if (m.final == '\r') {
    out("\r");
  } else if (m.final == '\n') {
    out("\r\n");
  } else if (m.final != 'H') {
    outStep(m.count, m.final);
  } else {
    out("\x1b[");
    if (row != 1 || col != 1) outNum(row);
    if (col != 1) {
      out(";");
      outNum(col);
    }
    out("H");
  }
  termCol_ = col;
  termRow_ = row;
}

// Sends only what changed of the pen; a reset only where an attribute must
// be turned off.
void RealMachine::outPen(std::uint8_t attr) {
  if (pen_ == attr) return;
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  bool blink = attr & 0x80;
  int was = pen_;
  int wasFg = was & 0x0F, wasBg = (was >> 4) & 0x07;
  bool wasBlink = was >= 0 && (was & 0x80);
  bool first = true;
  auto part = [&](int n) {
    out(first ? "\x1b[" : ";");
    outNum(n);
    first = false;
  };
  if (mono_) {
    bool bold = fg & 8, reverse = bg == 7;
    bool wasBold = was >= 0 && (wasFg & 8), wasReverse = was >= 0 && wasBg == 7;
    bool reset = was < 0 || (wasBold && !bold) || (wasReverse && !reverse) || (wasBlink && !blink);
    if (reset) part(0);
    if (bold && (reset || !wasBold)) part(1);
    if (reverse && (reset || !wasReverse)) part(7);
    if (blink && (reset || !wasBlink)) part(5);
  } else {
    bool reset = was < 0 || (wasBlink && !blink);
    if (reset) part(0);
    if (reset || fg != wasFg) part(AnsiForeground(fg));
    if (reset || bg != wasBg) part(AnsiBackground(bg));
    if (blink && (reset || !wasBlink)) part(5);
  }
  if (!first) out("m");
  pen_ = attr;
}

void RealMachine::flush() {
  if (len_ > 0) WriteRaw(buf_, len_);
  len_ = 0;
}

void RealMachine::enterScreen() {
  out("\x1b[?1049h\x1b[?7l\x1b[?25l");  // cleared by the full redraw that follows
  gSig.altActive = 1;
  if (mouseWanted_ && outTty_) {
    out(kMouseOn);
    gSig.mouseOn = 1;
  }
  if (decoder_.protocolAnswered) {
    out(kPushProtocol);
    gSig.protocolPushed = 1;
  }
  shownValid_ = false;
  pen_ = -1;
  termCol_ = termRow_ = 0;
  shownCursorVisible_ = -1;
}

void RealMachine::drawNotice() {
  out("\x1b[0m\x1b[?25l\x1b[H\x1b[2J");
  pen_ = -1;
  termCol_ = termRow_ = 1;
  static constexpr std::string_view kLines[] = {"Terminal too small.", "Please make it at least",
                                                "80 x 24 characters,", "or press Ctrl-Q to quit."};
  // Ctrl-Q over unsaved work: what each answer does.
  static constexpr std::string_view kAsk[] = {"Terminal too small.", "Save the changes?", "Y: save, then quit",
                                              "N: quit without saving", "Esc: go back"};
  int row = 1;
  for (std::string_view line : asking_ ? std::span<const std::string_view>(kAsk) : std::span<const std::string_view>(kLines)) {
    if (row > rows_) break;
    outMove(1, row++);
    out(line.substr(0, static_cast<std::size_t>(cols_ > 0 ? cols_ : 0)));
  }
  drawNoticeLine();
  shownCursorVisible_ = 0;
}

// The program's line on the row after the notice's own, the rest of the row
// cleared.
void RealMachine::drawNoticeLine() {
  int row = asking_ ? 6 : 5;
  if (row <= rows_) {
    outMove(1, row);
    std::size_t width = static_cast<std::size_t>(cols_ > 0 ? cols_ : 0);
    std::size_t n = noticeLen_ < width ? noticeLen_ : width;
    for (std::size_t i = 0; i < n; ++i) {
      const Utf8Glyph& g = Cp437Glyph(static_cast<std::uint8_t>(notice_[i]));
      out(g.bytes, g.len);
    }
    out("\x1b[K");
  }
  termCol_ = termRow_ = 0;
}

void RealMachine::noticeLine(std::string_view line) {
  std::size_t n = line.size() < sizeof notice_ ? line.size() : sizeof notice_;
  if (n == noticeLen_ && (n == 0 || std::memcmp(notice_, line.data(), n) == 0)) return;
  if (n > 0) std::memcpy(notice_, line.data(), n);
  noticeLen_ = n;
  if (tooSmall_ && shownValid_ && gSig.altActive) {
    drawNoticeLine();
    flush();
  }
}

void RealMachine::present() {
  lastPresentMs_ = NowMs();
  handleSignals();
  if (!gSig.altActive) enterScreen();
  if (!fits()) {
    if (!tooSmall_ || !shownValid_) drawNotice();
    tooSmall_ = true;
    shownValid_ = true;
    flush();
    return;
  }
  if (tooSmall_) {
    tooSmall_ = false;
    asking_ = false;
    shownValid_ = false;
  }
  if (!shownValid_) {
    out("\x1b[0m\x1b[2J");
    pen_ = -1;
    termCol_ = termRow_ = 0;  // the cursor may have been moved by others (Ctrl-L)
  }
  Screen& s = screen_;
  int shown = ShownRows(rows_);
  int cursorRow = TerminalRowOf(s.cursorRow < 1 ? 1 : s.cursorRow > kRows ? kRows : s.cursorRow, shown);
  bool cursorVisible = s.cursorVisible && cursorRow > 0;  // not on a row folded away
  bool cursorChanged = cursorVisible != (shownCursorVisible_ == 1) ||
                       (cursorVisible && (s.cursorCol != shownCursorCol_ || cursorRow != shownCursorRow_));
  if (shownValid_ && !s.dirty && !cursorChanged) {
    flush();
    return;
  }
  const Screen& cells = s;  // read without touching the dirty flag
  bool wrote = false;
  for (int term = 1; term <= shown; ++term) {
    int row = ScreenRowOn(term, shown);
    int col = 1;
    while (col <= kCols) {
      const Cell& c = cells.at(col, row);
      if (shownValid_ && c == shown_.at(col, row)) {
        ++col;
        continue;
      }
      if (termRow_ != term || termCol_ != col) {
        // A short run of unchanged cells in the same colours is cheaper to
        // write again than to jump over.
        int gap = termRow_ == term && termCol_ >= 1 ? col - termCol_ : 0;
        bool bridge = gap > 0 && gap <= 4;
        std::size_t bridgeBytes = 0;
        for (int k = termCol_; bridge && k < col; ++k) {
          bridge = cells.at(k, row).attr == pen_;
          bridgeBytes += Cp437Glyph(shownChar(cells.at(k, row))).len;
        }
        if (bridge && bridgeBytes <= bestMove(col, term).bytes) {
          for (int k = termCol_; k < col; ++k) {
            const Utf8Glyph& g = Cp437Glyph(shownChar(cells.at(k, row)));
            out(g.bytes, g.len);
          }
          termCol_ = col;
        } else {
          outMove(col, term);
        }
      }
      outPen(c.attr);
      const Utf8Glyph& g = Cp437Glyph(shownChar(c));
      out(g.bytes, g.len);
      shown_.at(col, row) = c;
      wrote = true;
      ++col;
      termCol_ = col;
    }
  }
  shownValid_ = true;
  s.dirty = false;
  if (wrote || cursorChanged) {
    if (cursorVisible) {
      int cc = s.cursorCol < 1 ? 1 : s.cursorCol > kCols ? kCols : s.cursorCol;
      outMove(cc, cursorRow);
      if (shownCursorVisible_ != 1) out("\x1b[?25h");
    } else if (shownCursorVisible_ != 0) {
      out("\x1b[?25l");
    }
    shownCursorVisible_ = cursorVisible ? 1 : 0;
    shownCursorCol_ = s.cursorCol;
    shownCursorRow_ = cursorRow;
  }
  flush();
}

void RealMachine::presentUnlessTyping() {
  bool signalled = gSig.resized || gSig.resumed || gSig.ending;
  if (shownValid_ && gSig.altActive && !signalled && NowMs() - lastPresentMs_ < kPasteFrameMs && inputWaiting())
    return;
  present();
}

bool RealMachine::screenShown() {
  handleSignals();
  return fits();
}

int RealMachine::shownRows() {
  handleSignals();
  return ShownRows(rows_);
}

void RealMachine::consoleLine(std::string_view line) {
  if (gSig.altActive) leaveScreen();
  for (char ch : line) {
    const Utf8Glyph& g = Cp437Glyph(static_cast<std::uint8_t>(ch));
    out(g.bytes, g.len);
  }
  // Raw mode does not turn a line feed into a new line.
  if (gSig.rawOn && outTty_) out("\r\n");
  else out("\n");
  flush();
}

void RealMachine::leaveScreen() {
  if (!gSig.altActive) return;
  if (gSig.protocolPushed) out(kPopProtocol);
  if (gSig.mouseOn) out(kMouseOff);
  gSig.mouseOn = 0;
  out(kLeaveAlt);
  flush();
  gSig.altActive = 0;
  gSig.protocolPushed = 0;
  shownValid_ = false;
  pen_ = -1;
}

}  // namespace qz::real
