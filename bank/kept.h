// The results of the last completed test run as the results window showed
// them (the percentage without its "%"), kept for printing.
#pragma once
#include "platform/text.h"

namespace qz {

struct KeptResults {
  bool available = false;
  Text<8> correct, wrong, passed, answered, percentage;
};

}  // namespace qz
