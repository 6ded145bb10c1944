// The output channel of the reports: printer, screen or report file, with
// page headers, form feeds, the screen pause, Esc and the printer check.
#pragma once
#include <cstddef>
#include <string_view>

#include "bank/config.h"
#include "platform/dosfs.h"
#include "platform/machine.h"
#include "platform/text.h"

namespace qz {

struct Ui;

enum class Destination : std::uint8_t { Printer = 1, Screen = 2, File = 3 };

inline constexpr std::string_view kDefaultReportFile = "REPORT.TXT";

struct PrintTarget {
  // Pages take the form length of `setup`; the boxes and the screen pauses
  // are drawn with `u`.
  PrintTarget(Ui& u, const SetupSettings& s) : ui(u), setup(s) {}
  PrintTarget(const PrintTarget&) = delete;
  PrintTarget& operator=(const PrintTarget&) = delete;

  Ui& ui;
  const SetupSettings& setup;
  Destination destination = Destination::Printer;
  Text<10> printerDevice{"LPT1"};
  Text<10> screenDevice{"CON"};
  Text<kPathMax> reportFile{kDefaultReportFile};
  Text<kPathMax> outputName{"LPT1"};
  Text<5> formFeed{"\f"};
  Text<10> reportDate;
  int pageNumber = 1;
  int lineCount = 0;
  bool abort = false;
  Text<40> header;  // of the open report's pages

  // While a report is open: the file, and the bytes not yet handed on (a
  // full bank's report fits).
  bool open = false;
  bool failed = false;  // a write failed; the error is shown when it closes
  FileError error;
  DosFile file;
  std::size_t pending = 0;
  char buffer[1 << 18];
};

// Start-up defaults: Printer, "REPORT.TXT", the printer device as output name,
// the report date from `today`.
void ApplyPrintDefaults(PrintTarget& p, Date today);
// Chooses the destination and the output name that goes with it.
void SetDestination(PrintTarget& p, Destination d);
// "20/12/2026".
Text<10> ReportDateText(Date d);
// Lines of a printed page: the configured form length kept within 10 to 120.
int FormLength(const PrintTarget& p);

// The first header line: date in 17 columns, the 40-column header, "PAGE "
// right-justified in 18 columns and two digits of the page number.
Text<80> PageHeaderLine(std::string_view date, std::string_view header, int page);

// When the destination is Printer: false after showing the printer's status
// message when it is not ready.  Other destinations pass.
bool PrinterCheck(const PrintTarget& p);
// The status message of a printer that is not ready (screen kept in slot 4).
void ShowPrinterStatus(Ui& ui, int code);

// Opens the output and writes the page header with `header`; false (after
// showing why) when the output could not be opened.
bool OpenOutput(PrintTarget& p, std::string_view header);
void WriteLine(PrintTarget& p, std::string_view line);
void NewPage(PrintTarget& p);
void EndPage(PrintTarget& p);
void ScreenPause(PrintTarget& p);
// Ends the report; after one written to a file, row 25 says so (see
// ShowWrittenNotice).
void CloseOutput(PrintTarget& p);
// "Report written to NAME" on row 25 from column 1, cut before the lock
// indicators, until the next key, which puts the row back.
void ShowWrittenNotice(PrintTarget& p);
inline bool ToScreen(const PrintTarget& p) { return p.destination == Destination::Screen; }

// Setup picks of both programs: Printer Output chooses the destination (and
// the file name), Form Feed sends a job of only the form feed.
void PrinterOutputPick(PrintTarget& p);
void FormFeedPick(const PrintTarget& p);

}  // namespace qz
