// The file image of the bank, to tell unsaved work, and the state of its file
// on disk, to tell a change by another program.
#pragma once
#include <cstdint>

#include "bank/bank.h"

namespace qz {

// Whether the bank as stored (the work copy of the current question's choices
// is not looked at) would give a question file other than the one last noted
// as loaded or saved.
bool BankDiffersFromFile(QuestionBank& b);
// Also notes the state of the bank's file on disk, to tell later whether
// another program (another quizedit) has changed it since.  The bytes are
// those `pass` (the load or save just done) kept, where it kept them.
struct QuestionFileResult;
void NoteBankFiled(QuestionBank& b, const QuestionFileResult* pass = nullptr);
// The bank's file is there and is not the one last loaded or saved (or there
// was none then).
bool FileChangedOnDisk(QuestionBank& b);

}  // namespace qz
