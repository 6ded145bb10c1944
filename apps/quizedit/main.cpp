#include "apps/quizedit/shell.h"
#include "platform/machine.h"
#include "platform/real_machine.h"

int main() {
  qz::SetMachine(&qz::RealMachineInstance());
  qz::RunQuizedit();
}
