// What the printing system says of its default destination, and the status
// code the reports act on.
#include <gtest/gtest.h>

#include "platform/printer.h"

namespace qz {
namespace {

// The answer field keeps its default here; the rows for a missing or a busy printer set it
// themselves, to None or Busy.
PrinterFacts Found(int state, bool accepting, std::string_view reasons) {
  PrinterFacts f;
  f.state = state;
  f.accepting = accepting;
  f.reasons = reasons;
  return f;
}

// Several facts can hold at once, so the order of the tests decides the code. A stopped printer
// that refuses jobs is off line with "paused" alone, but out of paper once "media-empty-warning"
// joins the list. Reasons are separated by commas, with or without a space after them, and a low
// toner warning or a waiting job does not make the printer unready.
TEST(PrinterStatus, CodesInTheOrderOfTheirTests) {
  PrinterFacts none, busy;
  none.answer = PrinterAnswer::None;
  busy.answer = PrinterAnswer::Busy;
  struct Case {
    PrinterFacts facts;
    int code;
  } cases[] = {
      {Found(kPrinterIdle, true, "none"), kPrinterReady},
      {Found(kPrinterProcessing, true, "none"), kPrinterReady},  // the job queues
      {Found(kPrinterIdle, true, "toner-low-warning,cups-waiting-for-job-completed"), kPrinterReady},
      {Found(kPrinterIdle, true, "media-empty-error"), kPrinterOutOfPaper},
      {Found(kPrinterIdle, true, "media-needed"), kPrinterOutOfPaper},
      // Paper is tested first, before the stopped state and the refusal.
      {Found(kPrinterStopped, false, "paused,media-empty-warning"), kPrinterOutOfPaper},
      {none, kPrinterOffLine},
      {Found(kPrinterStopped, true, "paused"), kPrinterOffLine},
      {Found(kPrinterIdle, true, "offline-report"), kPrinterOffLine},
      {Found(kPrinterStopped, false, "paused"), kPrinterOffLine},
      {busy, kPrinterBusy},
      {Found(kPrinterIdle, false, "none"), kPrinterProblem},
      {Found(kPrinterIdle, true, "media-jam-error"), kPrinterProblem},
      {Found(kPrinterProcessing, true, "toner-low-warning, door-open"), kPrinterProblem},
      {Found(kPrinterIdle, true, "other-error"), kPrinterProblem},
  };
  // EXPECT keeps going after a wrong row, and the message names its reasons and state.
  for (const Case& c : cases)
    EXPECT_EQ(PrinterStatusCode(c.facts), c.code) << c.facts.reasons.view() << " state " << c.facts.state;
}

// The texts are compared whole, full stop included.
TEST(PrinterStatus, Messages) {
  EXPECT_EQ(PrinterStatusMessage(kPrinterOutOfPaper), "Printer out of Paper.");
  EXPECT_EQ(PrinterStatusMessage(kPrinterOffLine), "Printer Off line.");
  EXPECT_EQ(PrinterStatusMessage(kPrinterBusy), "Printer Busy.");
  EXPECT_EQ(PrinterStatusMessage(kPrinterProblem), "Printer Problem.");
}

}  // namespace
}  // namespace qz
