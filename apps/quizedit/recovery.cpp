#include "apps/quizedit/recovery.h"

#include "bank/bank.h"
#include "bank/qfile.h"
#include "editor/editor.h"
#include "platform/dosfs.h"
#include "platform/machine.h"
#include "testrun/testrun.h"
#include "toolkit/form.h"
#include "toolkit/widgets.h"
#include "ui/boxes.h"

namespace qz {

namespace {

constexpr int kMaxTries = 1000;

// Under the first free recovery name of `fileName`; false with the file-error
// code of the last try.
bool WriteCopy(std::string_view fileName, Text<kPathMax>& path) {
  for (int n = 0; n < kMaxTries; ++n) {
    path = RecoveryName(fileName, n);
    if (FileExists(path)) continue;
    QuestionFileResult written = WriteQuestionFile(gBank, path, true);
    if (written.ok()) return true;
    SetFileError(written.fileError);
    // Another file took the name meanwhile: the next one.
    if (!FileExists(path)) return false;
  }
  SetFileError(5);
  return false;
}

}  // namespace

Text<kPathMax> RecoveryName(std::string_view fileName, int n) {
  Text<kPathMax> name{fileName};
  name.append(".save");
  if (n > 0) name.append('.').append(NumText(n));
  return name;
}

namespace {

// The field being typed in taken over, the current question's choices stored.
// A command of the editor (F9, F2) stored the question before it began and
// may have another one current meanwhile: then the field is not taken over.
void TakeOverTyping() {
  if (Form_Waits_For_Key()) Take_Over_Field();
  TakeOverHintBeingTyped();
  StoreChoiceLines(gBank);
}

}  // namespace

bool WorkUnsaved() {
  if (TestRunActive()) return true;
  TakeOverTyping();
  return BankDiffersFromFile(gBank);
}

void SaveWithoutScreen() {
  AbandonTestRun();
  TakeOverTyping();
  if (!gBank.unnamed && !FileChangedOnDisk(gBank)) {
    if (QuestionFileResult r = WriteQuestionFile(gBank, gBank.fileName, false, true); r.ok()) {
      NoteBankFiled(gBank, &r);
      return;
    }
  }
  KeepUnsavedWork();
}

void KeepUnsavedWork() {
  // The bank as the editor shows it: a run cut short undone, the typing taken over.
  AbandonTestRun();
  TakeOverTyping();
  if (!BankDiffersFromFile(gBank)) return;

  // Beside the question file; else in the current directory (first for a
  // bank that never had a file), the home folder, the temporary folder.
  Text<255> base = BaseName(gBank.fileName);
  Text<kPathMax> places[5];
  int count = 0;
  if (!gBank.unnamed) places[count++] = gBank.fileName;
  places[count++] = JoinPath(CurrentDirectory(), base);
  if (Text<kPathMax> home = HomeFolder(); !home.empty()) places[count++] = JoinPath(home, base);
  places[count++] = JoinPath(TempFolder(), base);
  Text<kPathMax> path;
  bool ok = false;
  for (int i = 0; i < count && !ok; ++i) {
    bool tried = false;
    for (int j = 0; j < i; ++j) tried = tried || places[j].view() == places[i].view();
    if (tried) continue;
    TakeFileError();
    ok = WriteCopy(places[i], path);
  }
  Text<kPathMax + 64> line;
  if (ok) {
    line = "Unsaved questions kept in ";
    line.append(ShownName(path));
  } else {
    line = "Unsaved questions could not be kept: ";
    line.append(FileErrorText(TakeFileError()));
  }
  M().consoleLine(line);
}

}  // namespace qz
