// A program's commands in one table, one entry a menu line in menu order:
// its text, the command and the key that gives it outside the menu; its place
// in the menu follows from the order.  The menu, its dispatch, the menu bar
// and the editor's menu keys are derived from the table.
#pragma once
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "platform/keys.h"
#include "platform/screen.h"
#include "toolkit/widgets.h"
#include "editor/editor.h"
#include "shell/state.h"
#include "ui/frame.h"

namespace qz {

struct Command {
  std::string_view text;    // the menu line; "\Name" is a main pick
  void (*run)(ProgramState&) = nullptr;  // none on a main pick with a pull-down
  KeyWord shortcut = 0;           // the key that gives it in the editor; 0: none
  AfterKey after = AfterKey::kGoesOn;  // what follows it there
};
using CommandTable = std::span<const Command>;

constexpr bool IsMainPick(const Command& c) { return !c.text.empty() && c.text[0] == '\\'; }
// The text as the menu shows it.
constexpr std::string_view MenuName(const Command& c) { return IsMainPick(c) ? c.text.substr(1) : c.text; }
// Moves mainPick / subPick (0 / 0 before the first entry) on to the place of
// the next entry `c`: a main pick is the next one on the bar, with sub pick
// 0; a line is the next line of its pull-down.
constexpr void StepPlace(const Command& c, int& mainPick, int& subPick) {
  if (IsMainPick(c)) {
    ++mainPick;
    subPick = 0;
  } else {
    ++subPick;
  }
}
// Its hot letter, 0 when the text has none.
constexpr char HotLetter(const Command& c) {
  std::string_view name = MenuName(c);
  int i = MenuHotIndex(name);
  return i < 0 ? 0 : name[static_cast<std::size_t>(i)];
}

// The menu's texts in table order, then its end mark; the rest empty.
void FillMenu(MenuTable& menu, CommandTable table);

// The entry at a place; nullptr when there is none.
const Command* CommandAt(CommandTable table, int mainPick, int subPick);
// Carries out the command at a place; a place without one does nothing.
void DispatchPick(CommandTable table, int mainPick, int subPick, ProgramState& s);

// The menu bar as the menu draws it with no pick highlighted: the main picks
// from column 2 + gap on, gap columns apart, their hot letters marked.
struct MenuBarText {
  std::array<char, kCols> chars{};
  std::size_t size = 0;
  std::array<char, 6> letters{};  // the hot letters and their columns
  std::array<int, 6> cols{};
  constexpr BarText bar() const {
    BarText b{{chars.data(), size}, {}};
    for (std::size_t i = 0; i < letters.size() && letters[i]; ++i) b.hot[i] = {{&letters[i], 1}, cols[i]};
    return b;
  }
};

consteval MenuBarText MenuBarOf(CommandTable table, int gap) {
  MenuBarText m;
  MenuBarColumns columns(gap);
  std::size_t picks = 0;
  for (const Command& c : table) {
    if (!IsMainPick(c)) continue;
    std::string_view name = MenuName(c);
    std::size_t col = static_cast<std::size_t>(columns.place(name) - 1);  // 0-based
    if (picks == m.letters.size() || col + name.size() > m.chars.size()) throw "menu bar too long";
    for (std::size_t i = m.size; i < col; ++i) m.chars[i] = ' ';
    for (std::size_t i = 0; i < name.size(); ++i) m.chars[col + i] = name[i];
    m.size = col + name.size();
    int hot = MenuHotIndex(name);
    if (hot >= 0) {
      m.letters[picks] = name[static_cast<std::size_t>(hot)];
      m.cols[picks] = static_cast<int>(col) + hot + 1;
      ++picks;
    }
  }
  return m;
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
consteval MenuKeyList<N> MenuKeysOf(const Command (&table)[N]) {
  MenuKeyList<N> k;
  int mainPick = 0, subPick = 0;
  for (std::size_t i = 0; i < N; ++i) {
    const Command& c = table[i];
    StepPlace(c, mainPick, subPick);
    if (IsMainPick(c) && HotLetter(c)) {
      bool pullDown = i + 1 < N && !IsMainPick(table[i + 1]);
      k.keys[k.count++] = {AltKey(HotLetter(c)), false, mainPick, pullDown ? 1 : 0, AfterKey::kEnds};
    }
    // The pick's command, if any, is carried out through the dispatch.
    if (c.shortcut) k.keys[k.count++] = {c.shortcut, true, mainPick, subPick, c.after};
  }
  return k;
}

}  // namespace qz
