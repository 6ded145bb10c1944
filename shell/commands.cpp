/*
 * Turns a command table into menu texts and runs the command at a picked place, relying on the
 * places already written into its entries.
 */
#include "shell/commands.h"

namespace qz {

Text<30> MenuLine(const Command& c, int width) {
  KeyNameText name = c.shortcut ? KeyName(c.shortcut) : KeyNameText{};
  Text<30> line(c.text);
  // With width 20, "Save" and "F2" get 14 blanks between them.
  line.append(Repeat(' ', width - static_cast<int>(c.text.size() + name.size)).view());
  return line.append(name.view());
}

void FillMenu(MenuTable& menu, CommandTable table) {
  for (auto& t : menu) t.clear();
  int i = 0, width = 0;
  for (const Command& c : table) {
    // Leaves the last slot free for the end mark.
    if (i == kMenuEntries - 1) break;
    if (IsMainPick(c)) width = c.width;
    menu[i++] = IsMainPick(c) ? Text<30>(c.text) : MenuLine(c, width);
  }
  menu[i] = "\\\\";
}

const Command* CommandAt(CommandTable table, int mainPick, int subPick) {
  for (const Command& c : table)
    if (c.mainPick == mainPick && c.subPick == subPick) return &c;
  return nullptr;
}

void DispatchPick(CommandTable table, int mainPick, int subPick, ProgramState& s) {
  const Command* c = CommandAt(table, mainPick, subPick);
  if (c && c->run) c->run(s);
}

}  // namespace qz
