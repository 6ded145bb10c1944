#include "ui/program.h"

#include "toolkit/draw.h"

namespace qz {

constinit ProgramDescription gProgram;
constinit Text<kPathMax> gStartupDirectory;
constinit Text<kPathMax> gCurrentDirectory;

SlotEnd ProgramSlotEnd() { return gProgram.releaseSlots ? SlotEnd::kReleased : SlotEnd::kKept; }

}  // namespace qz
