// The results of the last completed test run as the results window showed
// them (the percentage without its "%"), kept for printing.
#pragma once
#include "platform/text.h"

namespace qz {

struct KeptResults {
  bool available = false;
  Text<8> correct, wrong, passed, answered, percentage;
  // Who took the run and when it started ("2027-01-03 10:15", local); the
  // report prints them when a student is known.
  Text<52> student;
  Text<16> taken;
};

}  // namespace qz
