#include "platform/real_printer.h"

#include <cups/cups.h>

#include "platform/lazy_library.h"

namespace qz {

namespace {

// The printing library and its many dependencies are loaded when the printer
// is first asked for, not at every start of the programs.  A library is
// loaded once for the whole process, so its table of entry points is the
// process's too.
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
    // The chain stops at the first symbol not found and yields false, so a library lacking one of
    // them counts as not loaded.
    return FindSymbol(lib, "cupsGetNamedDest", c.getNamedDest) && FindSymbol(lib, "cupsLastError", c.lastError) &&
           FindSymbol(lib, "cupsGetOption", c.getOption) && FindSymbol(lib, "cupsFreeDests", c.freeDests) &&
           FindSymbol(lib, "cupsCreateJob", c.createJob) && FindSymbol(lib, "cupsStartDocument", c.startDocument) &&
           FindSymbol(lib, "cupsWriteRequestData", c.writeRequestData) &&
           FindSymbol(lib, "cupsFinishDocument", c.finishDocument) && FindSymbol(lib, "cupsCancelJob2", c.cancelJob2);
  });
}

// The printing system cannot take a job now (a scheduler at its job limit
// says "not possible").
bool Busy(ipp_status_t e) {
  return e == IPP_STATUS_ERROR_BUSY || e == IPP_STATUS_ERROR_TOO_MANY_JOBS || e == IPP_STATUS_ERROR_TEMPORARY ||
         e == IPP_STATUS_ERROR_NOT_POSSIBLE;
}

}  // namespace

void CupsJob::forget() {
  if (dest_) gCups.freeDests(1, dest_);
  dest_ = nullptr;
  id_ = 0;
  started_ = false;
}

PrinterFacts CupsPrinterFacts() {
  PrinterFacts f;
  if (!Load()) {
    f.answer = PrinterAnswer::None;
    return f;
  }
  // A null name and null instance ask for the default destination.
  cups_dest_t* d = gCups.getNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
  if (!d) {
    f.answer = Busy(gCups.lastError()) ? PrinterAnswer::Busy : PrinterAnswer::None;
    return f;
  }
  const char* state = gCups.getOption("printer-state", d->num_options, d->options);
  const char* accepting = gCups.getOption("printer-is-accepting-jobs", d->num_options, d->options);
  const char* reasons = gCups.getOption("printer-state-reasons", d->num_options, d->options);
  // getOption gives null for an option the destination lacks; that field then keeps its default.
  if (state) f.state = static_cast<int>(ParseNumber(state));
  if (accepting) f.accepting = std::string_view(accepting) == "true";
  if (reasons) f.reasons = std::string_view(reasons);
  gCups.freeDests(1, d);
  return f;
}

JobStart CupsJob::start() {
  if (!Load()) return JobStart::Failed;
  forget();
  dest_ = gCups.getNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
  if (!dest_) return JobStart::Failed;
  id_ = gCups.createJob(CUPS_HTTP_DEFAULT, dest_->name, "Quizlantern report", 0, nullptr);
  if (id_ <= 0) {
    bool busy = Busy(gCups.lastError());
    forget();
    return busy ? JobStart::Busy : JobStart::Failed;
  }
  if (gCups.startDocument(CUPS_HTTP_DEFAULT, dest_->name, id_, "report", CUPS_FORMAT_TEXT, 1) !=
      HTTP_STATUS_CONTINUE) {
    abandon();
    return JobStart::Failed;
  }
  started_ = true;
  return JobStart::Started;
}

bool CupsJob::write(const char* bytes, std::size_t n) {
  if (!started_) return false;
  return n == 0 || gCups.writeRequestData(CUPS_HTTP_DEFAULT, bytes, n) == HTTP_STATUS_CONTINUE;
}

bool CupsJob::end() {
  if (!started_) {
    forget();
    return false;
  }
  bool ok = gCups.finishDocument(CUPS_HTTP_DEFAULT, dest_->name) == IPP_STATUS_OK;
  forget();
  return ok;
}

// What was sent is dropped: the job is cancelled.
void CupsJob::abandon() {
  if (started_) gCups.finishDocument(CUPS_HTTP_DEFAULT, dest_->name);
  if (dest_ && id_ > 0) gCups.cancelJob2(CUPS_HTTP_DEFAULT, dest_->name, id_, 0);
  forget();
}

}  // namespace qz
