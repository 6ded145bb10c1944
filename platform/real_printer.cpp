#include "platform/real_printer.h"

#include <cups/cups.h>

#include "platform/lazy_library.h"

namespace qz {

namespace {

// The printing library and its many dependencies are loaded when the printer
// is first asked for, not at every start of the programs.
struct Cups : LazyLibrary {
  decltype(&cupsGetNamedDest) getNamedDest;
  decltype(&cupsLastError) lastError;
  decltype(&cupsGetOption) getOption;
  decltype(&cupsFreeDests) freeDests;
  decltype(&cupsCreateJob) createJob;
  decltype(&cupsStartDocument) startDocument;
  decltype(&cupsWriteRequestData) writeRequestData;
  decltype(&cupsFinishDocument) finishDocument;
  decltype(&cupsCancelJob2) cancelJob2;
};
constinit Cups gCups{};

// False when the library is not there: then there is no printing system.
bool Load() {
  return LoadOnce(gCups, "libcups.so.2", [](void* lib) {
    Cups& c = gCups;
    return FindSymbol(lib, "cupsGetNamedDest", c.getNamedDest) && FindSymbol(lib, "cupsLastError", c.lastError) &&
           FindSymbol(lib, "cupsGetOption", c.getOption) && FindSymbol(lib, "cupsFreeDests", c.freeDests) &&
           FindSymbol(lib, "cupsCreateJob", c.createJob) && FindSymbol(lib, "cupsStartDocument", c.startDocument) &&
           FindSymbol(lib, "cupsWriteRequestData", c.writeRequestData) &&
           FindSymbol(lib, "cupsFinishDocument", c.finishDocument) && FindSymbol(lib, "cupsCancelJob2", c.cancelJob2);
  });
}

struct Job {
  cups_dest_t* dest = nullptr;
  int id = 0;
  bool started = false;  // the document is open
};
constinit Job gJob;

// The printing system cannot take a job now (a scheduler at its job limit
// says "not possible").
bool Busy(ipp_status_t e) {
  return e == IPP_STATUS_ERROR_BUSY || e == IPP_STATUS_ERROR_TOO_MANY_JOBS || e == IPP_STATUS_ERROR_TEMPORARY ||
         e == IPP_STATUS_ERROR_NOT_POSSIBLE;
}

void Forget() {
  if (gJob.dest) gCups.freeDests(1, gJob.dest);
  gJob = Job{};
}

}  // namespace

PrinterFacts CupsPrinterFacts() {
  PrinterFacts f;
  if (!Load()) {
    f.answer = PrinterAnswer::None;
    return f;
  }
  cups_dest_t* d = gCups.getNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
  if (!d) {
    f.answer = Busy(gCups.lastError()) ? PrinterAnswer::Busy : PrinterAnswer::None;
    return f;
  }
  const char* state = gCups.getOption("printer-state", d->num_options, d->options);
  const char* accepting = gCups.getOption("printer-is-accepting-jobs", d->num_options, d->options);
  const char* reasons = gCups.getOption("printer-state-reasons", d->num_options, d->options);
  if (state) f.state = static_cast<int>(ParseNumber(state));
  if (accepting) f.accepting = std::string_view(accepting) == "true";
  if (reasons) f.reasons = std::string_view(reasons);
  gCups.freeDests(1, d);
  return f;
}

JobStart CupsJobStart() {
  if (!Load()) return JobStart::Failed;
  Forget();
  gJob.dest = gCups.getNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
  if (!gJob.dest) return JobStart::Failed;
  gJob.id = gCups.createJob(CUPS_HTTP_DEFAULT, gJob.dest->name, "Quizlantern report", 0, nullptr);
  if (gJob.id <= 0) {
    bool busy = Busy(gCups.lastError());
    Forget();
    return busy ? JobStart::Busy : JobStart::Failed;
  }
  if (gCups.startDocument(CUPS_HTTP_DEFAULT, gJob.dest->name, gJob.id, "report", CUPS_FORMAT_TEXT, 1) !=
      HTTP_STATUS_CONTINUE) {
    CupsJobAbandon();
    return JobStart::Failed;
  }
  gJob.started = true;
  return JobStart::Started;
}

bool CupsJobWrite(const char* bytes, std::size_t n) {
  if (!gJob.started) return false;
  return n == 0 || gCups.writeRequestData(CUPS_HTTP_DEFAULT, bytes, n) == HTTP_STATUS_CONTINUE;
}

bool CupsJobEnd() {
  if (!gJob.started) {
    Forget();
    return false;
  }
  bool ok = gCups.finishDocument(CUPS_HTTP_DEFAULT, gJob.dest->name) == IPP_STATUS_OK;
  Forget();
  return ok;
}

// What was sent is dropped: the job is cancelled.
void CupsJobAbandon() {
  if (gJob.started) gCups.finishDocument(CUPS_HTTP_DEFAULT, gJob.dest->name);
  if (gJob.dest && gJob.id > 0) gCups.cancelJob2(CUPS_HTTP_DEFAULT, gJob.dest->name, gJob.id, 0);
  Forget();
}

}  // namespace qz
