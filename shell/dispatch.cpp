/*
 * Searches the pick table from the top; a matching row with a null command still returns true.
 */
#include "shell/dispatch.h"

namespace qz {

bool DispatchPick(std::span<const PickCommand> table, int mainPick, int subPick) {
  for (const PickCommand& row : table)
    if (row.mainPick == mainPick && row.subPick == subPick) {
      if (row.command) row.command();
      return true;
    }
  return false;
}

}  // namespace qz
