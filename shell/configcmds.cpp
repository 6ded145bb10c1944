#include "shell/configcmds.h"

#include "bank/bank.h"
#include "bank/config.h"
#include "platform/dosfs.h"
#include "shell/filecmds.h"
#include "toolkit/draw.h"
#include "ui/boxes.h"
#include "ui/colours.h"

namespace qz {

namespace {

ConfigParts ProgramParts(ProgramState& s) { return {s.bank.options, s.ui.colours.screen, s.ui.colours.test, s.setup}; }

}  // namespace

Text<kPathMax> ConfigPath(const Directories& d) { return JoinPath(d.startup, kConfigName); }

void ReadConfig(ProgramState& s) {
  SavedScreen screen(s.ui.toolkit, 1, SlotEnd::kReleased);
  Text<255> name;
  if (!FindNoCase(kConfigName, name)) {
    ErrorBox(s.ui, 20, 18, "Config file not found.");
  } else {
    ConfigFileResult r = ReadConfigFile(ProgramParts(s), name, s.bank.fileBuffer);
    if (r.status == ConfigStatus::TooLarge)
      ErrorBox(s.ui, 8, 12, "Corrupt file.");
    else if (r.status == ConfigStatus::NotConfigFile)
      ErrorBox(s.ui, 8, 12, "Incorrect Config File.");
    else
      FileErrorBox(s.ui, r.fileError);
  }
}

void WriteConfig(ProgramState& s, std::string_view path) {
  SavedScreen screen(s.ui.toolkit, 1, SlotEnd::kKept);
  ShowSavingLine(s.ui.colours, " Saving Configuration...... (", path);
  CursorOff();
  FileErrorBox(s.ui, WriteConfigFile(ProgramParts(s), path, s.bank.fileBuffer).fileError);
  CursorOn();
}

}  // namespace qz
