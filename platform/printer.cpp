/*
 * Turns the facts reported about a printer into one status code, and that code into a message. The
 * reason list is first boiled down to three flags, so the order and repetition of keywords do not
 * matter. Fixed tests then pick the code, the earlier test winning.
 */
#include "platform/printer.h"

namespace qz {

namespace {

// A reason keyword without its "-error", "-warning" or "-report" suffix.
std::string_view Stem(std::string_view k, std::string_view& suffix) {
  for (std::string_view s : {"-error", "-warning", "-report"}) {
    // The strict comparison leaves a keyword that is nothing but a suffix whole, so a stem is
    // empty only for an empty keyword.
    if (k.size() > s.size() && k.substr(k.size() - s.size()) == s) {
      suffix = s;
      return k.substr(0, k.size() - s.size());
    }
  }
  suffix = {};
  return k;
}

struct Reasons {
  bool paper = false, offline = false, fault = false;
};

// Faults a printer may report without a suffix.
constexpr std::string_view kBareFaults[] = {"media-jam", "door-open", "cover-open", "interlock-open",
                                            "toner-empty", "marker-supply-empty", "output-area-full",
                                            "input-tray-missing", "other"};

Reasons ReadReasons(std::string_view list) {
  Reasons r;
  while (!list.empty()) {
    std::size_t comma = list.find(',');
    std::string_view k = Trim(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    std::string_view suffix;
    std::string_view stem = Stem(k, suffix);
    // The suffix is ignored here: "media-empty-warning" sets paper, while "media-jam-warning" sets
    // nothing.
    if (stem == "media-empty" || stem == "media-needed") r.paper = true;
    else if (stem == "offline") r.offline = true;
    else if (suffix == "-error") r.fault = true;
    else if (suffix.empty())
      for (std::string_view f : kBareFaults) r.fault = r.fault || stem == f;
    // Other warnings and reports leave the printer working.
  }
  return r;
}

}  // namespace

int PrinterStatusCode(const PrinterFacts& f) {
  bool found = f.answer == PrinterAnswer::Found;
  Reasons r = found ? ReadReasons(f.reasons) : Reasons{};
  // Tested before the state, so a stopped printer reporting "media-empty" gives 1, not 2.
  if (r.paper) return kPrinterOutOfPaper;
  if (f.answer == PrinterAnswer::None || (found && (f.state == kPrinterStopped || r.offline)))
    return kPrinterOffLine;
  if (f.answer == PrinterAnswer::Busy) return kPrinterBusy;
  // Only a found destination gets this far; None and Busy have already returned.
  if (!f.accepting || r.fault) return kPrinterProblem;
  return kPrinterReady;
}

std::string_view PrinterStatusMessage(int code) {
  switch (code) {
    case kPrinterOutOfPaper: return "Printer out of Paper.";
    case kPrinterOffLine: return "Printer Off line.";
    case kPrinterBusy: return "Printer Busy.";
    case kPrinterProblem: return "Printer Problem.";
    default: return "";
  }
}

}  // namespace qz
