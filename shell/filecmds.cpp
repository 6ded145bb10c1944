#include "shell/filecmds.h"

#include "bank/bank.h"
#include "bank/qfile.h"
#include "platform/dosfs.h"
#include "toolkit/draw.h"
#include "toolkit/widgets.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/program.h"

namespace qz {

constinit Text<kPathMax> gDirectoryMask{"*.*"};

bool EnterDirectory(Text<kPathMax>& path) {
  path = ExpandHome(path);
  if (!ChangeDirectory(path)) {
    TakeFileError();
    ErrorBox(21, 11, "Path not found.");
    return false;
  }
  // The folder reached, in full: a relative name would not lead there again.
  path = CurrentDirectory();
  TakeFileError();
  return true;
}

void ShowFileName() {
  if (gProgram.showFileName) gProgram.showFileName();
}

void ShowSavingLine(std::string_view lead, std::string_view path) {
  Colour bar = gColours.Bar();
  ClearRow(25, bar.fg, bar.bg);
  Text<120> line{lead};
  line += ShownName(path);
  line += ')';
  WriteAt(1, 25, bar.fg, bar.bg, line);
}

void NoteFiledBank(const QuestionFileResult& pass) {
  if (gProgram.watchesUnsavedWork) NoteBankFiled(gBank, &pass);
}

void ShowLoadOutcome(bool loaded) {
  if (gProgram.showCurrentQuestion) gProgram.showCurrentQuestion();
  if (loaded && gProgram.showLoadedCount) gProgram.showLoadedCount();
  ShowFileName();
}

bool LoadQuestions(std::string_view path, bool mayAsk) {
  QuestionFileReader reader;
  reader.digest = gProgram.watchesUnsavedWork;
  QuestionFileResult r = OpenQuestionFile(reader, gBank, path);
  if (r.status == FileStatus::NotQuestionFile)
    ErrorBox(8, 12, "Incorrect File.");
  else
    FileErrorBox(r.fileError);
  if (!r.ok()) return false;
  if (mayAsk && gProgram.confirmLoad && !QuestionBox(10, 10, "Are you sure")) return false;

  r = ReadQuestions(reader, gBank);
  if (gProgram.blankQuestionArea) gProgram.blankQuestionArea();
  FileErrorBox(r.fileError);
  NoteFiledBank(r);
  return r.ok();
}

FileStatus SaveQuestions(std::string_view path) {
  ShowSavingLine(" Saving Questions...... (", gBank.fileName);
  CursorOff();

  QuestionFileResult r = WriteQuestionFile(gBank, path, false, gProgram.watchesUnsavedWork);
  FileErrorBox(r.fileError);
  if (r.ok()) NoteFiledBank(r);

  Colour bar = gColours.Bar();
  ClearRow(25, bar.fg, bar.bg);
  ShowFileName();
  if (gProgram.afterSave) gProgram.afterSave();
  CursorOn();
  return r.status;
}

void LoadCommand() {
  bool picked = false, loaded = false;
  {
    SavedScreen screen(1, ProgramSlotEnd());
    Text<kPathMax> mask{"*.QZL"};  // may name a folder
    KeyWord k = PromptText(6, 6, 40, "^Enter File Name", mask.ref());
    if (IsBlank(mask)) mask = "*.QZL";
    mask = ExpandHome(mask);
    if (k != key::Esc) {
      Text<kPathMax> chosen;
      picked = PickFile(mask, chosen.ref());
      if (picked) loaded = LoadQuestions(chosen);
    }
  }
  if (picked)
    ShowLoadOutcome(loaded);
  else
    ShowFileName();
}

void DirectoryCommand() {
  SavedScreen screen(1, ProgramSlotEnd());
  KeyWord k = PromptText(6, 6, 40, "^Enter File Name", gDirectoryMask.ref());
  if (IsBlank(gDirectoryMask)) gDirectoryMask = "*.*";
  gDirectoryMask = ExpandHome(gDirectoryMask);
  if (k != key::Esc) {
    Text<kPathMax> unused;
    PickFile(gDirectoryMask, unused.ref());
  }
}

void ChangeDirCommand() {
  SavedScreen screen(1, ProgramSlotEnd());
  KeyWord k = PromptText(6, 6, 40, "^New Directory", gCurrentDirectory.ref());
  if (k != key::Esc && !IsBlank(gCurrentDirectory)) EnterDirectory(gCurrentDirectory);
}

void NewCommand() {
  bool erase;
  {
    // The box lies inside the question area, which a Yes blanks after it.
    SavedScreen screen(1, SlotEnd::kKept);
    erase = QuestionBox(15, 5, "Erase all Data.");
  }
  if (!erase) return;
  NewBank(gBank);  // one empty question, "NONAME.QZL", unnamed
  NoteFiledBank();
  gBank.verified = false;
  if (gProgram.blankQuestionArea) gProgram.blankQuestionArea();
  ShowFileName();
}

namespace {

constexpr std::string_view kChangedOnDisk = "File changed on disk, Overwrite";

}  // namespace

void SaveCommand() {
  if (gBank.unnamed) {
    WriteToCommand();
    return;
  }
  // Another program (another quizedit) wrote the file since: its work is
  // not replaced unasked.
  if (FileChangedOnDisk(gBank)) {
    SavedScreen screen(1, SlotEnd::kKept);
    if (!QuestionBox(20, 7, kChangedOnDisk)) return;
  }
  SaveQuestions(gBank.fileName);
}

Text<kPathMax> WritePath(std::string_view directory, std::string_view entry) {
  // The entry is taken inside the directory, or inside the home folder when
  // it begins with "~/".
  Text<kPathMax> path = entry.starts_with("~/") ? ExpandHome(entry) : Text<kPathMax>();
  if (path.empty() || path.view() == entry) {
    while (!entry.empty() && entry.front() == '/') entry.remove_prefix(1);
    path = JoinPath(directory, entry);
  }
  PathParts p = SplitPath(path);
  if (p.ext.empty()) p.ext = ".QZL";
  path = p.dir;
  path.append(p.name).append(p.ext);
  return path;
}

namespace {

// The prompt and the save of Write to, over the screen kept in slot 1.
void WriteToPrompt() {
  SavedScreen screen(1, SlotEnd::kKept);
  PathParts parts = SplitPath(gBank.fileName);
  // Names keep their case, so only ".QZL" itself is left for WritePath to add.
  Text<kPathMax> entry{parts.name};
  if (parts.ext.view() != ".QZL") entry.append(parts.ext);

  gCurrentDirectory = CurrentDirectory();
  KeyWord k = PromptText(6, 6, 60, "^Enter filename", entry.ref());

  Text<kPathMax> path = WritePath(gCurrentDirectory, entry);
  PathParts p = SplitPath(path);

  // An abandoned Write to leaves the bank's name as it was, so a later Save
  // cannot overwrite a file the user declined to overwrite.
  Text<kPathMax> oldName{gBank.fileName};
  bool oldUnnamed = gBank.unnamed;
  gBank.fileName = path;
  bool refused = k == key::Esc || IsBlank(entry) || FileNameInvalid(path);
  if (gBank.unnamed && !SameNoCase(p.name, "NONAME")) gBank.unnamed = false;

  // The bank's own file, changed on disk since: that is what the question says.
  bool changed = !oldUnnamed && oldName.view() == path.view() && FileChangedOnDisk(gBank);
  bool saved = false;
  // A link that names no file yet has nothing to overwrite.
  bool exists = StampOf(path).known;
  if (!refused && (!exists || QuestionBox(20, 7, changed ? kChangedOnDisk : "File exists, Overwrite"))) {
    saved = true;
    if (SaveQuestions(path) == FileStatus::NotOpened) {
      TakeFileError();
      ErrorBox(21, 11, "Path not found.");
    }
  }
  if (!saved) {
    gBank.fileName = oldName;
    gBank.unnamed = oldUnnamed;
  }
}

}  // namespace

void WriteToCommand() {
  WriteToPrompt();
  ShowFileName();
}

}  // namespace qz
