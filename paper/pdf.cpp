/*
 * Lays out a test's versions and their keys as pages and draws them with cairo and FreeType into a
 * PDF held in memory. VersionsPdf and KeysPdf build Sections made of Blocks of Lines; Writer
 * spreads the blocks over pages and draws them, counting the pages of each section on their own. A
 * new Writer must be asked ready() before the draw calls, and finish() comes last, as it brings
 * out the remaining bytes and the surface's status. The strings for the bytes and the reason are
 * held by reference and must outlive the Writer.
 */
#include "paper/pdf.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

#include "platform/host.h"

namespace qz {
namespace {

constexpr double kMargin = 50;
constexpr double kBody = 9.5;    // points
constexpr double kLeading = 12;  // points a body line takes
constexpr double kGap = 8;       // after a block

// A face of FreeType over bytes that live as long as cairo keeps the face.
struct OwnedFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // FreeType makes no copy of a memory face's bytes, so they must stay here unchanged while the
  // face is open.
  std::string bytes;
};
// Only its address matters, as the key under which cairo keeps the data.
const cairo_user_data_key_t kOwnedKey{};

// The face goes before its library and the bytes last, with the delete. The checks let it take an
// OwnedFace that was only half set up.
void ReleaseFace(void* p) {
  auto* o = static_cast<OwnedFace*>(p);
  if (o->face) FT_Done_Face(o->face);
  if (o->library) FT_Done_FreeType(o->library);
  delete o;
}

// The face returned owns its copy of the bytes: cairo calls ReleaseFace when the last reference
// goes, which may be later than the Writer's own. Null, with the reason in `why`, on failure.
cairo_font_face_t* FaceFromBytes(const std::string& bytes, std::string& why) {
  auto* o = new OwnedFace;
  o->bytes = bytes;
  if (FT_Init_FreeType(&o->library) != 0 ||
      FT_New_Memory_Face(o->library, reinterpret_cast<const FT_Byte*>(o->bytes.data()),
                         static_cast<FT_Long>(o->bytes.size()), 0, &o->face) != 0) {
    ReleaseFace(o);
    why = "the font cannot be read";
    return nullptr;
  }
  cairo_font_face_t* f = cairo_ft_font_face_create_for_ft_face(o->face, 0);
  // Until this succeeds cairo does not answer for `o`, so on failure it is released by hand, after
  // the cairo face that uses it.
  if (cairo_font_face_set_user_data(f, &kOwnedKey, o, ReleaseFace) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(f);
    ReleaseFace(o);
    why = "the font cannot be used";
    return nullptr;
  }
  return f;
}

cairo_status_t Collect(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The order of the fields matters, as lines are written {text, size, bold}.
struct Line {
  std::string text;  // UTF-8
  double size = kBody;
  bool bold = false;
  int circles = 0;  // an answer-sheet row: this many letters after the number, each in a circle
  // A 16 point line takes 21.6 points, a 36 point one 48.6.
  double leading() const { return size <= kBody ? kLeading : size * 1.35; }
};
struct Block {
  std::vector<Line> lines;
  bool newPage = false;
  double gap = kGap;  // after it
  double height() const {
    double h = gap;
    for (const Line& l : lines) h += l.leading();
    return h;
  }
};
struct Section {
  std::string title;  // "Version B", "Keys"
  std::vector<Block> blocks;
};

void PageSize(PaperSize p, double& w, double& h) {
  if (p == PaperSize::Letter) {
    w = 612;
    h = 792;
  } else {
    // A4, 210 by 297 mm, in points of 1/72 inch.
    w = 595.28;
    h = 841.89;
  }
}

class Writer {
 public:
  Writer(const PdfFonts& fonts, const PdfDocument& d, std::string& bytes, std::string& why)
      : why_(why), doc_(d) {
    PageSize(d.paper, width_, height_);
    regular_ = FaceFromBytes(fonts.regular, why);
    bold_ = regular_ ? FaceFromBytes(fonts.bold, why) : nullptr;
    // Leaves cr_ null, which is what ready() reports; FaceFromBytes has already given the reason.
    if (!bold_) return;
    surface_ = cairo_pdf_surface_create_for_stream(Collect, &bytes, width_, height_);
    // The caller's date is used, since cairo would otherwise put in the current time and the same
    // document would differ from run to run.
    std::string date = FormatUtc(d.created);
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATE_DATE, date.c_str());
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_MOD_DATE, date.c_str());
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, d.title.c_str());
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "quizpaper");
    cr_ = cairo_create(surface_);
  }
  ~Writer() {
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
    if (regular_) cairo_font_face_destroy(regular_);
    if (bold_) cairo_font_face_destroy(bold_);
  }
  bool ready() const { return cr_ != nullptr; }

  // The pages of the section: the blocks filled in from the top, a block that
  // does not fit going to the next page whole.
  std::vector<std::vector<const Block*>> paginate(const Section& s) const {
    // There is a page from the start, so a section without blocks still gets one. The pointers
    // lead into `s`, which must not change while they are in use.
    std::vector<std::vector<const Block*>> pages(1);
    double room = bodyHeight(), used = 0;
    for (const Block& b : s.blocks) {
      double h = b.height();
      // The gap after a block may hang over the bottom, as nothing follows it there. A page's
      // first block stays whatever its height, so no page is left empty, not even before a newPage
      // block that opens a section.
      if (!pages.back().empty() && (b.newPage || used + h - b.gap > room)) {
        pages.emplace_back();
        used = 0;
      }
      pages.back().push_back(&b);
      used += h;
    }
    return pages;
  }

  int draw(const Section& s, const std::string& header, const SetHeading& h) {
    // All pages are worked out before the first is drawn, because each heading names the total.
    auto pages = paginate(s);
    int count = static_cast<int>(pages.size());
    for (int p = 0; p < count; ++p) {
      heading(header, s.title, h, p + 1, count);
      double y = kMargin + 3 * kLeading;
      // The text first, then the page's circles in one stroke: text and
      // strokes taken in turn would cost cairo far more.
      std::vector<std::pair<double, const Line*>> rows;
      for (const Block* b : pages[static_cast<std::size_t>(p)]) {
        for (const Line& l : b->lines) {
          // Text is placed by its baseline, so a line's height is added before it is drawn.
          y += l.leading();
          text(kMargin, y, l);
          if (l.circles) rows.emplace_back(y, &l);
        }
        y += b->gap;
      }
      for (auto [rowY, l] : rows) circles(rowY, *l);
      if (!rows.empty()) cairo_stroke(cr_);
      cairo_show_page(cr_);
    }
    return count;
  }

  bool finish() {
    // The context goes first; finishing the surface then sends what is left through Collect, and
    // only after that does the status cover the whole output. Clearing cr_ keeps the destructor
    // from destroying it again.
    cairo_destroy(cr_);
    cr_ = nullptr;
    cairo_surface_finish(surface_);
    cairo_status_t st = cairo_surface_status(surface_);
    if (st != CAIRO_STATUS_SUCCESS) {
      why_ = std::string("the PDF could not be made: ") + cairo_status_to_string(st);
      return false;
    }
    return true;
  }

 private:
  // The three leadings hold the two heading lines and the rule below them, and draw() starts the
  // body under the same three. This leaves 705.89 points on A4 and 656 on Letter.
  double bodyHeight() const { return height_ - 2 * kMargin - 3 * kLeading; }

  // The face and size, set only when they change (each change looks the
  // scaled font up again).
  void font(double size, bool bold) {
    // size_ starts at 0, which no line uses, so the first call sets the font. cairo keeps the font
    // from page to page; setting it anywhere but here would make these values stale.
    if (size == size_ && bold == bold_set_) return;
    cairo_set_font_face(cr_, bold ? bold_ : regular_);
    cairo_set_font_size(cr_, size);
    size_ = size;
    bold_set_ = bold;
  }
  void text(double x, double y, const Line& l) {
    font(l.size, l.bold);
    cairo_move_to(cr_, x, y);
    cairo_show_text(cr_, l.text.c_str());
  }
  double advance(const std::string& s) {
    cairo_text_extents_t e;
    cairo_text_extents(cr_, s.c_str(), &e);
    return e.x_advance;
  }
  // Measures in the font set last, so font() must be called before it.
  void right(double y, const std::string& s) {
    cairo_move_to(cr_, width_ - kMargin - advance(s), y);
    cairo_show_text(cr_, s.c_str());
  }
  // Circles around the letters of an answer-sheet row ("12.  A  B  C"),
  // added to the path.
  void circles(double y, const Line& l) {
    font(l.size, l.bold);
    if (cellSize_ != l.size) {
      cell_ = advance("A");
      cellSize_ = l.size;
    }
    double cell = cell_;
    cairo_set_line_width(cr_, 0.6);  // also for the stroke that follows
    for (int i = 0; i < l.circles; ++i) {
      // The row's text has four characters of number and two spaces before the first letter, then
      // a letter every fourth column: C, with i = 2, is in column 14. Half a cell more is its
      // middle. This needs a monospaced font and the padding VersionSection gives the row.
      double cx = kMargin + (6 + 4 * i) * cell + cell / 2;
      // A circle as four Bezier quarters (k: the usual 0.5523 of the radius).
      double cy = y - l.size * 0.35, r = l.size * 0.75, k = 0.5523 * r;
      // Moving to the start keeps the path from running on from the circle before. At 11 points a
      // circle is 16.5 high and the rows are 22.85 apart, so they do not touch.
      cairo_move_to(cr_, cx + r, cy);
      cairo_curve_to(cr_, cx + r, cy + k, cx + k, cy + r, cx, cy + r);
      cairo_curve_to(cr_, cx - k, cy + r, cx - r, cy + k, cx - r, cy);
      cairo_curve_to(cr_, cx - r, cy - k, cx - k, cy - r, cx, cy - r);
      cairo_curve_to(cr_, cx + k, cy - r, cx + r, cy - k, cx + r, cy);
      cairo_close_path(cr_);
    }
  }
  void heading(const std::string& header, const std::string& title, const SetHeading& h, int page, int pages) {
    double y = kMargin;
    font(kBody, true);
    cairo_move_to(cr_, kMargin, y);
    cairo_show_text(cr_, header.c_str());
    right(y, title);
    y += kLeading;
    font(kBody, false);
    cairo_move_to(cr_, kMargin, y);
    cairo_show_text(cr_, (SetName(h) + ", " + h.date).c_str());
    right(y, "page " + std::to_string(page) + " of " + std::to_string(pages));
    cairo_set_line_width(cr_, 0.5);
    cairo_move_to(cr_, kMargin, y + 5);
    cairo_line_to(cr_, width_ - kMargin, y + 5);
    cairo_stroke(cr_);
  }

  std::string& why_;
  const PdfDocument& doc_;
  double width_ = 0, height_ = 0;
  cairo_font_face_t* regular_ = nullptr;
  cairo_font_face_t* bold_ = nullptr;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  double size_ = 0;
  double cell_ = 0, cellSize_ = 0;  // a letter's advance at that size
  bool bold_set_ = false;
};

Section VersionSection(const PaperTest& t, const PaperVersion& v) {
  Section s;
  std::string version = std::string("Version ") + v.letter;
  s.title = version;
  Block first;
  if (!t.header.empty()) first.lines.push_back({Cp437ToUtf8(t.header), 16, true});
  first.lines.push_back({version, 36, true});
  first.lines.push_back({""});
  first.lines.push_back({"Name:  ________________________________________"});
  first.lines.push_back({""});
  first.lines.push_back({"Class: ____________________   Date: ____________"});
  s.blocks.push_back(first);
  int n = 0;
  for (const VersionQuestion& vq : v.questions) {
    const PaperQuestion& q = FileQuestion(t, vq.number);
    Block b;
    // The number is the question's place in this version, not in the file; the answer sheet counts
    // again from 1 in the same order, so the two agree.
    b.lines.push_back({std::to_string(++n) + ".", kBody, true});
    for (const std::string& l : q.lines) b.lines.push_back({Cp437ToUtf8(l)});
    char printed = 'A';
    // The order holds file letters while the printed ones run on from A: CAB prints the file's C
    // as A, its A as B and its B as C.
    for (char fileLetter : vq.order) {
      const PaperChoice& c = q.choices[static_cast<std::size_t>(fileLetter - 'A')];
      b.lines.push_back({std::string(1, printed++) + ". " + Cp437ToUtf8(c.line1)});
      if (!c.line2.empty()) b.lines.push_back({"   " + Cp437ToUtf8(c.line2)});
    }
    s.blocks.push_back(std::move(b));
  }
  Block sheet;
  sheet.newPage = true;
  sheet.lines.push_back({"Answer sheet", 16, true});
  sheet.lines.push_back({""});
  sheet.lines.push_back({"Name:  ________________________________________"});
  sheet.lines.push_back({""});
  sheet.lines.push_back({"Class: ____________________   " + version});
  s.blocks.push_back(sheet);
  n = 0;
  for (const VersionQuestion& vq : v.questions) {
    std::string num = std::to_string(++n) + ".";
    // Padding to four characters lines up the letters from question 1 to 999, and circles() counts
    // its columns by it.
    std::string row = std::string(num.size() < 4 ? 4 - num.size() : 0, ' ') + num + "  ";
    for (std::size_t i = 0; i < vq.order.size(); ++i) row += std::string(i ? "   " : "") + static_cast<char>('A' + i);
    Block b;
    Line l{row, 11};
    l.circles = static_cast<int>(vq.order.size());
    b.lines.push_back(l);
    // Each row is a block of its own, so a long sheet can go over to the next page between rows.
    s.blocks.push_back(b);
  }
  return s;
}

}  // namespace

bool PaperSizeFromName(std::string_view name, PaperSize& p) {
  if (name == "a4") p = PaperSize::A4;
  else if (name == "letter") p = PaperSize::Letter;
  else return false;
  return true;
}

PaperSize PaperSizeFromSetting(std::string_view setting) {
  // The first word that is no comment.
  std::size_t at = 0;
  while (at < setting.size()) {
    std::size_t end = setting.find('\n', at);
    if (end == std::string_view::npos) end = setting.size();
    std::string_view line = Trim(setting.substr(at, end - at));
    while (!line.empty() && (line.back() == '\r' || line.back() == '\t')) line.remove_suffix(1);
    if (!line.empty() && line[0] != '#') {
      std::string word(line.substr(0, line.find_first_of(" \t")));
      for (char& c : word) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      PaperSize p;
      // The first line with a word decides: "# size", then "Letter" gives Letter, but an unknown
      // name gives A4 without a look at later lines.
      return PaperSizeFromName(word, p) ? p : PaperSize::A4;
    }
    at = end + 1;
  }
  return PaperSize::A4;
}

bool VersionsPdf(const PaperTest& t, const std::vector<PaperVersion>& versions, const SetHeading& h,
                 const PdfFonts& fonts, const PdfDocument& d, std::string& bytes, std::vector<int>& pages,
                 std::string& why) {
  bytes.clear();
  pages.clear();
  {
    Writer w(fonts, d, bytes, why);
    if (!w.ready()) return false;
    std::string header = Cp437ToUtf8(t.header);
    // Each version is a section of its own, so its page numbers start again at 1.
    for (const PaperVersion& v : versions) pages.push_back(w.draw(VersionSection(t, v), header, h));
    if (!w.finish()) return false;
  }
  return true;
}

bool KeysPdf(const PaperTest& t, const std::vector<PaperVersion>& versions, const SetHeading& h,
             const PdfFonts& fonts, const PdfDocument& d, std::string& bytes, std::string& why) {
  bytes.clear();
  Section s;
  s.title = "Keys";
  // The keys' text, each version's key and the table a block of their own.
  std::string text = KeysText(t, versions, h);
  Block b;
  std::size_t at = 0;
  bool inTable = false;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    std::string line = text.substr(at, nl - at);
    at = nl + 1;
    if (line.empty()) {
      if (!b.lines.empty()) s.blocks.push_back(std::move(b));
      b = {};
      continue;
    }
    // Worked out before inTable is set, so the table's heading, which also begins with "Version ",
    // still comes out bold and the rows after it do not.
    bool title = line.starts_with("Version ") && !inTable;
    if (line.starts_with("Version  Question")) inTable = true;
    b.lines.push_back({line, kBody, title});
    // Long keys and the table go over pages line by line.
    if (b.lines.size() >= 40 || inTable) {
      // Without a gap the table's one-line blocks stand as close as body lines. The pieces of a
      // long key keep theirs; 40 lines take 480 points, which fits a page of either size.
      if (inTable) b.gap = 0;
      s.blocks.push_back(std::move(b));
      // A moved-from block need not be empty and its gap may be 0, so the next one starts afresh.
      b = {};
    }
  }
  if (!b.lines.empty()) s.blocks.push_back(std::move(b));
  Writer w(fonts, d, bytes, why);
  if (!w.ready()) return false;
  w.draw(s, Cp437ToUtf8(t.header), h);
  return w.finish();
}

}  // namespace qz
