/*
 * Loads and saves the configuration through the same ConfigParts, built from the bank's options,
 * both colour sets and the setup, so a part added there reaches both directions. Both commands
 * report through boxes over a saved screen and work through the bank's file buffer.
 */
#include "shell/configcmds.h"

#include "bank/bank.h"
#include "bank/config.h"
#include "platform/dosfs.h"
#include "shell/filecmds.h"
#include "toolkit/draw.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/program.h"

namespace qz {

namespace {

ConfigParts ProgramParts() { return {gBank.options, gColours.screen, gColours.test, gSetup}; }

}  // namespace

Text<kPathMax> ConfigPath() { return JoinPath(gStartupDirectory, kConfigName); }

void ReadConfig() {
  SavedScreen screen(1, SlotEnd::kReleased);
  Text<255> name;
  if (!FindNoCase(kConfigName, name)) {
    ErrorBox(20, 18, "Config file not found.");
  } else {
    ConfigFileResult r = ReadConfigFile(ProgramParts(), name, gBank.fileBuffer);
    // Any status besides these two, success included, ends in FileErrorBox.
    if (r.status == ConfigStatus::TooLarge)
      ErrorBox(8, 12, "Corrupt file.");
    else if (r.status == ConfigStatus::NotConfigFile)
      ErrorBox(8, 12, "Incorrect Config File.");
    else
      FileErrorBox(r.fileError);
  }
}

void WriteConfig(std::string_view path) {
  SavedScreen screen(1, SlotEnd::kKept);
  ShowSavingLine(" Saving Configuration...... (", path);
  CursorOff();
  FileErrorBox(WriteConfigFile(ProgramParts(), path, gBank.fileBuffer).fileError);
  CursorOn();
}

}  // namespace qz
