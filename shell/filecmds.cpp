#include "shell/filecmds.h"

#include "bank/bank.h"
#include "bank/qfile.h"
#include "platform/dosfs.h"
#include "toolkit/draw.h"
#include "toolkit/widgets.h"
#include "ui/boxes.h"
#include "ui/colours.h"

namespace qz {

bool EnterDirectory(Ui& ui, Text<kPathMax>& path) {
  path = ExpandHome(path);
  if (!ChangeDirectory(path)) {
    ErrorBox(ui, 21, 11, "Path not found.");
    return false;
  }
  // The folder reached, in full: a relative name would not lead there again.
  path = CurrentDirectory();
  return true;
}

void ShowSavingLine(const ColourScheme& c, std::string_view lead, std::string_view path) {
  Colour bar = c.Bar();
  ClearRow(25, bar.fg, bar.bg);
  Text<120> line{lead};
  line += ShownName(path);
  line += ')';
  WriteAt(1, 25, bar.fg, bar.bg, line);
}

void NoteFiledBank(ProgramState& s, const QuestionFileResult& pass) {
  if (s.program.watchesUnsavedWork) NoteBankFiled(s.bank, &pass);
}

void ShowLoadOutcome(ProgramState& s, bool loaded) {
  s.showCurrentQuestion();
  if (loaded) s.showLoadedCount();
  s.showFileName();
}

bool LoadQuestions(ProgramState& s, std::string_view path, bool mayAsk) {
  QuestionFileReader reader;
  reader.keep = s.program.watchesUnsavedWork;
  QuestionFileResult r = OpenQuestionFile(reader, s.bank, path);
  if (r.status == FileStatus::NotQuestionFile)
    ErrorBox(s.ui, 8, 12, "Incorrect File.");
  else
    FileErrorBox(s.ui, r.fileError);
  if (!r.ok()) return false;
  if (mayAsk && s.program.confirmLoad && !QuestionBox(s.ui, 10, 10, "Are you sure")) return false;

  r = ReadQuestions(reader, s.bank);
  s.blankQuestionArea();
  FileErrorBox(s.ui, r.fileError);
  NoteFiledBank(s, r);
  if (r.endsEarly()) {
    // What the file lacks would be lost unasked by a later save.
    Text<80> notice{"File ends early: "};
    notice.append(NumText(r.read).view()).append(" of ").append(NumText(r.counted).view()).append(" questions read.");
    NoticeBox(s.ui, 10, 12, notice);
    if (s.program.watchesUnsavedWork) s.bank.fileEndsEarly = true;
  }
  return r.ok();
}

FileStatus SaveQuestions(ProgramState& s, std::string_view path, SaveLock* lock) {
  ShowSavingLine(s.ui.colours, " Saving Questions...... (", s.bank.fileName);
  CursorOff();

  QuestionFileResult r = WriteQuestionFile(s.bank, path, false, s.program.watchesUnsavedWork);
  if (lock) Unlock(*lock);
  FileErrorBox(s.ui, r.fileError);
  if (r.ok()) NoteFiledBank(s, r);

  Colour bar = s.ui.colours.Bar();
  ClearRow(25, bar.fg, bar.bg);
  s.showFileName();
  s.afterSave();
  CursorOn();
  return r.status;
}

void LoadCommand(ProgramState& s) {
  bool picked = false, loaded = false;
  {
    SavedScreen screen(s.ui.toolkit, 1, ProgramSlotEnd(s.program));
    Text<kPathMax> mask{"*.QZL"};  // may name a folder
    KeyWord k = PromptText(s.ui.toolkit, 6, 6, 40, "^Enter File Name", mask.ref());
    if (IsBlank(mask)) mask = "*.QZL";
    mask = ExpandHome(mask);
    if (k != key::Esc) {
      Text<kPathMax> chosen;
      picked = PickFile(s.ui.toolkit, mask, chosen.ref());
      if (picked) loaded = LoadQuestions(s, chosen);
    }
  }
  if (picked)
    ShowLoadOutcome(s, loaded);
  else
    s.showFileName();
}

void DirectoryCommand(ProgramState& s) {
  SavedScreen screen(s.ui.toolkit, 1, ProgramSlotEnd(s.program));
  KeyWord k = PromptText(s.ui.toolkit, 6, 6, 40, "^Enter File Name", s.dirs.mask.ref());
  if (IsBlank(s.dirs.mask)) s.dirs.mask = "*.*";
  s.dirs.mask = ExpandHome(s.dirs.mask);
  if (k != key::Esc) {
    Text<kPathMax> unused;
    PickFile(s.ui.toolkit, s.dirs.mask, unused.ref());
  }
}

void ChangeDirCommand(ProgramState& s) {
  SavedScreen screen(s.ui.toolkit, 1, ProgramSlotEnd(s.program));
  KeyWord k = PromptText(s.ui.toolkit, 6, 6, 40, "^New Directory", s.dirs.current.ref());
  if (k != key::Esc && !IsBlank(s.dirs.current)) EnterDirectory(s.ui, s.dirs.current);
}

void NewCommand(ProgramState& s) {
  bool erase;
  {
    // The box lies inside the question area, which a Yes blanks after it.
    SavedScreen screen(s.ui.toolkit, 1, SlotEnd::kKept);
    erase = QuestionBox(s.ui, 15, 5, "Erase all Data.");
  }
  if (!erase) return;
  NewBank(s.bank);  // one empty question, "NONAME.QZL", unnamed
  NoteFiledBank(s);
  s.bank.verified = false;
  s.blankQuestionArea();
  s.showFileName();
}

namespace {

constexpr std::string_view kChangedOnDisk = "File changed on disk, Overwrite";

}  // namespace

void SaveCommand(ProgramState& s) {
  if (s.bank.unnamed) {
    WriteToCommand(s);
    return;
  }
  // Another program (another quizedit) wrote the file since: its work is
  // not replaced unasked.  The lock orders two saves at once, so that the
  // second sees the first; it is not held while the box waits, and after Yes
  // a file changed again meanwhile is asked about again.
  SaveLock lock;
  LockForSave(lock, s.bank.fileName);
  while (FileChangedOnDisk(s.bank)) {
    FileStamp asked = StampOf(s.bank.fileName);
    Unlock(lock);
    {
      SavedScreen screen(s.ui.toolkit, 1, SlotEnd::kKept);
      if (!QuestionBox(s.ui, 20, 7, kChangedOnDisk)) return;
    }
    LockForSave(lock, s.bank.fileName);
    if (StampOf(s.bank.fileName) == asked) break;
  }
  SaveQuestions(s, s.bank.fileName, &lock);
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
void WriteToPrompt(ProgramState& s) {
  SavedScreen screen(s.ui.toolkit, 1, SlotEnd::kKept);
  PathParts parts = SplitPath(s.bank.fileName);
  // Names keep their case, so only ".QZL" itself is left for WritePath to add.
  Text<kPathMax> entry{parts.name};
  if (parts.ext.view() != ".QZL") entry.append(parts.ext);

  s.dirs.current = CurrentDirectory();
  KeyWord k = PromptText(s.ui.toolkit, 6, 6, 60, "^Enter filename", entry.ref());

  Text<kPathMax> path = WritePath(s.dirs.current, entry);
  PathParts p = SplitPath(path);

  // An abandoned Write to leaves the bank's name as it was, so a later Save
  // cannot overwrite a file the user declined to overwrite.
  Text<kPathMax> oldName{s.bank.fileName};
  bool oldUnnamed = s.bank.unnamed;
  s.bank.fileName = path;
  bool refused = k == key::Esc || IsBlank(entry) || FileNameInvalid(s.ui, path);
  if (s.bank.unnamed && !SameNoCase(p.name, "NONAME")) s.bank.unnamed = false;

  // Locked from the look at the file to the rename, as Save is, but not
  // while a box waits.
  SaveLock lock;
  bool asking = !refused;
  bool agreed = false;
  while (asking) {
    LockForSave(lock, path);
    // A link that names no file yet has nothing to overwrite.
    FileStamp seen = StampOf(path);
    if (!seen.known) {
      agreed = true;
      break;
    }
    // The bank's own file, changed on disk since: that is what the question says.
    bool changed = !oldUnnamed && oldName.view() == path.view() && FileChangedOnDisk(s.bank);
    Unlock(lock);
    if (!QuestionBox(s.ui, 20, 7, changed ? kChangedOnDisk : "File exists, Overwrite")) break;
    LockForSave(lock, path);
    agreed = StampOf(path) == seen;
    asking = !agreed;  // changed again while the box waited: asked again
  }
  bool saved = false;
  if (agreed) {
    saved = true;
    if (SaveQuestions(s, path, &lock) == FileStatus::NotOpened) {
      ErrorBox(s.ui, 21, 11, "Path not found.");
    }
  }
  if (!saved) {
    s.bank.fileName = oldName;
    s.bank.unnamed = oldUnnamed;
  }
}

}  // namespace

void WriteToCommand(ProgramState& s) {
  WriteToPrompt(s);
  s.showFileName();
}

}  // namespace qz
