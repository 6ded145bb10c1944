#include "shell/startfile.h"

#include "bank/bank.h"
#include "platform/dosfs.h"
#include "shell/filecmds.h"
#include "toolkit/draw.h"
#include "toolkit/widgets.h"
#include "ui/program.h"

namespace qz {

Text<kPathMax> StartFilePath(std::string_view directory, std::string_view file) {
  while (file.starts_with("./")) file.remove_prefix(2);
  Text<kPathMax> path = file.starts_with("/") ? Text<kPathMax>{file} : JoinPath(directory, file);
  PathParts p = SplitPath(path);
  if (p.ext.empty()) path.append(".QZL");
  return path;
}

void LoadStartFile(std::string_view path, bool newWhenMissing) {
  // A link that names no file yet starts the bank too: a save makes the file.
  if (newWhenMissing && !StampOf(path).known) {
    gBank.fileName = path;
    gBank.unnamed = SameNoCase(SplitPath(path).name, "NONAME");
    // No file yet: one that appears before a save is another program's.
    NoteFiledBank();
    ShowFileName();
    return;
  }
  bool loaded;
  {
    SavedScreen screen(1, ProgramSlotEnd());
    loaded = LoadQuestions(path, false);  // nothing is lost yet
  }
  ShowLoadOutcome(loaded);
}

}  // namespace qz
