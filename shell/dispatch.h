// The dispatch of menu picks: each pick the program carries out is a row of a
// table, its main pick, sub pick and command.
#pragma once
#include <span>

namespace qz {

struct PickCommand {
  int mainPick;
  int subPick;  // 0 for a main pick without a pull-down
  void (*command)();
};

// Runs the command of the first row with this pick; false when no row has it
// (such a pick does nothing).
bool DispatchPick(std::span<const PickCommand> table, int mainPick, int subPick);

}  // namespace qz
