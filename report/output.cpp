#include "report/output.h"

#include <algorithm>
#include <cstring>

#include "bank/config.h"
#include "platform/cp437.h"
#include "platform/dosfs.h"
#include "platform/machine.h"
#include "toolkit/draw.h"
#include "toolkit/keyboard.h"
#include "toolkit/widgets.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/ui.h"

namespace qz {


namespace {

constexpr std::string_view kPauseText =
    "                    Press any key to continue, ESC to Abort                     ";
// Lines on the screen before the pause: the rows above the pause text, one
// fewer when the terminal folds row 24 away.
int ScreenLines() { return M().shownRows() - 1; }
// A failed printer job reports as a general failure.
constexpr int kPrinterFailure = 162;
// Bytes one line can take: three for each PC character, and the line end.
constexpr std::size_t kLineBytes = 255 * 3 + 2;

void Fail(PrintTarget& p, FileError code) {
  p.error = code;
  p.failed = true;
  p.abort = true;
  p.pending = 0;
}

void Flush(PrintTarget& p) {
  if (p.failed || p.pending == 0) return;
  bool ok = p.destination == Destination::File
                ? WriteBlock(p.file, reinterpret_cast<const std::uint8_t*>(p.buffer), static_cast<long>(p.pending))
                : M().printerWrite(p.buffer, p.pending);
  if (!ok) Fail(p, p.destination == Destination::File ? p.file.error : kPrinterFailure);
  p.pending = 0;
}

void Bytes(PrintTarget& p, std::string_view b) {
  if (p.failed) return;
  if (p.pending + b.size() > sizeof p.buffer) Flush(p);
  std::copy(b.begin(), b.end(), p.buffer + p.pending);
  p.pending += b.size();
}

void PutOnScreen(const PrintTarget& p, std::string_view line) {
  int row = p.lineCount + 1;
  WriteAt(1, row, 7, 0, line.substr(0, kCols));
  GotoXY(1, row < kRows ? row + 1 : kRows);
}

// Copies the line eight bytes at a time and tells whether every byte was
// printable ASCII (0x20 to 0x7E), which stands for itself in UTF-8.  A word
// has a byte under 0x20 when (w - 0x20..) & ~w has a high bit, one over 0x7E
// when (w + 0x01..) | w has.
bool CopyPlain(std::string_view s, char* out) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
  std::uint64_t bad = 0;
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    bad |= ((w - kOnes * 0x20) & ~w) | ((w + kOnes) | w);
    std::memcpy(out + i, &w, 8);
  }
  for (; i < s.size(); ++i) {
    auto b = static_cast<std::uint8_t>(s[i]);
    if (static_cast<std::uint8_t>(b - 0x20) > 0x5E) bad |= kHigh;
    out[i] = s[i];
  }
  return (bad & kHigh) == 0;
}

// The line as UTF-8 with the line end; PC control characters become their glyphs.
void PutOnPage(PrintTarget& p, std::string_view line) {
  if (p.failed) return;
  if (p.pending + kLineBytes > sizeof p.buffer) Flush(p);
  char* out = p.buffer + p.pending;
  line = line.substr(0, 255);
  if (CopyPlain(line, out)) {
    out += line.size();
  } else {
    for (char c : line) {
      // The room for three bytes is there; the glyph may take fewer.
      const Utf8Glyph& g = Cp437Glyph(static_cast<std::uint8_t>(c));
      out[0] = g.bytes[0];
      out[1] = g.bytes[1];
      out[2] = g.bytes[2];
      out += g.len;
    }
  }
  *out++ = '\r';
  *out++ = '\n';
  p.pending = static_cast<std::size_t>(out - p.buffer);
}

// Esc stops the report after this line; any other key is dropped.
void PollEsc(PrintTarget& p) {
  if (KeyWord k = PollKey(); k == key::Esc) p.abort = true;
}

// One line without the page checks, so the page header can never start
// another page.
void PutLine(PrintTarget& p, std::string_view line) {
  PollEsc(p);
  if (ToScreen(p)) PutOnScreen(p, line);
  else PutOnPage(p, line);
  ++p.lineCount;
}

void PageHeader(PrintTarget& p) {
  PutLine(p, PageHeaderLine(p.reportDate, p.header, p.pageNumber));
  PutLine(p, " ");
}

void FormFeed(PrintTarget& p) {
  if (ToScreen(p)) return;
  Bytes(p, p.formFeed);
  // A printer gets the report page by page; a file mostly in one write.
  if (p.destination == Destination::Printer) Flush(p);
  p.lineCount = 0;
  ++p.pageNumber;
}

void SetOutputName(PrintTarget& p) {
  switch (p.destination) {
    case Destination::Printer: p.outputName = p.printerDevice; break;
    case Destination::Screen: p.outputName = p.screenDevice; break;
    case Destination::File: p.outputName = p.reportFile; break;
  }
}

void DrawPrintingBox(const ColourScheme& c) {
  Colour frame = c.MessageFrame(), text = c.MessageText(), key = c.MessageKey();
  DrawBox(43, 18, 71, 20, FrameStyle::Double, frame.fg, frame.bg);
  WriteAt(45, 19, text.fg, text.bg, "Printing.... ");
  WriteAt(58, 19, key.fg, key.bg, "ESC to Abort");
  CursorOff();
}

int PrinterStatus() { return PrinterStatusCode(M().printerFacts()); }

// Why a printer job did not go: a printing system that cannot take it now
// makes the printer busy; any other failure is the printer's (screen kept in
// slot 4).
void ShowJobFailure(Ui& ui, JobStart why) {
  if (why == JobStart::Busy) {
    ShowPrinterStatus(ui, kPrinterBusy);
    return;
  }
  SavedScreen screen(ui.toolkit, 4, SlotEnd::kReleased);
  FileErrorBox(ui, kPrinterFailure);
}

}  // namespace

Text<10> ReportDateText(Date d) {
  auto two = [](int n) {
    Text<2> t;
    t += static_cast<char>('0' + n / 10 % 10);
    t += static_cast<char>('0' + n % 10);
    return t;
  };
  Text<10> t = two(d.day);
  t += '/';
  t += two(d.month);
  t += '/';
  t += NumText(d.year);
  return t;
}

void ApplyPrintDefaults(PrintTarget& p, Date today) {
  p.destination = Destination::Printer;
  p.printerDevice = "LPT1";
  p.screenDevice = "CON";
  p.reportFile = kDefaultReportFile;
  p.formFeed = "\f";
  p.reportDate = ReportDateText(today);
  p.pageNumber = 1;
  p.lineCount = 0;
  p.abort = false;
  p.open = p.failed = false;
  p.error = 0;
  p.pending = 0;
  SetOutputName(p);
}

void SetDestination(PrintTarget& p, Destination d) {
  p.destination = d;
  SetOutputName(p);
}

int FormLength(const PrintTarget& p) { return std::clamp(p.setup.formLength, kMinFormLength, kMaxFormLength); }

Text<80> PageHeaderLine(std::string_view date, std::string_view header, int page) {
  Text<80> t = date.substr(0, 17);
  t.append(Repeat(' ', 17 - static_cast<int>(t.size())));
  Text<40> h = header;
  t.append(h);
  t.append(Repeat(' ', 40 - static_cast<int>(h.size())));
  t.append(Repeat(' ', 13));
  t.append("PAGE ");
  Text<24> n = NumText(page < 0 ? 0 : page);
  if (n.size() < 2) t.append('0');
  t.append(n.view().substr(0, 2));
  return t;
}

void ShowPrinterStatus(Ui& ui, int code) {
  SavedScreen screen(ui.toolkit, 4, SlotEnd::kReleased);
  ErrorBox(ui, 9 + code, 12, PrinterStatusMessage(code));
}

bool PrinterCheck(const PrintTarget& p) {
  if (p.destination != Destination::Printer) return true;
  int code = PrinterStatus();
  if (code != kPrinterReady) ShowPrinterStatus(p.ui, code);
  return code == kPrinterReady;
}

bool OpenOutput(PrintTarget& p, std::string_view header) {
  p.header = header;
  p.abort = false;
  p.failed = false;
  p.error = 0;
  p.pending = 0;
  p.pageNumber = 1;
  p.lineCount = 0;
  SaveSlot(p.ui.toolkit, 3);
  if (ToScreen(p)) {
    ClearScreen(7, 0);
    GotoXY(1, 1);
  } else {
    DrawPrintingBox(p.ui.colours);
    M().present();
    bool opened = false;
    if (p.destination == Destination::File) {
      opened = CreateDirect(p.file, p.outputName);
      if (!opened) FileErrorBox(p.ui, p.file.error);
    } else if (int code = PrinterStatus(); code != kPrinterReady) {
      ShowPrinterStatus(p.ui, code);
    } else if (JobStart s = M().printerStart(); s != JobStart::Started) {
      ShowJobFailure(p.ui, s);
    } else {
      opened = true;
    }
    if (!opened) {
      CursorOn();
      RestoreSlot(p.ui.toolkit, 3);
      ReleaseSlot(p.ui.toolkit, 3);
      return false;
    }
  }
  p.open = true;
  PageHeader(p);
  return true;
}

void WriteLine(PrintTarget& p, std::string_view line) {
  if (!ToScreen(p) && p.lineCount + 1 >= FormLength(p)) NewPage(p);
  if (ToScreen(p) && p.lineCount >= ScreenLines()) {
    ScreenPause(p);
    if (p.abort) return;  // the screen stays as it was at the pause
  }
  PutLine(p, line);
}

void NewPage(PrintTarget& p) {
  FormFeed(p);
  PageHeader(p);
}

void EndPage(PrintTarget& p) { FormFeed(p); }

namespace {

// A page on the screen at its pause, as written.  A terminal that folds row
// 24 away meanwhile gets the page's last lines moved up a row, so none of
// them is hidden; grown back, it shows the page as written.
struct PausedPage {
  Cell rows[kRows - 1][kCols];
  int lines = 0;
  int shown = kRows;
};

void FitPausedPage(void* ctx) {
  auto& page = *static_cast<PausedPage*>(ctx);
  int shown = M().shownRows();
  if (shown == page.shown) return;
  page.shown = shown;
  int skip = std::max(0, page.lines - (shown - 1));
  Screen& s = M().screen();
  for (int r = 1; r < kRows; ++r)
    for (int c = 1; c <= kCols; ++c) s.at(c, r) = r + skip < kRows ? page.rows[r + skip - 1][c - 1] : Cell{};
}

}  // namespace

void ScreenPause(PrintTarget& p) {
  Colour bar = p.ui.colours.Bar();
  WriteAt(1, 25, bar.fg, bar.bg, kPauseText);
  GotoXY(62, 25);
  PausedPage page;
  const Screen& s = M().screen();
  std::copy(&s.cells[0][0], &s.cells[kRows - 1][0], &page.rows[0][0]);
  page.lines = p.lineCount;
  page.shown = M().shownRows();
  if (WaitKey(p.ui.toolkit, FitPausedPage, &page) == key::Esc) p.abort = true;
  if (!p.abort) {
    ClearScreen(7, 0);
    GotoXY(1, 1);
  }
  p.lineCount = 0;
}

void CloseOutput(PrintTarget& p) {
  if (!p.open) return;
  p.open = false;
  if (p.destination == Destination::File) {
    Flush(p);
    if (p.failed) DiscardDirect(p.file);
    else if (!FinishDirect(p.file)) Fail(p, p.file.error);
  } else if (p.destination == Destination::Printer) {
    Flush(p);
    if (p.failed) M().printerAbandon();
    else if (!M().printerEnd()) Fail(p, kPrinterFailure);
  }
  if (p.failed) FileErrorBox(p.ui, p.error);
  CursorOn();
  RestoreSlot(p.ui.toolkit, 3);
  ReleaseSlot(p.ui.toolkit, 3);
  if (p.destination == Destination::File && !p.failed) ShowWrittenNotice(p);
}

void ShowWrittenNotice(PrintTarget& p) {
  // Row 25 up to the lock indicators, which go on beside it.
  constexpr int kWidth = 63;
  Screen& s = M().screen();
  RowNotice& n = p.ui.toolkit.nextKeyNotice;
  for (int c = 1; c <= kWidth; ++c) n.saved[c - 1] = s.at(c, kRows);
  Colour bar = p.ui.colours.Bar();
  Text<kWidth> line{"Report written to "};
  line.append(p.outputName.view().substr(0, kWidth - line.size()));
  ClearRect(1, kRows, kWidth, kRows, bar.fg, bar.bg);
  WriteAt(1, kRows, bar.fg, bar.bg, line);
  for (int c = 1; c <= kWidth; ++c) n.shown[c - 1] = s.at(c, kRows);
  // The next key puts the row back, unless something has drawn over the notice.
  n.row = kRows;
  n.width = kWidth;
  n.active = true;
}

void PrinterOutputPick(PrintTarget& p) {
  SavedScreen screen(p.ui.toolkit, 2, SlotEnd::kReleased);
  Colour c = p.ui.colours.Prompt();
  DrawBox(40, 12, 74, 14, FrameStyle::Single, c.fg, c.bg);
  WriteAt(42, 12, c.fg, c.bg, "Select Printing Output");
  int choice = static_cast<int>(p.destination);
  ChooseOption(p.ui.toolkit, 42, 13, "", "_Printer_ _Screen_ _File_", choice);
  if (choice >= 1 && choice <= 3) p.destination = static_cast<Destination>(choice);
  if (p.destination == Destination::File) {
    PromptText(p.ui.toolkit, 38, 17, 30, "^Enter File Name", p.reportFile.ref());
    if (IsBlank(p.reportFile)) p.reportFile = kDefaultReportFile;
    p.reportFile = ExpandHome(p.reportFile);
  }
  SetOutputName(p);
}

void FormFeedPick(const PrintTarget& p) {
  int code = PrinterStatus();
  if (code != kPrinterReady) {
    ShowPrinterStatus(p.ui, code);
    return;
  }
  Machine& m = M();
  std::string_view ff = p.formFeed;
  JobStart s = m.printerStart();
  if (s == JobStart::Started && (!m.printerWrite(ff.data(), ff.size()) || !m.printerEnd())) {
    m.printerAbandon();
    s = JobStart::Failed;
  }
  if (s != JobStart::Started) ShowJobFailure(p.ui, s);
  CursorOn();
}

}  // namespace qz
