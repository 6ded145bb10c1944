/*
 * Loads and saves the settings as a signature followed by unnamed fields, which are known by their
 * order alone. ReadSettings and WriteConfigFile must therefore handle the same fields in the same
 * sequence. Reading takes the file into the caller's buffer and checks it before any setting is
 * changed.
 */
#include "bank/config.h"

#include <algorithm>
#include <cstring>

#include "bank/bank.h"
#include "bank/fields.h"
#include "platform/dosfs.h"

namespace qz {

namespace {

constexpr std::string_view kConfigSignature = "Quizlantern Config File.";

// Screen colour positions (1-based) of groups 3 to 7, in file order.
struct ColourGroup {
  int first, last;
};
// The five ranges cover positions 1 to 27 once each. Reader and writer both follow this table, so
// reordering it would give colours from existing files to other positions.
constexpr ColourGroup kScreenGroups[] = {{17, 22}, {23, 27}, {5, 12}, {1, 4}, {13, 16}};

std::string_view Flag(bool b) { return b ? "T" : "F"; }

// Out-of-range values stop at the 16-bit limits: 40000 gives 32767.
int Number(FieldReader& r) {
  Text<78> f;
  ReadField(r, f.ref());
  long v = ParseNumber(f);
  if (v > 32767) v = 32767;
  if (v < -32768) v = -32768;
  return static_cast<int>(v);
}

// Anything other than T counts as false, an empty field included.
bool FlagField(FieldReader& r) {
  Text<78> f;
  ReadField(r, f.ref());
  return f == "T";
}

// Keeps the low eight bits instead of limiting the value: 263 gives 7.
std::uint8_t ColourByte(FieldReader& r) {
  Text<78> f;
  ReadField(r, f.ref());
  return static_cast<std::uint8_t>(ParseNumber(f) & 0xFF);
}

// Seconds and hints are counts: never below 0.
int Count(FieldReader& r) {
  int v = Number(r);
  return v < 0 ? 0 : v;
}

void ReadSettings(FieldReader& r, const ConfigParts& c) {
  TestOptions& o = c.options;
  o.timeLimit = Count(r);
  o.randomizeQuestions = FlagField(r);
  o.randomizeChoices = FlagField(r);
  o.hintsAllowed = Count(r);
  o.informRightWrong = FlagField(r);
  o.informCorrectAnswer = FlagField(r);
  for (auto& b : c.testColours) b = ColourByte(r);
  for (const auto& g : kScreenGroups)
    for (int p = g.first; p <= g.last; ++p) c.screenColours[p - 1] = ColourByte(r);
  ReadField(r, c.setup.dataDirectory.ref());
  // A page must hold its header.
  c.setup.formLength = std::clamp(Number(r), kMinFormLength, kMaxFormLength);
  c.setup.sound = FlagField(r);
  c.setup.printerPort = Number(r);
}

void PutNumber(FieldWriter& w, long n, bool last = false) { PutField(w, NumText(n), last); }

}  // namespace

// The defaults are the member initialisers of SetupSettings, so a member added there is reset here
// too.
void ApplySetupDefaults(SetupSettings& s) { s = SetupSettings{}; }

ConfigFileResult ReadConfigFile(const ConfigParts& parts, std::string_view path, std::uint8_t* buffer) {
  ConfigFileResult result;
  DosFile f;
  FieldReader r;
  StartReader(r, &f, buffer);
  if (!OpenRead(f, path)) {
    result = {ConfigStatus::NotOpened, f.error};
  } else {
    Refill(r);
    r.lastBlock = true;  // the whole file fits in one block
    // A file of exactly 32768 bytes is refused too, since a full block cannot show whether more
    // follows. The length is tested before memcmp so that the comparison stays within the bytes
    // read.
    if (r.ioError)
      result = {ConfigStatus::IoError, r.fileError};
    else if (r.got >= kFileBufferSize)
      result.status = ConfigStatus::TooLarge;
    else if (r.got < static_cast<long>(kConfigSignature.size()) ||
             std::memcmp(r.buf, kConfigSignature.data(), kConfigSignature.size()) != 0)
      result.status = ConfigStatus::NotConfigFile;
  }
  if (result.ok()) {
    SetPosition(r, 26);
    ReadSettings(r, parts);
  }
  CloseFile(f);
  return result;
}

// A failure does not stop the sequence of fields; the error is looked at once, after FinishFile,
// and the result of StartFile only decides which status is reported.
ConfigFileResult WriteConfigFile(const ConfigParts& parts, std::string_view path, std::uint8_t* buffer) {
  DosFile f;
  FieldWriter w;
  bool created = StartFile(w, f, path, kConfigSignature, buffer);
  const TestOptions& o = parts.options;
  PutNumber(w, o.timeLimit);
  PutField(w, Flag(o.randomizeQuestions));
  PutField(w, Flag(o.randomizeChoices));
  PutNumber(w, o.hintsAllowed);
  PutField(w, Flag(o.informRightWrong));
  // The true argument marks the final field of a group: the options, the test colours, each screen
  // range and the setup.
  PutField(w, Flag(o.informCorrectAnswer), true);
  for (int i = 0; i < 10; ++i) PutNumber(w, parts.testColours[i], i == 9);
  for (const auto& g : kScreenGroups)
    for (int p = g.first; p <= g.last; ++p) PutNumber(w, parts.screenColours[p - 1], p == g.last);
  const SetupSettings& s = parts.setup;
  PutField(w, s.dataDirectory);
  PutNumber(w, s.formLength);
  PutField(w, Flag(s.sound));
  PutNumber(w, s.printerPort, true);
  FinishFile(w, f);
  ConfigFileResult result;
  if (w.error) result = {created ? ConfigStatus::IoError : ConfigStatus::NotOpened, w.fileError};
  return result;
}

}  // namespace qz
