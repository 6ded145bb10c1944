#include "shell/startfile.h"

#include "bank/bank.h"
#include "platform/dosfs.h"
#include "shell/filecmds.h"
#include "toolkit/draw.h"
#include "toolkit/widgets.h"
#include "ui/boxes.h"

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
  return std::string("'").append(file).append("' names a folder, not a question file");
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

Text<80> UnfinishedSaveMessage(std::string_view name) {
  // The box's frame, lead and "  Press RETURN. " take the rest of 80 columns.
  constexpr std::size_t kRoom = 60;
  constexpr std::string_view kLead = "Found an unfinished save: ";
  Text<80> out{kLead};
  Text<255> shown = ShownName(name);
  std::string_view n = shown.view();
  std::size_t room = kRoom - kLead.size();
  if (n.size() <= room) {
    out.append(n);
  } else {
    std::size_t head = (room - 3) / 2, tail = room - 3 - head;
    out.append(n.substr(0, head)).append("...").append(n.substr(n.size() - tail));
  }
  return out;
}

void TellUnfinishedSaves(ProgramState& s, std::string_view folder) {
  constexpr int kMost = 8;
  Text<255> names[kMost];
  int found = CompleteLeftovers(folder, names, kMost);
  if (found == 0) return;
  SavedScreen screen(s.ui.toolkit, 1, ProgramSlotEnd(s.program));
  for (int i = 0; i < found && i < kMost; ++i) NoticeBox(s.ui, 2, 12, UnfinishedSaveMessage(names[i]));
}

}  // namespace qz
