#include "apps/quizedit/shell.h"
#include "platform/machine.h"
#include "platform/real_machine.h"

int main() {
  qz::Machine* m = qz::StartRealMachine("quizedit");
  if (!m) return 1;
  qz::SetMachine(m);
  qz::RunQuizedit();
}
