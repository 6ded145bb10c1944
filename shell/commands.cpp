#include "shell/commands.h"

namespace qz {

void FillMenu(MenuTable& menu, CommandTable table) {
  for (auto& t : menu) t.clear();
  int i = 0;
  for (const Command& c : table)
    if (i < kMenuEntries - 1) menu[i++] = c.text;
  menu[i] = "\\\\";
}

const Command* CommandAt(CommandTable table, int mainPick, int subPick) {
  int main = 0, sub = 0;
  for (const Command& c : table) {
    StepPlace(c, main, sub);
    if (main == mainPick && sub == subPick) return &c;
  }
  return nullptr;
}

void DispatchPick(CommandTable table, int mainPick, int subPick, ProgramState& s) {
  const Command* c = CommandAt(table, mainPick, subPick);
  if (c && c->run) c->run(s);
}

}  // namespace qz
