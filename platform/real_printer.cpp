#include "platform/real_printer.h"

#include <cups/cups.h>

namespace qz {

namespace {

struct Job {
  cups_dest_t* dest = nullptr;
  int id = 0;
  bool started = false;  // the document is open
};
Job gJob;

// The printing system cannot take a job now (a scheduler at its job limit
// says "not possible").
bool Busy(ipp_status_t e) {
  return e == IPP_STATUS_ERROR_BUSY || e == IPP_STATUS_ERROR_TOO_MANY_JOBS || e == IPP_STATUS_ERROR_TEMPORARY ||
         e == IPP_STATUS_ERROR_NOT_POSSIBLE;
}

void Forget() {
  if (gJob.dest) cupsFreeDests(1, gJob.dest);
  gJob = Job{};
}

}  // namespace

PrinterFacts CupsPrinterFacts() {
  PrinterFacts f;
  cups_dest_t* d = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
  if (!d) {
    f.answer = Busy(cupsLastError()) ? PrinterAnswer::Busy : PrinterAnswer::None;
    return f;
  }
  const char* state = cupsGetOption("printer-state", d->num_options, d->options);
  const char* accepting = cupsGetOption("printer-is-accepting-jobs", d->num_options, d->options);
  const char* reasons = cupsGetOption("printer-state-reasons", d->num_options, d->options);
  if (state) f.state = static_cast<int>(ParseNumber(state));
  if (accepting) f.accepting = std::string_view(accepting) == "true";
  if (reasons) f.reasons = std::string_view(reasons);
  cupsFreeDests(1, d);
  return f;
}

JobStart CupsJobStart() {
  Forget();
  gJob.dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
  if (!gJob.dest) return JobStart::Failed;
  gJob.id = cupsCreateJob(CUPS_HTTP_DEFAULT, gJob.dest->name, "Quizlantern report", 0, nullptr);
  if (gJob.id <= 0) {
    bool busy = Busy(cupsLastError());
    Forget();
    return busy ? JobStart::Busy : JobStart::Failed;
  }
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, gJob.dest->name, gJob.id, "report", CUPS_FORMAT_TEXT, 1) !=
      HTTP_STATUS_CONTINUE) {
    CupsJobAbandon();
    return JobStart::Failed;
  }
  gJob.started = true;
  return JobStart::Started;
}

bool CupsJobWrite(const char* bytes, std::size_t n) {
  if (!gJob.started) return false;
  return n == 0 || cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes, n) == HTTP_STATUS_CONTINUE;
}

bool CupsJobEnd() {
  if (!gJob.started) {
    Forget();
    return false;
  }
  bool ok = cupsFinishDocument(CUPS_HTTP_DEFAULT, gJob.dest->name) == IPP_STATUS_OK;
  Forget();
  return ok;
}

// What was sent is dropped: the job is cancelled.
void CupsJobAbandon() {
  if (gJob.started) cupsFinishDocument(CUPS_HTTP_DEFAULT, gJob.dest->name);
  if (gJob.dest && gJob.id > 0) cupsCancelJob2(CUPS_HTTP_DEFAULT, gJob.dest->name, gJob.id, 0);
  Forget();
}

}  // namespace qz
