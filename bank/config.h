// The configuration file "QUIZLANT.CFG" and the settings it keeps.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "bank/bank.h"
#include "platform/file_error.h"
#include "platform/text.h"

namespace qz {

inline constexpr std::string_view kConfigName = "QUIZLANT.CFG";

// Lines of a printed page: the range the prompt allows and a read file keeps.
inline constexpr int kMinFormLength = 10;
inline constexpr int kMaxFormLength = 120;

struct SetupSettings {
  Text<kPathMax> dataDirectory;
  int formLength = 66;
  bool sound = true;
  int printerPort = 1;
};

// Built-in defaults of the setup (the colours are set apart, by ApplyColourDefaults).
void ApplySetupDefaults(SetupSettings& s);

// Where the program keeps what the file holds: the test options (all but the
// report header), the colour bytes by position (screen 1-27, test 1-10) and
// the setup.
struct ConfigParts {
  TestOptions& options;
  std::span<std::uint8_t, 27> screenColours;
  std::span<std::uint8_t, 10> testColours;
  SetupSettings& setup;
};

enum class ConfigStatus {
  Ok,
  NotOpened,      // could not be opened (read) or created (write)
  IoError,        // a read or write failed
  TooLarge,       // more than the one block a configuration file fills
  NotConfigFile,  // no signature
};
struct ConfigFileResult {
  ConfigStatus status = ConfigStatus::Ok;
  FileError fileError;  // of the failure
  bool ok() const { return status == ConfigStatus::Ok; }
};

// Reads the file at `path` into `parts` through `buffer` (the bank's file
// buffer); nothing of `parts` changes unless the result is Ok.  Shows nothing.
ConfigFileResult ReadConfigFile(const ConfigParts& parts, std::string_view path, std::uint8_t* buffer);
// Writes the file at `path`, replacing it atomically.  Shows nothing.
ConfigFileResult WriteConfigFile(const ConfigParts& parts, std::string_view path, std::uint8_t* buffer);

}  // namespace qz
