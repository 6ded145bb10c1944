// A program's commands in one table, one entry a menu line in menu order:
// its name, the command and the key that gives it outside the menu.  Its place
// in the menu follows from the order (Placed writes it into the entry); the
// menu lines, their shortcut names, the dispatch, the menu bar, the key bar
// and the editor's menu keys are derived from the table.
#pragma once
#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>

#include "editor/editor.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "shell/state.h"
#include "toolkit/widgets.h"
#include "ui/frame.h"

namespace qz {

struct Command {
  std::string_view text;    // the menu name; "\Name" is a main pick
  void (*run)(ProgramState&) = nullptr;  // none on a main pick with a pull-down
  KeyWord shortcut = 0;           // the key that gives it outside the menu; 0: none
  AfterKey after = AfterKey::kGoesOn;  // what follows it in the editor
  int width = 0;  // a main pick: how wide its pull-down's lines are
  int mainPick = 0, subPick = 0;  // its place, set by Placed
};
using CommandTable = std::span<const Command>;

constexpr bool IsMainPick(const Command& c) { return !c.text.empty() && c.text[0] == '\\'; }
// The name as the menu bar or a line shows it, before a shortcut's name.
constexpr std::string_view MenuName(const Command& c) { return IsMainPick(c) ? c.text.substr(1) : c.text; }
// Its hot letter, 0 when the text has none.
constexpr char HotLetter(const Command& c) {
  std::string_view name = MenuName(c);
  int i = MenuHotIndex(name);
  return i < 0 ? 0 : name[static_cast<std::size_t>(i)];
}
// F1 to F10: the key bar names the command such a key gives.
constexpr bool IsFunctionKey(KeyWord k) { return CharOf(k) == 0 && k >= key::F1 && k <= key::F10; }

// The table with each entry's place: a main pick is the next one on the bar,
// with sub pick 0; a line is the next line of its pull-down.  Checks that
// every line fits its pull-down with its shortcut's name.
template <std::size_t N>
consteval std::array<Command, N> Placed(const Command (&table)[N]) {
  std::array<Command, N> out{};
  int mainPick = 0, subPick = 0, width = 0;
  for (std::size_t i = 0; i < N; ++i) {
    Command c = table[i];
    if (IsMainPick(c)) {
      ++mainPick;
      subPick = 0;
      width = c.width;
      if (width > static_cast<int>(Text<30>::capacity())) throw "pull-down wider than a menu text";
    } else {
      if (mainPick == 0) throw "a menu line before the first main pick";
      ++subPick;
      std::size_t keyName = c.shortcut ? KeyName(c.shortcut).size + 1 : 0;
      if (c.text.size() + keyName > static_cast<std::size_t>(width)) throw "menu line wider than its pull-down";
    }
    c.mainPick = mainPick;
    c.subPick = subPick;
    out[i] = c;
  }
  return out;
}

// A menu line as the pull-down shows it, `width` wide: the name, blanks, and
// the shortcut's name at the end.
Text<30> MenuLine(const Command& c, int width);

// The menu's texts in table order, then its end mark; the rest empty.
void FillMenu(MenuTable& menu, CommandTable table);

// The entry at a place; nullptr when there is none.
const Command* CommandAt(CommandTable table, int mainPick, int subPick);
// Carries out the command at a place; a place without one does nothing.
void DispatchPick(CommandTable table, int mainPick, int subPick, ProgramState& s);

// A bar's characters and its hot texts, kept for the BarText that shows them.
struct BarChars {
  std::array<char, kCols> chars{};
  std::size_t size = 0;
  struct Hot {
    std::size_t at = 0, size = 0;
  };
  std::array<Hot, 6> hot{};
  std::size_t hotCount = 0;

  constexpr void put(std::size_t col, std::string_view s) {  // 0-based
    if (col + s.size() > chars.size()) throw "bar too long";
    for (std::size_t i = size; i < col; ++i) chars[i] = ' ';
    for (std::size_t i = 0; i < s.size(); ++i) chars[col + i] = s[i];
    if (col + s.size() > size) size = col + s.size();
  }
  constexpr void mark(std::size_t col, std::size_t n) {
    if (hotCount == hot.size()) throw "too many hot texts on a bar";
    hot[hotCount++] = {col, n};
  }
  constexpr BarText bar() const {
    BarText b{{chars.data(), size}, {}};
    for (std::size_t i = 0; i < hotCount; ++i)
      b.hot[i] = {{chars.data() + hot[i].at, hot[i].size}, static_cast<int>(hot[i].at) + 1};
    return b;
  }
};

// The menu bar as the menu draws it with no pick highlighted: the main picks
// from column 2 + gap on, gap columns apart, their hot letters marked.
consteval BarChars MenuBarOf(CommandTable table, int gap) {
  BarChars m;
  MenuBarColumns columns(gap);
  for (const Command& c : table) {
    if (!IsMainPick(c)) continue;
    std::string_view name = MenuName(c);
    std::size_t col = static_cast<std::size_t>(columns.place(name) - 1);
    m.put(col, name);
    int hot = MenuHotIndex(name);
    if (hot >= 0) m.mark(col + static_cast<std::size_t>(hot), 1);
  }
  return m;
}

// A key on the key bar that gives no command of the table.
struct BarKey {
  KeyWord key;
  std::string_view label;
};

// The key bar: " F1-Help  F2-Save  ... " in the order of the keys, each key's
// name marked; `others` and every command with a function key as its
// shortcut, by its name.
consteval BarChars KeyBarOf(CommandTable table, std::initializer_list<BarKey> others) {
  std::array<BarKey, 16> keys{};
  std::size_t n = 0;
  auto add = [&](BarKey k) {
    if (n == keys.size()) throw "too many keys on the key bar";
    std::size_t i = n++;
    for (; i > 0 && keys[i - 1].key > k.key; --i) keys[i] = keys[i - 1];
    keys[i] = k;
  };
  for (BarKey k : others) add(k);
  for (const Command& c : table)
    if (IsFunctionKey(c.shortcut)) add({c.shortcut, MenuName(c)});
  BarChars b;
  std::size_t col = 1;
  for (std::size_t i = 0; i < n; ++i) {
    KeyNameText name = KeyName(keys[i].key);
    b.put(col, name.view());
    b.mark(col, name.size);
    b.put(col + name.size, "-");
    b.put(col + name.size + 1, keys[i].label);
    col = b.size + 2;
  }
  b.put(b.size, " ");
  return b;
}

// The editor's menu keys: Alt with each main pick's hot letter, which opens
// the menu at that pick (its pull-down open when it has one), and each
// entry's shortcut.
template <std::size_t N>
struct MenuKeyList {
  std::array<MenuKey, 2 * N> keys{};
  std::size_t count = 0;
  std::span<const MenuKey> view() const { return {keys.data(), count}; }
};

template <std::size_t N>
consteval MenuKeyList<N> MenuKeysOf(const std::array<Command, N>& table) {
  MenuKeyList<N> k;
  for (std::size_t i = 0; i < N; ++i) {
    const Command& c = table[i];
    if (IsMainPick(c) && HotLetter(c)) {
      bool pullDown = i + 1 < N && !IsMainPick(table[i + 1]);
      k.keys[k.count++] = {AltKey(HotLetter(c)), false, c.mainPick, pullDown ? 1 : 0, AfterKey::kEnds};
    }
    // The pick's command, if any, is carried out through the dispatch.
    if (c.shortcut) k.keys[k.count++] = {c.shortcut, true, c.mainPick, c.subPick, c.after};
  }
  return k;
}

}  // namespace qz
