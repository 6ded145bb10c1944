#include "ui/program.h"

#include "toolkit/draw.h"

namespace qz {

ProgramDescription gProgram;
Text<kPathMax> gStartupDirectory;
Text<kPathMax> gCurrentDirectory;

void EndSlot(int n) {
  RestoreSlot(n);
  if (gProgram.releaseSlots) ReleaseSlot(n);
}

}  // namespace qz
