// The versions and their keys as PDF: each page headed with the test, the
// version, the set and its page number; no question split across pages.
// The text is text, in a monospaced font given as its bytes and embedded.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "paper/text.h"
#include "paper/versions.h"

namespace qz {

enum class PaperSize : std::uint8_t { A4, Letter };
bool PaperSizeFromName(std::string_view name, PaperSize& p);  // "a4", "letter"
// The size the system's paper size setting (the bytes of /etc/papersize)
// names; A4 for anything else.
PaperSize PaperSizeFromSetting(std::string_view setting);

// The font's files, as bytes: regular and bold.
struct PdfFonts {
  std::string regular, bold;
};

struct PdfDocument {
  PaperSize paper = PaperSize::A4;
  std::int64_t created = 0;  // seconds since 1970 UTC: the PDF's creation and change dates
  std::string title;
};

// `bytes` the PDF; false with the reason when it could not be made.  The
// page counts of the versions, in their order, in `pages`.
bool VersionsPdf(const PaperTest& t, const std::vector<PaperVersion>& versions, const SetHeading& h,
                 const PdfFonts& fonts, const PdfDocument& d, std::string& bytes, std::vector<int>& pages,
                 std::string& why);
bool KeysPdf(const PaperTest& t, const std::vector<PaperVersion>& versions, const SetHeading& h,
             const PdfFonts& fonts, const PdfDocument& d, std::string& bytes, std::string& why);

}  // namespace qz
