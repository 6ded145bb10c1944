/*
 * Finds, reads and writes the configuration file and shows the outcome in boxes. Reading tries the
 * current directory first and then the folders in the program state, whose list the search
 * functions here can build from the environment. Reading and writing go through the same set of
 * program parts and share the bank's file buffer.
 */
#include "shell/configcmds.h"

#include <algorithm>

#include "bank/bank.h"
#include "bank/config.h"
#include "platform/dosfs.h"
#include "platform/host.h"
#include "shell/filecmds.h"
#include "toolkit/draw.h"
#include "ui/boxes.h"
#include "ui/colours.h"

namespace qz {

namespace {

ConfigParts ProgramParts(ProgramState& s) { return {s.bank.options, s.ui.colours.screen, s.ui.colours.test, s.setup}; }

#ifndef QZ_SYSTEM_CONFIG_DIRS
#define QZ_SYSTEM_CONFIG_DIRS "/etc/quizlantern"
#endif

// Trailing slashes go before the comparison, so "/etc/x/" and "/etc/x" count as one folder; a lone
// "/" is kept.
void AddFolder(std::vector<std::string>& folders, std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty() || std::find(folders.begin(), folders.end(), folder) != folders.end()) return;
  folders.push_back(std::move(folder));
}

// The first folder's file that is there; false when none is.  A file that is
// there but cannot be read counts as found, so its error is shown.
bool ReadFromFolders(ProgramState& s, ConfigFileResult& r) {
  for (const std::string& folder : s.dirs.configFolders) {
    Text<kPathMax> path = JoinPath(folder, kConfigName);
    r = ReadConfigFile(ProgramParts(s), path, s.bank.fileBuffer);
    // Only file errors 2 and 3 send the search on to the next folder. Any other outcome ends it,
    // even a file refused for its contents.
    if (r.status == ConfigStatus::NotOpened && (r.fileError == 2 || r.fileError == 3)) continue;
    return true;
  }
  return false;
}

}  // namespace

Text<kPathMax> ConfigPath(const Directories& d) { return JoinPath(d.startup, kConfigName); }

void ReadConfig(ProgramState& s) {
  SavedScreen screen(s.ui.toolkit, 1, SlotEnd::kReleased);
  Text<255> name;
  ConfigFileResult r;
  bool found = FindNoCase(kConfigName, name);
  if (found) r = ReadConfigFile(ProgramParts(s), name, s.bank.fileBuffer);
  else found = ReadFromFolders(s, r);
  if (!found) {
    ErrorBox(s.ui, 20, 18, "Config file not found.");
  } else {
    // The last branch also takes a successful read, so FileErrorBox is called with whatever file
    // error the read left.
    if (r.status == ConfigStatus::TooLarge)
      ErrorBox(s.ui, 8, 12, "Corrupt file.");
    else if (r.status == ConfigStatus::NotConfigFile)
      ErrorBox(s.ui, 8, 12, "Incorrect Config File.");
    else
      FileErrorBox(s.ui, r.fileError);
  }
}

std::vector<std::string> ConfigSearchFolders(const char* xdgConfigHome, const char* home, std::string_view systemFolders) {
  std::vector<std::string> folders;
  // A relative XDG_CONFIG_HOME falls through to HOME, just like an unset one.
  if (xdgConfigHome && xdgConfigHome[0] == '/') AddFolder(folders, std::string(xdgConfigHome) + "/quizlantern");
  else if (home && home[0] != '\0') AddFolder(folders, std::string(home) + "/.config/quizlantern");
  while (!systemFolders.empty()) {
    std::size_t colon = systemFolders.find(':');
    AddFolder(folders, std::string(systemFolders.substr(0, colon)));
    // Without a further colon the rest was the last folder, and emptying the view ends the loop.
    // "/a:/b/:/a" gives "/a" and "/b".
    systemFolders = colon == std::string_view::npos ? std::string_view{} : systemFolders.substr(colon + 1);
  }
  return folders;
}

std::vector<std::string> ConfigSearchFolders() {
  std::optional<std::string> xdg = Environment("XDG_CONFIG_HOME"), home = Environment("HOME");
  // The pointers lead into the two local optionals, which outlive the call.
  return ConfigSearchFolders(xdg ? xdg->c_str() : nullptr, home ? home->c_str() : nullptr, QZ_SYSTEM_CONFIG_DIRS);
}

void WriteConfig(ProgramState& s, std::string_view path) {
  SavedScreen screen(s.ui.toolkit, 1, SlotEnd::kKept);
  ShowSavingLine(s.ui.colours, " Saving Configuration...... (", path);
  CursorOff();
  FileErrorBox(s.ui, WriteConfigFile(ProgramParts(s), path, s.bank.fileBuffer).fileError);
  CursorOn();
}

}  // namespace qz
