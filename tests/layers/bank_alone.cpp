// Linked with every object of the bank library and the platform library only:
// the link fails when the bank needs anything above the platform.
#include "bank/qfile.h"

int main() { return qz::QuestionFileResult{}.ok() ? 0 : 1; }
