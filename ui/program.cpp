/*
 * Defines the shared program state and translates releaseSlots into the toolkit's SlotEnd.
 */
#include "ui/program.h"

#include "toolkit/draw.h"

namespace qz {

ProgramDescription gProgram;
Text<kPathMax> gStartupDirectory;
Text<kPathMax> gCurrentDirectory;

SlotEnd ProgramSlotEnd() { return gProgram.releaseSlots ? SlotEnd::kReleased : SlotEnd::kKept; }

}  // namespace qz
