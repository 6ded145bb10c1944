#include <algorithm>
#include <cstring>

#include "platform/cp437.h"
#include "platform/dosfs.h"
#include "platform/machine.h"
#include "toolkit/draw.h"
#include "toolkit/keyboard.h"
#include "toolkit/toolkit.h"
#include "toolkit/widgets.h"

namespace qz {

namespace {

// The listing lives in fixed tables: names packed in one pool.  A folder with
// more entries than fit shows the first ones read.
constexpr int kMaxEntries = 16384;
constexpr std::size_t kPoolBytes = std::size_t{2} << 20;

struct Entry {
  std::uint32_t off;
  std::uint16_t len;
  bool dir;
};

}  // namespace

struct FileListing {
  char pool[kPoolBytes];
  std::size_t poolUsed = 0;
  Entry entries[kMaxEntries];
  int count = 0;

  std::string_view nameOf(const Entry& e) const { return {pool + e.off, e.len}; }
  std::string_view nameOf(int i) const { return nameOf(entries[i]); }
};

// Here, where the listing is complete.  Its tables are left unwritten (no
// value-initialization): a start-up need not touch two megabytes.
Toolkit::Toolkit() : listing(new FileListing) {}
Toolkit::~Toolkit() = default;

namespace {

struct ScanCtx {
  FileListing& l;
  std::string_view mask;
  bool atRoot;
  bool showHidden;
};

void Collect(const DirEntry& d, void* p) {
  auto* ctx = static_cast<ScanCtx*>(p);
  std::string_view n = d.name.view();
  std::string_view bytes = WithoutRawMark(n);
  if (n == "..") {
    if (ctx->atRoot) return;
  } else if (!bytes.empty() && bytes.front() == '.' && !ctx->showHidden) {
    return;
  }
  if (!d.isDir && !MaskMatches(ctx->mask, bytes)) return;
  FileListing& l = ctx->l;
  if (l.count == kMaxEntries || l.poolUsed + n.size() > kPoolBytes) return;
  std::memcpy(l.pool + l.poolUsed, n.data(), n.size());
  l.entries[l.count++] = {static_cast<std::uint32_t>(l.poolUsed), static_cast<std::uint16_t>(n.size()), d.isDir};
  l.poolUsed += n.size();
}

// ".." first, then the other directories, then the files; each group by name
// without regard to case, names equal but for case in byte order.
bool Before(const FileListing& l, const Entry& a, const Entry& b) {
  std::string_view x = l.nameOf(a), y = l.nameOf(b);
  bool upA = a.dir && x == "..", upB = b.dir && y == "..";
  if (upA != upB) return upA;
  if (a.dir != b.dir) return a.dir;
  std::size_t n = std::min(x.size(), y.size());
  for (std::size_t i = 0; i < n; ++i) {
    auto cx = static_cast<unsigned char>(FoldCase(x[i])), cy = static_cast<unsigned char>(FoldCase(y[i]));
    if (cx != cy) return cx < cy;
  }
  if (x.size() != y.size()) return x.size() < y.size();
  return x < y;
}

// False, with the file-error code in `error`, when the folder cannot be read.
bool Scan(FileListing& l, std::string_view mask, FileError* error = nullptr) {
  l.count = 0;
  l.poolUsed = 0;
  Text<kPathMax> here = CurrentDirectory();
  ScanCtx ctx{l, mask, here == "/", !mask.empty() && mask.front() == '.'};
  bool read = ForEachEntry(Collect, &ctx, error);
  if (!read) l.count = 0;
  std::sort(l.entries, l.entries + l.count, [&l](const Entry& a, const Entry& b) { return Before(l, a, b); });
  return read;
}

// The file-error box over the list; the list is drawn again after it.
void ReportFileError(const PickerSettings& ps, FileError code) {
  if (!ps.reportFileError) return;
  const Screen under = M().screen();
  ps.reportFileError(code);
  M().screen() = under;
}

}  // namespace

// Names are held in PC characters, but one with letters the PC set lacks stays
// in UTF-8; that one is shown with '?' for what the PC set has not.  A name
// held by its raw bytes shows them as PC characters.
Text<255> ShownName(std::string_view path) {
  Text<255> out;
  for (;;) {
    std::size_t slash = path.find('/');
    std::string_view n = path.substr(0, slash);
    if (!n.empty() && n.front() == kRawMark) {
      out += n.substr(1);
    } else if (!ValidUtf8(n)) {
      out += n;
    } else {
      char32_t u;
      for (std::size_t i = 0; i < n.size();) {
        i += DecodeUtf8(n, i, u);
        int code = u < 0x80 ? static_cast<int>(u) : UnicodeToCp437(u);
        out += code > 0 ? static_cast<char>(code) : '?';
      }
    }
    if (slash == std::string_view::npos) return out;
    out += '/';
    path.remove_prefix(slash + 1);
  }
}

namespace {

struct Geometry {
  int left, top, right, bottom;
  int cols, rows, width;
};

Geometry Layout(const PickerSettings& ps) {
  Geometry g;
  g.cols = std::max(1, ps.cols);
  g.rows = std::max(1, ps.rows);
  g.width = std::max(2, ps.width);
  g.left = ps.col;
  g.top = ps.row;
  g.right = g.left + g.cols * g.width + 1;
  g.bottom = g.top + g.rows + 1;
  return g;
}

void DrawWindow(const PickerSettings& ps, const Geometry& g) {
  DrawBox(g.left, g.top, g.right, g.bottom, FrameStyle::Single, ps.fg, ps.bg);
}

// Text on a frame line, cut from the left so its end shows.
void FrameNote(const PickerSettings& ps, const Geometry& g, int row, std::string_view t) {
  int room = g.right - g.left - 3;
  if (room <= 0 || t.empty()) return;
  Text<255> s(t.size() > static_cast<std::size_t>(room) ? t.substr(t.size() - static_cast<std::size_t>(room)) : t);
  Text<258> padded(" ");
  padded.append(s).append(" ");
  WriteAt(g.left + 1, row, ps.fg, ps.bg, padded);
}

void DrawCell(const PickerSettings& ps, const FileListing& l, const Geometry& g, int index, int slot, bool on) {
  const Entry& e = l.entries[index];
  int cell = g.width - 1;
  int col = g.left + 1 + (slot % g.cols) * g.width;
  int row = g.top + 1 + slot / g.cols;
  Text<255> name = ShownName(l.nameOf(e));
  Text<255> t;
  if (e.dir && cell >= 8) {
    int room = cell - 6;
    t.assign(name.view().substr(0, std::min<std::size_t>(name.size(), static_cast<std::size_t>(room))));
    while (static_cast<int>(t.size()) < cell - 5) t += ' ';
    t += "<DIR>";
  } else {
    t.assign(name.view().substr(0, std::min<std::size_t>(name.size(), static_cast<std::size_t>(cell))));
  }
  while (static_cast<int>(t.size()) < cell) t += ' ';
  int fg = on ? ps.highlightFg : e.dir ? ps.dirFg : ps.fg;
  int bg = on ? ps.highlightBg : e.dir ? ps.dirBg : ps.bg;
  WriteAt(col, row, fg, bg, t);
}

void DrawList(const PickerSettings& ps, const FileListing& l, const Geometry& g, int topRow, int sel) {
  DrawWindow(ps, g);
  Text<kPathMax> here = CurrentDirectory();
  std::string_view h = here.view();
  FrameNote(ps, g, g.top, ShownName(h.size() > 255 ? h.substr(h.size() - 255) : h));
  int first = topRow * g.cols;
  for (int slot = 0; slot < g.rows * g.cols && first + slot < l.count; ++slot)
    DrawCell(ps, l, g, first + slot, slot, first + slot == sel);
  FrameNote(ps, g, g.bottom, ShownName(l.nameOf(sel)));
}

bool NothingToShow(const FileListing& l) {
  for (int i = 0; i < l.count; ++i)
    if (l.nameOf(i) != "..") return false;
  return true;
}

int FirstFile(const FileListing& l) {
  for (int i = 0; i < l.count; ++i)
    if (!l.entries[i].dir) return i;
  return 0;
}

void NoFiles(Toolkit& tk, const Geometry& g) {
  DrawWindow(tk.picker, g);
  WriteAt(g.left + 1, g.top + 1, tk.picker.dirFg, tk.picker.dirBg, " No files found.... press any key");
  WaitKey(tk);
}

// Where the picker stands in its list.
struct Pick {
  Toolkit& tk;
  FileListing& l;
  Geometry g;
  std::string_view mask;  // without its folder
  int sel = 0;            // the entry highlighted
  int topRow = 0;         // the first row shown
  bool moved = false;     // out of the folder it started in
  int clicked = -1;       // the entry of the last click, and when it came
  long long clickedAtMs = 0;
};

// The column and row of the first letter of list slot `slot`.
int SlotCol(const Geometry& g, int slot) { return g.left + 1 + (slot % g.cols) * g.width; }
int SlotRow(const Geometry& g, int slot) { return g.top + 1 + slot / g.cols; }

// The entry shown at (col, row), or -1.
int EntryAt(const Pick& p, int col, int row) {
  const Geometry& g = p.g;
  if (row <= g.top || row > g.top + g.rows || col <= g.left || col > g.left + g.cols * g.width) return -1;
  int across = (col - g.left - 1) / g.width;
  if ((col - g.left - 1) % g.width == g.width - 1) return -1;  // the blank between names
  int i = (p.topRow + row - g.top - 1) * g.cols + across;
  return i < p.l.count ? i : -1;
}

// A mask may name a folder: "sub/*.QZL" lists sub.  False when that folder
// cannot be entered.
bool EnterMaskFolder(Pick& p, std::string_view mask) {
  std::string_view m = Trim(mask);
  std::size_t slash = m.rfind('/');
  bool reachable = true;
  if (slash != std::string_view::npos) {
    std::string_view dir = m.substr(0, slash + 1);
    m = m.substr(slash + 1);
    reachable = ChangeDirectory(dir);
    p.moved = reachable;
  }
  p.mask = m.empty() ? "*.*" : m;
  return reachable;
}

void KeepInView(Pick& p) {
  int row = p.sel / p.g.cols;
  if (row < p.topRow) p.topRow = row;
  if (row >= p.topRow + p.g.rows) p.topRow = row - p.g.rows + 1;
}

// The arrows, the page keys, Home and End; false for any other key.
bool MoveSelection(Pick& p, KeyWord k) {
  const Geometry& g = p.g;
  int page = g.rows * g.cols;
  if (k == key::Left) {
    if (p.sel > 0) --p.sel;
  } else if (k == key::Right) {
    if (p.sel < p.l.count - 1) ++p.sel;
  } else if (k == key::Up) {
    if (p.sel >= g.cols) p.sel -= g.cols;
  } else if (k == key::Down) {
    if (p.sel + g.cols < p.l.count) p.sel += g.cols;
    else if (p.sel / g.cols < (p.l.count - 1) / g.cols) p.sel = p.l.count - 1;
  } else if (k == key::PgUp) {
    p.sel = std::max(0, p.sel - page);
    p.topRow = std::max(0, p.topRow - g.rows);
  } else if (k == key::PgDn) {
    p.sel = std::min(p.l.count - 1, p.sel + page);
    p.topRow += g.rows;
    p.topRow = std::min(p.topRow, std::max(0, (p.l.count - 1) / g.cols - g.rows + 1));
  } else if (k == key::Home) {
    p.sel = 0;
  } else if (k == key::End) {
    p.sel = p.l.count - 1;
  } else {
    return false;
  }
  return true;
}

// The chosen file's path: the name, with the folder in front once the picker
// has moved.
void TakeFile(const Pick& p, const Entry& e, TextRef chosen) {
  Text<kPathMax> path;
  if (p.moved) {
    path = CurrentDirectory();
    if (path.empty() || path[path.size() - 1] != '/') path += '/';
  }
  path.append(p.l.nameOf(e));
  chosen.assign(path);
}

// Into a folder and its list.  A folder that cannot be entered or read is
// reported, and the list of this one read again (the folder may be gone).
void EnterFolder(Pick& p, const Entry& e) {
  Text<255> dir(p.l.nameOf(e));
  Text<kPathMax> back = CurrentDirectory();
  FileError code;
  bool entered = ChangeDirectory(dir, &code);
  if (entered && !Scan(p.l, p.mask, &code)) {
    entered = false;
    ReportFileError(p.tk.picker, code);
    ChangeDirectory(back);
  } else if (!entered) {
    ReportFileError(p.tk.picker, code);
  }
  if (entered) p.moved = true;
  if (!entered) Scan(p.l, p.mask);
  p.sel = FirstFile(p.l);
  p.topRow = 0;
}

// A character (accented ones too) jumps to the next name that begins with it.
void JumpToLetter(Pick& p, char c) {
  for (int step = 1; step <= p.l.count; ++step) {
    int i = (p.sel + step) % p.l.count;
    std::string_view n = WithoutRawMark(p.l.nameOf(i));
    if (!n.empty() && FoldCase(n.front()) == FoldCase(c)) {
      p.sel = i;
      return;
    }
  }
}

// The list and its keys until Esc or a file is chosen; true for a file.
bool Browse(Pick& p, TextRef chosen) {
  p.sel = FirstFile(p.l);
  p.topRow = 0;
  for (;;) {
    if (p.l.count == 0) {
      NoFiles(p.tk, p.g);
      return false;
    }
    KeepInView(p);
    DrawList(p.tk.picker, p.l, p.g, p.topRow, p.sel);
    int slot = p.sel - p.topRow * p.g.cols;
    FocusAt(p.tk, SlotCol(p.g, slot), SlotRow(p.g, slot));
    MouseClick click;
    KeyWord k = WaitKeyOrClick(p.tk, click);
    if (k == key::Mouse) {
      // The wheel moves as Up and Down; a click selects, a second one on the
      // same name soon after opens it as Enter.
      if (click.button == MouseClick::kWheelUp) k = key::Up;
      if (click.button == MouseClick::kWheelDown) k = key::Down;
      if (click.button == MouseClick::kLeft) {
        int i = EntryAt(p, click.col, click.row);
        if (i < 0) continue;
        bool second = i == p.clicked && i == p.sel && click.atMs - p.clickedAtMs <= kDoubleClickMs;
        p.clicked = second ? -1 : i;
        p.clickedAtMs = click.atMs;
        p.sel = i;
        if (second) k = key::Enter;
      }
    }
    char c = static_cast<char>(CharOf(k));
    if (k == key::Esc) return false;
    if (MoveSelection(p, k)) continue;
    if (k == key::Enter) {
      const Entry& e = p.l.entries[p.sel];
      if (!e.dir) {
        TakeFile(p, e, chosen);
        return true;
      }
      EnterFolder(p, e);
    } else if (static_cast<std::uint8_t>(c) > ' ') {
      JumpToLetter(p, c);
    }
  }
}

}  // namespace

bool PickFile(Toolkit& tk, std::string_view mask, TextRef chosen) {
  Screen& screen = M().screen();
  const Screen under = screen;
  CursorOff();
  Pick p{tk, *tk.listing, Layout(tk.picker)};
  Text<kPathMax> start = CurrentDirectory();
  bool reachable = EnterMaskFolder(p, mask);
  if (reachable) {
    Scan(p.l, p.mask);  // a folder that cannot be read lists as empty
  }
  bool picked = false;
  if (!reachable || NothingToShow(p.l)) NoFiles(p.tk, p.g);
  else picked = Browse(p, chosen);
  if (p.moved) ChangeDirectory(start);
  screen = under;
  return picked;
}

}  // namespace qz
