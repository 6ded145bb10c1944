#include "ui/program.h"

namespace qz {

Program gProgram = Program::Take;
ProgramHooks gHooks;
Text<kPathMax> gStartupDirectory;
Text<kPathMax> gCurrentDirectory;

}  // namespace qz
