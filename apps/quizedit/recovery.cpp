#include "apps/quizedit/recovery.h"
#include "apps/quizedit/shell.h"

#include "bank/bank.h"
#include "bank/qfile.h"
#include "editor/editor.h"
#include "platform/dosfs.h"
#include "platform/machine.h"
#include "shell/filecmds.h"
#include "shell/startfile.h"
#include "toolkit/draw.h"
#include "testrun/testrun.h"
#include "toolkit/form.h"
#include "toolkit/widgets.h"
#include "ui/boxes.h"

namespace qz {

namespace {

constexpr int kMaxTries = 1000;

// Under the first free recovery name of `fileName`; false with the file-error
// code of the last try in `error`.
bool WriteCopy(QuestionBank& bank, std::string_view fileName, Text<kPathMax>& path, FileError& error) {
  for (int n = 0; n < kMaxTries; ++n) {
    path = RecoveryName(fileName, n);
    if (FileExists(path)) continue;
    QuestionFileResult written = WriteQuestionFile(bank, path, true);
    if (written.ok()) return true;
    error = written.fileError;
    // Another file took the name meanwhile: the next one.
    if (!FileExists(path)) return false;
  }
  error = 5;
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
void TakeOverTyping(EditState& s) {
  if (Form_Waits_For_Key(s.ui.toolkit)) Take_Over_Field(s.ui.toolkit);
  TakeOverHintBeingTyped(s.ui.toolkit, s.editor);
  StoreChoiceLines(s.bank);
}

}  // namespace

bool WorkUnsaved(EditState& s) {
  if (TestRunActive(s.test)) return true;
  TakeOverTyping(s);
  return BankDiffersFromFile(s.bank);
}

void SaveWithoutScreen(EditState& s) {
  AbandonTestRun(s.bank, s.test);
  TakeOverTyping(s);
  if (!s.bank.unnamed && !FileChangedOnDisk(s.bank)) {
    if (QuestionFileResult r = WriteQuestionFile(s.bank, s.bank.fileName, false, true); r.ok()) {
      NoteBankFiled(s.bank, &r);
      return;
    }
  }
  KeepUnsavedWork(s);
}

void KeepUnsavedWork(EditState& s) {
  // The bank as the editor shows it: a run cut short undone, the typing taken over.
  AbandonTestRun(s.bank, s.test);
  TakeOverTyping(s);
  if (!BankDiffersFromFile(s.bank)) return;

  // Beside the question file; else in the current directory (first for a
  // bank that never had a file), the home folder, the temporary folder.
  Text<255> base = BaseName(s.bank.fileName);
  Text<kPathMax> places[5];
  int count = 0;
  if (!s.bank.unnamed) places[count++] = s.bank.fileName;
  places[count++] = JoinPath(CurrentDirectory(), base);
  if (Text<kPathMax> home = HomeFolder(); !home.empty()) places[count++] = JoinPath(home, base);
  places[count++] = JoinPath(TempFolder(), base);
  Text<kPathMax> path;
  bool ok = false;
  FileError code;
  for (int i = 0; i < count && !ok; ++i) {
    bool tried = false;
    for (int j = 0; j < i; ++j) tried = tried || places[j].view() == places[i].view();
    if (tried) continue;
    ok = WriteCopy(s.bank, places[i], path, code);
  }
  Text<kPathMax + 64> line;
  if (ok) {
    line = "Unsaved questions kept in ";
    line.append(ShownName(path));
  } else {
    line = "Unsaved questions could not be kept: ";
    line.append(FileErrorBoxText(code));
  }
  M().consoleLine(line);
}

namespace {

bool ChangedLater(const FileStamp& a, const FileStamp& b) { return a.sec != b.sec ? a.sec > b.sec : a.nsec > b.nsec; }

// The copy read into the bank, which keeps the start file's name and what
// was noted of that file, so that it counts as unsaved work on it.
bool ReadCopyAsUnsavedWork(EditState& s, std::string_view path, std::string_view copy) {
  QuestionFileReader reader;
  QuestionFileResult r = OpenQuestionFile(reader, s.bank, copy);
  if (r.status == FileStatus::NotQuestionFile)
    ErrorBox(s.ui, 8, 12, "Incorrect File.");
  else
    FileErrorBox(s.ui, r.fileError);
  if (!r.ok()) return false;
  r = ReadQuestions(reader, s.bank);
  FileErrorBox(s.ui, r.fileError);
  if (!r.ok()) return false;
  s.bank.fileName = path;
  s.bank.unnamed = false;
  return true;
}

}  // namespace

bool NewerRecoveryCopy(std::string_view path, Text<kPathMax>& copy) {
  FileStamp file = StampOf(path), newest;
  for (int n = 0; n < kMaxTries; ++n) {
    Text<kPathMax> name = RecoveryName(path, n);
    FileStamp stamp = StampOf(name);
    if (!stamp.known) {
      if (n == 0) continue;  // ".save" taken away, later ones kept
      break;
    }
    if ((!file.known || ChangedLater(stamp, file)) && (!newest.known || ChangedLater(stamp, newest))) {
      newest = stamp;
      copy = name;
    }
  }
  return newest.known;
}

void LoadStartFileOrCopy(EditState& s, std::string_view path) {
  Text<kPathMax> copy;
  bool load = false;
  if (NewerRecoveryCopy(path, copy)) {
    SavedScreen screen(s.ui.toolkit, 1, ProgramSlotEnd(s.program));
    load = QuestionBox(s.ui, 20, 10, "Recovery copy found, load it");
  }
  LoadStartFile(s, path, true);
  if (!load) return;
  bool read;
  {
    SavedScreen screen(s.ui.toolkit, 1, ProgramSlotEnd(s.program));
    read = ReadCopyAsUnsavedWork(s, path, copy);
  }
  // A copy that could not be read whole leaves the start file as it is.
  if (!read) LoadStartFile(s, path, true);
  else ShowLoadOutcome(s, true);
}

}  // namespace qz
