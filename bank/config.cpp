#include "bank/config.h"

#include <algorithm>
#include <cstring>

#include "bank/bank.h"
#include "bank/filecmds.h"
#include "bank/qfile.h"
#include "platform/dosfs.h"
#include "toolkit/draw.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/program.h"

namespace qz {

SetupSettings gSetup;

namespace {

constexpr std::string_view kConfigSignature = "Quizlantern Config File.";

// Screen colour positions (1-based) of groups 3 to 7, in file order.
struct ColourGroup {
  int first, last;
};
constexpr ColourGroup kScreenGroups[] = {{17, 22}, {23, 27}, {5, 12}, {1, 4}, {13, 16}};

std::string_view Flag(bool b) { return b ? "T" : "F"; }

int Number(FieldReader& r) {
  Text<78> f;
  ReadField(r, f.ref());
  long v = ParseNumber(f);
  if (v > 32767) v = 32767;
  if (v < -32768) v = -32768;
  return static_cast<int>(v);
}

bool FlagField(FieldReader& r) {
  Text<78> f;
  ReadField(r, f.ref());
  return f == "T";
}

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

void ReadSettings(FieldReader& r) {
  TestOptions& o = gBank.options;
  o.timeLimit = Count(r);
  o.randomizeQuestions = FlagField(r);
  o.randomizeChoices = FlagField(r);
  o.hintsAllowed = Count(r);
  o.informRightWrong = FlagField(r);
  o.informCorrectAnswer = FlagField(r);
  for (auto& c : gColours.test) c = ColourByte(r);
  for (const auto& g : kScreenGroups)
    for (int p = g.first; p <= g.last; ++p) gColours.screen[p - 1] = ColourByte(r);
  ReadField(r, gSetup.dataDirectory.ref());
  // A page must hold its header.
  gSetup.formLength = std::clamp(Number(r), kMinFormLength, kMaxFormLength);
  gSetup.sound = FlagField(r);
  gSetup.printerPort = Number(r);
}

void PutNumber(FieldWriter& w, long n, bool last = false) { PutField(w, NumText(n), last); }

}  // namespace

void ApplySetupDefaults() {
  gSetup.dataDirectory.clear();
  gSetup.formLength = 66;
  gSetup.sound = true;
  gSetup.printerPort = 1;
}

Text<kPathMax> ConfigPath() { return JoinPath(gStartupDirectory, kConfigName); }

void ReadConfig() {
  SaveSlot(1);
  Text<255> name;
  if (!FindNoCase(kConfigName, name)) {
    ErrorBox(20, 18, "Config file not found.");
  } else {
    DosFile f;
    FieldReader r;
    StartReader(r, &f, gBank.fileBuffer);
    bool opened = OpenRead(f, name);
    if (FileErrorReport() || !opened) {
      r.ioError = true;
    } else {
      Refill(r);
      FileErrorBox(r.fileError);
      r.lastBlock = true;  // the whole file fits in one block
      if (!r.ioError && r.got >= kFileBufferSize) {
        ErrorBox(8, 12, "Corrupt file.");
        r.ioError = true;
      }
    }
    if (!r.ioError) {
      if (r.got < static_cast<long>(kConfigSignature.size()) ||
          std::memcmp(r.buf, kConfigSignature.data(), kConfigSignature.size()) != 0) {
        ErrorBox(8, 12, "Incorrect Config File.");
      } else {
        SetPosition(r, 26);
        ReadSettings(r);
      }
    }
    CloseFile(f);
  }
  RestoreSlot(1);
  ReleaseSlot(1);
}

void WriteConfig(std::string_view path) {
  SaveSlot(1);
  ShowSavingLine(" Saving Configuration...... (", path);
  CursorOff();

  DosFile f;
  FieldWriter w;
  StartFile(w, f, path, kConfigSignature, gBank.fileBuffer);
  const TestOptions& o = gBank.options;
  PutNumber(w, o.timeLimit);
  PutField(w, Flag(o.randomizeQuestions));
  PutField(w, Flag(o.randomizeChoices));
  PutNumber(w, o.hintsAllowed);
  PutField(w, Flag(o.informRightWrong));
  PutField(w, Flag(o.informCorrectAnswer), true);
  for (int i = 0; i < 10; ++i) PutNumber(w, gColours.test[i], i == 9);
  for (const auto& g : kScreenGroups)
    for (int p = g.first; p <= g.last; ++p) PutNumber(w, gColours.screen[p - 1], p == g.last);
  PutField(w, gSetup.dataDirectory);
  PutNumber(w, gSetup.formLength);
  PutField(w, Flag(gSetup.sound));
  PutNumber(w, gSetup.printerPort, true);
  FinishFile(w, f);
  FileErrorBox(w.fileError);

  CursorOn();
  RestoreSlot(1);
}

}  // namespace qz
