// Attempts made up for the results tests.
#pragma once
#include <string>

#include "results/attempt.h"

namespace qz::test {

// An attempt at a test of `questions` questions (each with choices A-D, the
// right one cycling A, B, C, D), finished, started at `started` (UTC
// seconds), with the first `right` questions answered right, the next one
// wrong (C or D picked), the rest passed.  A fresh id.
Attempt MadeAttempt(int questions, int right, std::string login, std::int64_t started,
                    std::string digest = std::string(64, 'a'));

}  // namespace qz::test
