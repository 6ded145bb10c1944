#include "shell/startfile.h"

#include "bank/bank.h"
#include "platform/dosfs.h"
#include "shell/filecmds.h"
#include "toolkit/draw.h"
#include "toolkit/widgets.h"

namespace qz {

namespace {

// `file` with ".QZL" added when its name has no extension.
Text<kPathMax> WithQuestionExtension(std::string_view file) {
  Text<kPathMax> path{file};
  if (SplitPath(file).ext.empty()) path.append(".QZL");
  return path;
}

}  // namespace

Text<kPathMax> StartFilePath(std::string_view directory, std::string_view file) {
  while (file.starts_with("./")) file.remove_prefix(2);
  return WithQuestionExtension(file.starts_with("/") ? Text<kPathMax>{file} : JoinPath(directory, file));
}

std::string StartFileFault(std::string_view file) {
  if (file.empty()) return {};  // no file named
  PathParts p = SplitPath(file);
  bool folder = p.name.empty() || p.name.view() == "." || p.name.view() == "..";
  if (!folder) {
    Text<kPathMax> named = WithQuestionExtension(file);
    folder = IsFolder(named) || (IsFolder(file) && !FileExists(named));
  }
  if (!folder) return {};
  return "'" + std::string(file) + "' names a folder, not a question file";
}

void LoadStartFile(ProgramState& s, std::string_view path, bool newWhenMissing) {
  // A link that names no file yet starts the bank too: a save makes the file.
  if (newWhenMissing && !StampOf(path).known) {
    s.bank.fileName = path;
    s.bank.unnamed = SameNoCase(SplitPath(path).name, "NONAME");
    // No file yet: one that appears before a save is another program's.
    NoteFiledBank(s);
    s.showFileName();
    return;
  }
  bool loaded;
  {
    SavedScreen screen(s.ui.toolkit, 1, ProgramSlotEnd(s.program));
    loaded = LoadQuestions(s, path, false);  // nothing is lost yet
  }
  ShowLoadOutcome(s, loaded);
}

}  // namespace qz
