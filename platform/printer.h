// The printer as the printing system describes its default destination, and
// the status code the reports check before they print.
#pragma once
#include <string_view>

#include "platform/text.h"

namespace qz {

enum class PrinterAnswer {
  None,   // no printing system, or no default destination
  Busy,   // the printing system cannot take a job now
  Found,  // the default destination, described below
};

// IPP printer states.
inline constexpr int kPrinterIdle = 3;
inline constexpr int kPrinterProcessing = 4;
inline constexpr int kPrinterStopped = 5;

struct PrinterFacts {
  PrinterAnswer answer = PrinterAnswer::Found;
  int state = kPrinterIdle;
  bool accepting = true;
  Text<255> reasons{"none"};  // printer-state-reasons keywords, comma-separated
};

// Status codes in the order they are tested.
inline constexpr int kPrinterReady = 0;
inline constexpr int kPrinterOutOfPaper = 1;
inline constexpr int kPrinterOffLine = 2;
inline constexpr int kPrinterBusy = 3;
inline constexpr int kPrinterProblem = 4;

// The first code whose condition holds: media empty or needed; no
// destination, stopped or off line; busy; not accepting jobs or any other
// error.  A destination printing another job is ready: the job queues.
int PrinterStatusCode(const PrinterFacts& f);
// "Printer out of Paper." and the rest; empty for ready.
std::string_view PrinterStatusMessage(int code);

}  // namespace qz
