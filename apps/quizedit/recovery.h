// Unsaved work kept when a hang-up or SIGTERM ends quizedit: the bank is
// written in the question file format beside its file, or in the current
// directory for a bank never saved; when neither folder takes it, in the
// home folder, then in the temporary folder.
#pragma once
#include <string_view>

#include "platform/text.h"


namespace qz {

class EditState;

// The n-th name tried for the copy of `fileName`: ".save" added, then
// ".save.1", ".save.2", ...
Text<kPathMax> RecoveryName(std::string_view fileName, int n);

// The ending hook of quizedit.  When the bank differs from what was last
// loaded or saved, writes it under the first recovery name that names no file
// and says where on the terminal's normal screen.
void KeepUnsavedWork(EditState& s);

// The newest recovery copy of `path` (".save", then ".save.1", ... up to the
// first name that is not there) whose contents changed after the file's, or
// the newest at all when the file is not there; false when none is.
bool NewerRecoveryCopy(std::string_view path, Text<kPathMax>& copy);
// The start file, after the question "Recovery copy found, load it" when a
// newer copy is there: Y loads the copy as unsaved work under the start
// file's name (the copy stays until it is deleted), N or Esc the file alone.
void LoadStartFileOrCopy(EditState& s, std::string_view path);

// For Ctrl-Q at the too-small notice, where no box can be shown: whether the
// bank differs from its file (the line being typed taken over; always during
// a test run, whose shuffled bank cannot be compared), and the save after Y,
// which shows nothing: the bank's own file when it has one that nobody
// changed on disk, the recovery copy otherwise.
bool WorkUnsaved(EditState& s);
void SaveWithoutScreen(EditState& s);

}  // namespace qz
