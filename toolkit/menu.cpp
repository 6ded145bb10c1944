/*
 * Runs a menu bar with pull-downs. The text table is parsed once into picks and their lines; then
 * each turn of the loop puts the saved screen back, draws the bar and any open pull-down over it,
 * waits for a key or click and changes only the state: the current pick, the line in it, and
 * whether pull-downs are dropped. Drawing and mouse hits use the same placement, so they agree on
 * where things stand. The loop ends when a line is chosen or Enter is pressed on a pick without
 * lines, and the screen is then restored.
 */
#include <algorithm>
#include <functional>

#include "platform/machine.h"
#include "toolkit/draw.h"
#include "toolkit/keyboard.h"
#include "toolkit/toolkit.h"
#include "toolkit/widgets.h"

namespace qz {

namespace {

constexpr int kMaxPicks = 20;
// Parse stores lines without checking for room, so this must not be less than the entries a
// MenuTable can hold.
constexpr int kMaxLines = kMenuEntries;

struct Pick {
  std::string_view name;
  int col;
  int first, count;  // its pull-down lines in gLines
  int width;         // widest line
};

struct Menu {
  Pick picks[kMaxPicks];
  int pickCount = 0;
  std::string_view lines[kMaxLines];
  int lineCount = 0;
};

// The end mark is two backslashes. Parse tests for it before the single backslash that starts a
// pick, or the end would become a pick itself.
bool EndsTable(std::string_view t) { return t.empty() || t[0] == '\0' || t.substr(0, 2) == "\\\\"; }

void Parse(const MenuTable& table, const MenuSettings& s, Menu& m) {
  m.pickCount = m.lineCount = 0;
  MenuBarColumns columns(s.gap);
  for (const auto& entry : table) {
    std::string_view t = entry.view();
    if (EndsTable(t)) break;
    // A leading backslash starts a main pick and other entries are lines of the latest one; lines
    // before the first pick are dropped. "\File", "Open", "Close" give one pick with first 0,
    // count 2 and width 5.
    if (t[0] == '\\') {
      if (m.pickCount == kMaxPicks) break;
      Pick& p = m.picks[m.pickCount++];
      p.name = t.substr(1);
      p.col = columns.place(p.name);
      p.first = m.lineCount;
      p.count = p.width = 0;
    } else if (m.pickCount > 0) {
      Pick& p = m.picks[m.pickCount - 1];
      m.lines[m.lineCount++] = t;
      ++p.count;
      p.width = std::max(p.width, static_cast<int>(t.size()));
    }
  }
}

// c in either case is the hot letter of t; a key that is no letter matches none.
bool HotIs(std::string_view t, char c) {
  int h = MenuHotIndex(t);
  // Only the key is folded, so the letter MenuHotIndex finds must already be in the case FoldCase
  // gives.
  return h >= 0 && t[static_cast<std::size_t>(h)] == FoldCase(c);
}

void WriteWithHot(int col, int row, std::string_view t, int fg, int bg, int keyFg) {
  WriteAt(col, row, fg, bg, t);
  int h = MenuHotIndex(t);
  if (h >= 0) WriteAt(col + h, row, keyFg, bg, t.substr(static_cast<std::size_t>(h), 1));
}

void DrawBar(const Menu& m, const MenuSettings& s, int cur) {
  ClearRow(s.row, s.barFg, s.barBg);
  for (int i = 0; i < m.pickCount; ++i) {
    const Pick& p = m.picks[i];
    if (i == cur) {
      // The highlight takes one blank on each side: a four-letter name at column 5 lights columns
      // 4 to 9. PickAt tests the same span.
      ClearRect(p.col - 1, s.row, p.col + static_cast<int>(p.name.size()), s.row, s.highlightFg,
                s.highlightBg);
      WriteAt(p.col, s.row, s.highlightFg, s.highlightBg, p.name);
    } else {
      WriteWithHot(p.col, s.row, p.name, s.barFg, s.barBg, s.keyFg);
    }
  }
}

// Where a pick's pull-down stands: its frame's left column and top row, and
// the width inside the frame.
struct PullDownPlace {
  int left, top, inner;
};
PullDownPlace PlaceOf(const Menu& m, const MenuSettings& s, int cur) {
  const Pick& p = m.picks[cur];
  // The two extra columns hold the marks beside the highlighted line; a widest line of 10 gives 12
  // inside and 14 with the frame.
  int inner = p.width + 2;
  int left = p.col - 1;
  // Shifts the box left until its right frame stands on the last column; a box too wide even for
  // that starts at column 1.
  if (left + inner + 1 > kCols) left = kCols - inner - 1;
  if (left < 1) left = 1;
  return {left, s.row + 1, inner};
}

// The main pick whose highlight covers (col, row), or -1.
int PickAt(const Menu& m, const MenuSettings& s, int col, int row) {
  if (row != s.row) return -1;
  for (int i = 0; i < m.pickCount; ++i) {
    const Pick& p = m.picks[i];
    if (col >= p.col - 1 && col <= p.col + static_cast<int>(p.name.size())) return i;
  }
  return -1;
}

void DrawPullDown(const Menu& m, const MenuSettings& s, int cur, int line) {
  const Pick& p = m.picks[cur];
  auto [left, top, inner] = PlaceOf(m, s, cur);
  DrawBox(left, top, left + inner + 1, top + p.count + 1, FrameStyle::Single, s.barFg, s.barBg);
  for (int i = 0; i < p.count; ++i) {
    std::string_view t = m.lines[p.first + i];
    int r = top + 1 + i;
    if (i == line) {
      ClearRect(left + 1, r, left + inner, r, s.highlightFg, s.highlightBg);
      WriteAt(left + 1, r, s.highlightFg, s.highlightBg, std::string_view(&s.markLeft, 1));
      WriteAt(left + 2, r, s.highlightFg, s.highlightBg, t);
      WriteAt(left + inner, r, s.highlightFg, s.highlightBg, std::string_view(&s.markRight, 1));
    } else {
      WriteWithHot(left + 2, r, t, s.barFg, s.barBg, s.keyFg);
    }
  }
}

}  // namespace

void RunMenu(Toolkit& tk, const MenuTable& table, const MenuSettings& s, int& mainPick, int& subPick) {
  Menu m;
  Parse(table, s, m);
  // Without picks only subPick is set; mainPick and the screen stay as they were.
  if (m.pickCount == 0) {
    subPick = 0;
    return;
  }
  Screen& screen = M().screen();
  Screen under = screen;  // put back under the menu at every step
  CursorOff();

  // The caller counts picks and lines from 1, the loop from 0. With mainPick 2 and subPick 9 on a
  // pick of 3 lines, cur is 1 and line is 2.
  int cur = (mainPick >= 1 && mainPick <= m.pickCount) ? mainPick - 1 : 0;
  bool dropped = subPick > 0 && m.picks[cur].count > 0;
  int line = dropped ? std::min(subPick, m.picks[cur].count) - 1 : 0;
  int chosenLine = -1;  // -1 while the menu goes on, 0 for a pick without lines

  while (chosenLine < 0) {
    screen = under;
    screen.cursorVisible = false;
    DrawBar(m, s, cur);
    const Pick& p = m.picks[cur];
    // dropped outlives a move onto a pick without lines, so going on with Left or Right opens the
    // next pull-down by itself.
    bool open = dropped && p.count > 0;
    if (open) DrawPullDown(m, s, cur, line);
    if (open) {
      PullDownPlace d = PlaceOf(m, s, cur);
      FocusAt(tk, d.left + 2, d.top + 1 + line);
    } else {
      FocusAt(tk, p.col, s.row);
    }

    // A notice the key takes away goes from the screen put back as well.
    bool notice = tk.nextKeyNotice.active;
    MouseClick click;
    KeyWord k = WaitKeyOrClick(tk, click);
    if (notice && !tk.nextKeyNotice.active) TakeAwayNotice(tk.nextKeyNotice, under);
    char c = static_cast<char>(CharOf(k));
    if (k == key::Mouse) {
      // A main pick opens as its hot letter, a line is picked as its hot
      // letter; a click off an open pull-down closes it as Esc.
      if (click.button != MouseClick::kLeft) continue;
      int at = PickAt(m, s, click.col, click.row);
      PullDownPlace d = PlaceOf(m, s, cur);
      bool onPullDown = open && click.col >= d.left && click.col <= d.left + d.inner + 1 && click.row >= d.top &&
                        click.row <= d.top + p.count + 1;
      if (at >= 0) {
        // A click on a pick without lines only highlights it; Enter is still needed to choose it.
        cur = at;
        dropped = m.picks[at].count > 0;
        line = 0;
      } else if (onPullDown) {
        int i = click.row - d.top - 1;
        if (i >= 0 && i < p.count && click.col > d.left && click.col <= d.left + d.inner) {
          line = i;
          chosenLine = i + 1;
        }
      } else if (open) {
        dropped = false;
      }
    } else if (k == key::Left || k == key::Right) {
      // Left adds pickCount - 1 to avoid a negative remainder: with 4 picks, 0 goes to (0 + 3) % 4
      // = 3.
      int step = k == key::Left ? m.pickCount - 1 : 1;
      cur = (cur + step) % m.pickCount;
      line = 0;
    } else if (open) {
      if (k == key::Up) {
        line = line == 0 ? p.count - 1 : line - 1;
      } else if (k == key::Down) {
        line = line == p.count - 1 ? 0 : line + 1;
      } else if (k == key::Home || k == key::PgUp) {
        line = 0;
      } else if (k == key::End || k == key::PgDn) {
        line = p.count - 1;
      } else if (k == key::Enter) {
        chosenLine = line + 1;
      } else if (k == key::Esc) {
        dropped = false;
      } else {
        // While a pull-down is open, letters search its lines only, and the first match wins.
        for (int i = 0; i < p.count; ++i)
          if (HotIs(m.lines[p.first + i], c)) {
            line = i;
            chosenLine = i + 1;
            break;
          }
      }
    } else {
      if (k == key::Enter || k == key::Down) {
        if (p.count > 0) {
          dropped = true;
          line = 0;
        } else if (k == key::Enter) {
          chosenLine = 0;
        }
      } else if (k == key::Esc) {
        // Esc does not leave the menu here; it just stops the next pick with lines from opening by
        // itself.
        dropped = false;
      } else {
        for (int i = 0; i < m.pickCount; ++i)
          if (HotIs(m.picks[i].name, c)) {
            cur = i;
            dropped = m.picks[i].count > 0;
            line = 0;
            break;
          }
      }
    }
  }
  // The copy was taken before CursorOff, so the cursor's visibility comes back with it.
  screen = under;
  mainPick = cur + 1;
  subPick = chosenLine;
}

}  // namespace qz
