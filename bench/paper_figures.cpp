// Figures of paper tests, each a ratio against a baseline of the same run:
// 4 versions of a 100-question test as PDF against a minimal cairo program
// drawing the same lines (the versions' text, each page's heading) on as
// many pages in the same embedded font, with the answer sheets' circles; 1,000 CSV rows marked and stored against a minimal program
// inserting the same rows, one transaction a row as the store does.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/harness.h"
#include "bench/sqlite_rows.h"
#include "paper/marking.h"
#include "paper/pdf.h"
#include "paper/text.h"
#include "paper/versions.h"
#include "platform/wholefile.h"
#include "results/paperset.h"
#include "results/store.h"
#include "tests/support/samples.h"

namespace qz {
namespace {

using bench::Median;
using Clock = std::chrono::steady_clock;

// Cairo hands over the PDF in pieces; closure is the string they are appended to, which must
// outlive the surface.
cairo_status_t Collect(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The baseline: the same lines, evenly over the same number of pages, and
// the answer sheets' circles.
double MinimalPdf(const std::vector<std::string>& lines, int pages, int circles, const PdfFonts& fonts) {
  // The clock also covers loading the font and the whole teardown, not just the drawing.
  auto t0 = Clock::now();
  FT_Library lib;
  FT_Init_FreeType(&lib);
  FT_Face face;
  // FreeType reads the font from this memory without copying it, so fonts.regular must stay
  // unchanged until the face is done with.
  FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(fonts.regular.data()),
                     static_cast<FT_Long>(fonts.regular.size()), 0, &face);
  cairo_font_face_t* f = cairo_ft_font_face_create_for_ft_face(face, 0);
  std::string bytes;
  cairo_surface_t* s = cairo_pdf_surface_create_for_stream(Collect, &bytes, 595.28, 841.89);
  cairo_t* cr = cairo_create(s);
  cairo_set_font_face(cr, f);
  cairo_set_font_size(cr, 9.5);
  int drawn = 0;
  // Rounded up, so the lines never need more than `pages` pages: 500 lines on 13 pages give 39 a
  // page and 32 on the last. `pages` must not be 0.
  std::size_t per = (lines.size() + static_cast<std::size_t>(pages) - 1) / static_cast<std::size_t>(pages);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i % per == 0) {
      // The page's heading lines.
      cairo_move_to(cr, 50, 50);
      cairo_show_text(cr, "Question file header                             Version A");
      cairo_move_to(cr, 50, 62);
      cairo_show_text(cr, "set 1, seed 9, 2027-01-03                        page 1 of 13");
    }
    cairo_move_to(cr, 50, 86 + 12.0 * static_cast<double>(i % per));
    cairo_show_text(cr, lines[i].c_str());
    // A page ends when it is full or when the lines run out, so a part-filled last page is still
    // written.
    if (i % per == per - 1 || i + 1 == lines.size()) {
      // The page's share of the circles.
      int share = (circles + pages - 1) / pages;
      cairo_set_line_width(cr, 0.6);
      // The share is rounded up too, so `drawn` stops the total at `circles`: of 1,600 on 13
      // pages, twelve pages take 124 and the last takes 112.
      for (int c = 0; c < share && drawn < circles; ++c, ++drawn) {
        // Without a new sub-path, cairo would join each arc to the current point, that is, to the
        // end of the text or of the circle before.
        cairo_new_sub_path(cr);
        // Five circles to a row, 20 points apart, with rows 12 points apart: c = 7 is centred at x
        // = 340, y = 98.
        cairo_arc(cr, 300 + 20 * (c % 5), 86 + 12.0 * (c / 5), 8, 0, 6.283185307179586);
      }
      cairo_stroke(cr);
      cairo_show_page(cr);
    }
  }
  cairo_destroy(cr);
  // Finishing sends the rest of the PDF through Collect, so `bytes` must still be alive here.
  cairo_surface_finish(s);
  cairo_surface_destroy(s);
  cairo_font_face_destroy(f);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return bench::Seconds(t0);
}

std::string Folder() { return bench::WorkFolder("qzpaper"); }

// The baseline of marking: the same attempts' rows, prepared inserts, one
// transaction each.
double MinimalInserts(const std::string& path, const std::vector<Attempt>& attempts) {
  auto t0 = Clock::now();
  sqlite3* db = bench::OpenLikeStore(path);
  sqlite3_stmt *at = nullptr, *an = nullptr;
  // Bind numbers count only the question marks, not the constants between them: the login is the
  // twelfth value of its row but parameter 6. Changing a constant into a parameter shifts every
  // later number.
  bench::PrepareRowInserts(db, "VALUES(?,?,?,?,?,0,1,1,0,0,0,?,?,-1,'',?,?,'paper',?,?,?,?,?)",
                           "VALUES(?,?,?,?,?,?,?,?,0,0)", at, an);
  for (const Attempt& a : attempts) {
    // One transaction holds an attempt and all its answers, so the number of commits equals the
    // number of attempts.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    std::string id = a.id + "x";
    const std::string* texts[] = {&id, &a.testName, &a.testPath, &a.digest};
    // Parameters are numbered from 1, hence i + 1. SQLITE_TRANSIENT makes SQLite copy the text,
    // which `id` needs as it lives for one pass only.
    for (int i = 0; i < 4; ++i) sqlite3_bind_text(at, i + 1, texts[i]->c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(at, 5, a.questionCount);
    sqlite3_bind_text(at, 6, a.login.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(at, 7, a.name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(at, 8, "2027-01-03T09:15:00Z", -1, SQLITE_STATIC);
    sqlite3_bind_text(at, 9, "2027-01-03T09:15:00Z", -1, SQLITE_STATIC);
    sqlite3_bind_int(at, 10, a.correct);
    sqlite3_bind_int(at, 11, a.wrong);
    sqlite3_bind_int(at, 12, a.passed);
    sqlite3_bind_int(at, 13, a.answered);
    sqlite3_bind_double(at, 14, a.percent);
    sqlite3_step(at);
    // A stepped statement has to be reset before it can be bound again for the next attempt.
    sqlite3_reset(at);
    // Read before any answer is inserted, since each of those inserts changes the last row id;
    // every answer row carries this one as its link to the attempt.
    sqlite3_int64 row = sqlite3_last_insert_rowid(db);
    for (std::size_t i = 0; i < a.questions.size(); ++i) {
      const ShownQuestion& q = a.questions[i];
      // Single letters become C strings because the binds below pass length -1 and read up to the
      // zero byte; a letter of 0 gives an empty text.
      char shown[2] = {q.pickedShown, 0}, picked[2] = {q.picked, 0}, key[2] = {q.key, 0};
      sqlite3_bind_int64(an, 1, row);
      sqlite3_bind_int(an, 2, static_cast<int>(i));
      sqlite3_bind_int(an, 3, q.number);
      sqlite3_bind_text(an, 4, q.order.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(an, 5, shown, -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(an, 6, picked, -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(an, 7, key, -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(an, 8, OutcomeName(q.outcome).data(), -1, SQLITE_STATIC);
      sqlite3_step(an);
      sqlite3_reset(an);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  // Both statements go before the connection, as sqlite3_close refuses to close while any is left.
  sqlite3_finalize(at);
  sqlite3_finalize(an);
  sqlite3_close(db);
  return bench::Seconds(t0);
}

// Returns 1 only when the bank or the paper test cannot be set up; a missed goal shows in the
// printed ratio and leaves the exit code at 0.
int Run() {
  static QuestionBank bank;
  if (!ObtainBankStorage(bank)) return 1;
  std::string why;
  PaperTest t;
  if (!PaperTestFromBytes(bank, test::QuestionFileBytes(100), "HUNDRED.QZL", t, why)) return 1;
  SetHeading h{1, 9, Shuffle::Both, "2027-01-03"};
  std::vector<PaperVersion> versions = MakeVersions(t, 4, h.seed, h.shuffle);
  PdfFonts fonts;
  ReadWholeFile("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 1 << 24, fonts.regular);
  ReadWholeFile("/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf", 1 << 24, fonts.bold);
  PdfDocument doc{PaperSize::A4, 1800000000, "HUNDRED.QZL"};

  std::vector<std::string> lines;
  for (const PaperVersion& v : versions) {
    std::string text = VersionText(t, v, h);
    // Splits at each newline and drops it: "ab\ncd\n" gives "ab" and "cd". Text after the last
    // newline would not be taken.
    for (std::size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
      lines.push_back(text.substr(at, nl - at));
  }
  // One circle for each choice of each question in each version; 4 versions of 100 questions with
  // 4 choices would make 1,600.
  int circles = 0;
  for (const PaperVersion& v : versions)
    for (const VersionQuestion& q : v.questions) circles += static_cast<int>(q.order.size());
  std::vector<double> ours, base;
  int pageCount = 0;
  // The two sides take turns, so a slow spell of the machine touches both. VersionsPdf has to go
  // first, because the baseline draws on the page count it reports. The median of seven runs is
  // the fourth smallest.
  for (int i = 0; i < 7; ++i) {
    std::string bytes;
    std::vector<int> pages;
    auto t0 = Clock::now();
    VersionsPdf(t, versions, h, fonts, doc, bytes, pages, why);
    ours.push_back(bench::Seconds(t0));
    pageCount = 0;
    for (int p : pages) pageCount += p;
    base.push_back(MinimalPdf(lines, pageCount, circles, fonts));
  }
  double o = Median(ours), b = Median(base);
  std::printf("paper: 4 versions of a 100-question test as PDF (%d pages): %.2f ms, minimal cairo %.2f ms, %.2fx (goal <= 1.5x)\n",
              pageCount, o * 1e3, b * 1e3, o / b);

  // 1,000 rows marked and stored.
  std::string csv = "login,name,version,answers\n";
  // Rows go round the four versions, 250 each, and the answers alternate between A and B: row 0
  // starts ABAB, row 1 BABA.
  for (int r = 0; r < 1000; ++r) {
    const PaperVersion& v = versions[static_cast<std::size_t>(r % 4)];
    std::string answers;
    for (std::size_t q = 0; q < v.questions.size(); ++q) answers += static_cast<char>('A' + (r + q) % 2);
    csv.append("s").append(std::to_string(r)).append(",Student ").append(std::to_string(r)).append(",");
    csv += v.letter;
    csv.append(",").append(answers).append("\n");
  }
  // Describes the same set as `versions`: the seed comes from h, and 4 is the count given to
  // MakeVersions, so these change together.
  PaperSetRecord set{1, t.digest, t.name, h.seed, "both", 4, 1800000000, EncodeOrders(versions)};
  std::string folder = Folder();
  std::vector<double> mark, insert;
  // Each round has its own pair of files, so no round inserts into a database filled by an earlier
  // one.
  for (int i = 0; i < 3; ++i) {
    StoreLocation loc{StoreLocation::Kind::SQLite, folder + "/mark" + std::to_string(i) + ".sqlite", "bench"};
    StoreLocation baseLoc{StoreLocation::Kind::SQLite, folder + "/base" + std::to_string(i) + ".sqlite", "bench"};
    { OpenStore(baseLoc, why); }
    // The baseline's store was opened and dropped before this, outside both timings. The clock
    // covers marking the CSV, opening the store, every put and the score table.
    auto t0 = Clock::now();
    Marking m = MarkPaperAnswers(t, "/t/HUNDRED.QZL", set, versions, csv, 1800000000);
    std::unique_ptr<ResultsStore> store = OpenStore(loc, why);
    for (const Attempt& a : m.attempts) {
      bool added = false;
      if (!store || !store->put(a, added, why)) std::fprintf(stderr, "store: %s\n", why.c_str());
    }
    std::string table = ScoreTable(m);
    // The store is closed before the clock is read, as MinimalInserts also closes its database
    // within its own time.
    store.reset();
    mark.push_back(bench::Seconds(t0));
    // Inserts the attempts just marked, so both sides store the same rows.
    insert.push_back(MinimalInserts(baseLoc.where, m.attempts));
  }
  o = Median(mark);
  b = Median(insert);
  std::printf("paper: marking 1,000 CSV rows: %.1f ms, minimal inserts %.1f ms, %.2fx (goal <= 2x)\n", o * 1e3,
              b * 1e3, o / b);
  return 0;
}

}  // namespace
}  // namespace qz

int main() { return qz::Run(); }
