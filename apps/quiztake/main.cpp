#include "apps/quiztake/shell.h"
#include "platform/machine.h"
#include "platform/real_machine.h"

int main() {
  qz::Machine* m = qz::StartRealMachine("quiztake");
  if (!m) return 1;
  qz::SetMachine(m);
  qz::RunQuiztake();
}
