// Readable key names for test messages and for the names the screens show.
#pragma once
#include "platform/keys.h"
#include "platform/text.h"

namespace qz {

// "F1", "Alt-X", "Ctrl-PgUp", "'a'", ...
Text<24> KeyName(KeyWord k);

}  // namespace qz
