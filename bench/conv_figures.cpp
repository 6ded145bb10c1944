// Figures of the conversions, each a ratio against a baseline of the same run:
// a 100-question GIFT file converted to a question file against reading the
// GIFT file and writing the question file's bytes (and against saving them
// as a save does, flushed and renamed), and where its time goes: the reading
// and converting alone, and the save of its bytes; a 100-question QTI package
// to a question file, and a question file to GIFT, Moodle XML and QTI, each
// against reading the input and writing the output's bytes (and, written to
// standard output or saved, as ConversionFigure says); heap allocations
// per question converted, from the difference between a small and a full bank.
// The package's figure is also given against reading its entries through
// libzip (which checks each one's CRC) and writing the question file's bytes;
// the package made, against zipping its entries through libzip (which takes
// each one's CRC) and writing or saving the archive.
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bank/bank.h"
#include "bench/alloc_counter.h"
#include "bench/harness.h"
#include "formats/convert.h"
#include "formats/zip.h"
#include "platform/dosfs.h"
#include "platform/wholefile.h"

namespace qz {
namespace {

struct Quiet : ConvertEvents {
  void leftOut(int, int, std::string_view) override {}
  void stray(int, std::string_view) override {}
};

using bench::Seconds;

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A folder in memory when there is one, else on disk.
std::string Folder() { return bench::WorkFolder("qzconv"); }

// Questions with full-length texts, as a teacher's bank of long questions.
std::string GiftFile(int count) {
  std::string g;
  for (int i = 1; i <= count; ++i) {
    g += "::Q" + std::to_string(i) + ":: Question " + std::to_string(i) + ": ";
    for (int w = 0; w < 40; ++w) g += "word" + std::to_string(w) + " ";
    g += "{\n=The right answer to question " + std::to_string(i) + "\n";
    for (int c = 1; c <= 4; ++c) g += "~A wrong answer, number " + std::to_string(c) + ", with a few words more\n";
    g += "}\n\n";
  }
  return g;
}

std::string MoodleFile(int count) {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n";
  for (int i = 1; i <= count; ++i) {
    x += "<question type=\"multichoice\"><name><text>Q" + std::to_string(i) +
         "</text></name><questiontext format=\"html\"><text><![CDATA[<p>Question <b>" + std::to_string(i) +
         "</b> &amp; more</p>]]></text></questiontext><single>true</single>"
         "<answer fraction=\"100\"><text>right</text></answer><answer fraction=\"0\"><text>wrong</text></answer>"
         "<hint><text>a hint</text></hint></question>\n";
  }
  return x + "</quiz>\n";
}

struct Setup {
  QuestionBank bank;
  std::string dir;
  Setup() : dir(Folder()) { ObtainBankStorage(bank); }
  ~Setup() { ReleaseBank(bank); }
  int convert(const std::string& in, const std::string& out, bool check = false, Format to = Format::Unknown) {
    ConvertJob job;
    job.input = in;
    job.output = out;
    job.check = check;
    job.to = to;
    Quiet q;
    ConvertSummary s;
    return Convert(bank, job, q, s);
  }
};

void SpeedFigure(Setup& s) {
  std::string gift = s.dir + "/week.gift", qzl = s.dir + "/WEEK.QZL", plain = s.dir + "/PLAIN.QZL";
  WriteFile(gift, GiftFile(100));
  if (s.convert(gift, qzl) != 0) return bench::FigureFailed("GIFT to question file", nullptr);
  std::string bytes = bench::ReadFile(qzl);
  double conv = 1e30, base = 1e30, saved = 1e30, checked = 1e30;
  bool failed = false;
  for (int r = 0; r < 30; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    s.convert(gift, qzl);
    conv = std::min(conv, Seconds(t0));
    // Read and converted into the bank, nothing written.
    t0 = std::chrono::steady_clock::now();
    if (s.convert(gift, qzl, true) != 0) failed = true;
    checked = std::min(checked, Seconds(t0));
    bool ok;
    {
      t0 = std::chrono::steady_clock::now();
      std::string in = bench::ReadFile(gift);
      ok = bench::WritePlainly(plain, bytes);
      base = std::min(base, Seconds(t0));
      ok = ok && !in.empty();
    }
    // The same bytes saved as a save does: temporary file, flushed, renamed.
    // Read into a fresh string as above, so both start from the same heap.
    t0 = std::chrono::steady_clock::now();
    std::string in = bench::ReadFile(gift);
    DosFile f;
    ok = CreateWrite(f, plain) && WriteBlock(f, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             static_cast<long>(bytes.size())) && CommitWrite(f) && ok;
    saved = std::min(saved, Seconds(t0));
    if (!ok || in.empty()) failed = true;
  }
  if (failed) bench::FigureFailed("GIFT, 100 questions, checked or saved", nullptr);
  bench::PrintFigure("GIFT, 100 questions, to a question file", conv * 1e6, "us", base * 1e6, "us r+w", conv / base,
                     "<= 3");
  bench::PrintFigure("GIFT, 100 questions, against a save of the bytes", conv * 1e6, "us", saved * 1e6, "us r+save",
                     conv / saved, "-");
  bench::PrintFigure("  of it: read and converted, nothing written", checked * 1e6, "us", base * 1e6, "us r+w",
                     checked / base, "-");
  bench::PrintFigure("  of it: the bytes saved (read, flushed, renamed)", saved * 1e6, "us", base * 1e6, "us r+w",
                     saved / base, "-");
  ::unlink(gift.c_str());
  ::unlink(qzl.c_str());
  ::unlink(plain.c_str());
}

// Reading `in` and writing `bytes` to `out` as plainly as can be: the baseline.
bool ReadAndWrite(const std::string& in, const std::string& out, const std::string& bytes) {
  std::string data = bench::ReadFile(in);
  return bench::WritePlainly(out, bytes) && !data.empty();
}

// Reading `in`, a zip package, and each of its entries through libzip, then
// writing `bytes` to `out` plainly: what the library's own work costs.
bool ReadUnzipAndWrite(const std::string& in, const std::string& out, const std::string& bytes) {
  std::string data = bench::ReadFile(in);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(data.data(), data.size(), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  bool ok = archive != nullptr;
  const zip_int64_t entries = ok ? zip_get_num_entries(archive, 0) : 0;
  std::string entry;
  for (zip_int64_t i = 0; ok && i < entries; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    zip_file_t* f = zip_stat_index(archive, index, 0, &st) == 0 ? zip_fopen_index(archive, index, 0) : nullptr;
    entry.resize(f ? st.size : 0);
    ok = f && zip_fread(f, entry.data(), st.size) == static_cast<zip_int64_t>(st.size);
    if (f) zip_fclose(f);
  }
  if (archive) zip_discard(archive);
  else if (source) zip_source_free(source);
  zip_error_fini(&error);
  ok = ok && bench::WritePlainly(out, bytes);
  return ok && entries > 0;
}

// Reading `in`, zipping `entries` through libzip (which takes each one's
// CRC) as a package is made, then writing the archive to `out` plainly, or
// saving it: what the library's own work costs.
struct Entry {
  std::string name, bytes;
};
bool ReadZipAndWrite(const std::string& in, const std::string& out, const std::vector<Entry>& entries, bool save) {
  std::string data = bench::ReadFile(in), zip;
  {
    ZipWriter z(zip);
    for (const Entry& e : entries)
      if (!z.addView(e.name, e.bytes)) return false;
    if (!z.finish()) return false;
  }
  if (save) return WriteWholeFile(out, zip).ok() && !data.empty();
  return bench::WritePlainly(out, zip) && !data.empty();
}

// Reading `in` and saving `bytes` to `out` as a save does: a temporary file,
// flushed, renamed.
bool ReadAndSave(const std::string& in, const std::string& out, const std::string& bytes) {
  std::string data = bench::ReadFile(in);
  return WriteWholeFile(out, bytes).ok() && !data.empty();
}

// Standard output sent to a file of the folder for a while, emptied before
// each conversion, so that "-" writes as plainly as the baseline does.
struct StdoutToFile {
  int saved = -1, fd = -1;
  explicit StdoutToFile(const std::string& path) {
    std::fflush(stdout);
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    saved = ::dup(STDOUT_FILENO);
    if (fd >= 0 && saved >= 0) ::dup2(fd, STDOUT_FILENO);
  }
  bool ok() const { return fd >= 0 && saved >= 0; }
  void empty() const {
    if (::ftruncate(STDOUT_FILENO, 0) != 0 || ::lseek(STDOUT_FILENO, 0, SEEK_SET) != 0) std::abort();
  }
  ~StdoutToFile() {
    if (saved >= 0) ::dup2(saved, STDOUT_FILENO);
    if (saved >= 0) ::close(saved);
    if (fd >= 0) ::close(fd);
  }
};

// `in` converted to `out` (of format `to`), the least time of 30 rounds each,
// three ways: saved, against reading `in` and writing the same bytes plainly
// (the figure as set); written to standard output, against the same
// baseline (the conversion's own cost); saved, against reading `in` and
// saving the same bytes (the save's cost on both sides); for a package,
// also against reading its entries through libzip and writing the bytes;
// for a package made, also against zipping its entries through libzip and
// writing or saving the archive.
void ConversionFigure(Setup& s, const char* figure, const std::string& in, const std::string& out, Format to,
                      const char* goal, bool package = false) {
  if (s.convert(in, out) != 0) return bench::FigureFailed(figure, nullptr);
  std::string bytes = bench::ReadFile(out), plain = s.dir + "/PLAIN.OUT", piped = s.dir + "/STDOUT.OUT";
  double conv = 1e30, toStdout = 1e30, base = 1e30, saved = 1e30, unzipped = 1e30, zipped = 1e30,
         zippedSaved = 1e30;
  bool failed = false;
  // The entries of a package made, as they went into it.
  std::vector<Entry> entries;
  if (to == Format::Qti) {
    ZipReader z(bytes);
    const char* why = nullptr;
    for (const char* name : {"imsmanifest.xml", "assessment.xml"})
      if (Entry e{name, {}}; z.read(name, e.bytes, why)) entries.push_back(std::move(e));
    if (entries.size() != 2) return bench::FigureFailed(figure, nullptr);
  }
  {
    StdoutToFile redirect(piped);
    failed = !redirect.ok();
    for (int r = 0; r < 30 && !failed; ++r) {
      auto t0 = std::chrono::steady_clock::now();
      if (s.convert(in, out) != 0) failed = true;
      conv = std::min(conv, Seconds(t0));
      redirect.empty();
      t0 = std::chrono::steady_clock::now();
      if (s.convert(in, "-", false, to) != 0) failed = true;
      toStdout = std::min(toStdout, Seconds(t0));
      t0 = std::chrono::steady_clock::now();
      if (!ReadAndWrite(in, plain, bytes)) failed = true;
      base = std::min(base, Seconds(t0));
      t0 = std::chrono::steady_clock::now();
      if (!ReadAndSave(in, plain, bytes)) failed = true;
      saved = std::min(saved, Seconds(t0));
      if (!package) continue;
      t0 = std::chrono::steady_clock::now();
      if (!ReadUnzipAndWrite(in, plain, bytes)) failed = true;
      unzipped = std::min(unzipped, Seconds(t0));
    }
  }
  // The zipping apart, after the rounds above, so that it leaves their
  // baselines as they were.
  for (int r = 0; r < 30 && !failed && !entries.empty(); ++r) {
    auto t0 = std::chrono::steady_clock::now();
    if (!ReadZipAndWrite(in, plain, entries, false)) failed = true;
    zipped = std::min(zipped, Seconds(t0));
    t0 = std::chrono::steady_clock::now();
    if (!ReadZipAndWrite(in, plain, entries, true)) failed = true;
    zippedSaved = std::min(zippedSaved, Seconds(t0));
  }
  // What went to standard output is what the file holds.
  if (!failed && bench::ReadFile(piped) != bytes) failed = true;
  ::unlink(plain.c_str());
  ::unlink(piped.c_str());
  if (failed) return bench::FigureFailed(figure, nullptr);
  bench::PrintFigure(figure, conv * 1e6, "us", base * 1e6, "us r+w", conv / base, goal);
  bench::PrintFigure("  to standard output (-), nothing saved", toStdout * 1e6, "us", base * 1e6, "us r+w",
                     toStdout / base, "-");
  bench::PrintFigure("  saved, against a save of the same bytes", conv * 1e6, "us", saved * 1e6, "us r+save",
                     conv / saved, "-");
  if (package)
    bench::PrintFigure("  against its entries read by libzip, and writing", conv * 1e6, "us", unzipped * 1e6,
                       "us r+zip", conv / unzipped, "-");
  if (entries.empty()) return;
  bench::PrintFigure("  to standard output, against zipping too (libzip)", toStdout * 1e6, "us", zipped * 1e6,
                     "us r+zip+w", toStdout / zipped, "-");
  bench::PrintFigure("  saved, against zipping too (libzip) and a save", conv * 1e6, "us", zippedSaved * 1e6,
                     "us r+zip+save", conv / zippedSaved, "-");
}

// A bank of 100 long questions, and the same bank as a QTI package, for the
// figures of the question file's way out and the package's way in.
void ExportFigures(Setup& s) {
  std::string gift = s.dir + "/src.gift", qzl = s.dir + "/BANK.QZL", zip = s.dir + "/bank.zip";
  WriteFile(gift, GiftFile(100));
  if (s.convert(gift, qzl) != 0 || s.convert(qzl, zip) != 0) return bench::FigureFailed(".QZL to the formats", nullptr);
  ConversionFigure(s, "QTI package, 100 questions, to a question file", zip, s.dir + "/FROMQTI.QZL", Format::Qzl,
                   "<= 3", true);
  ConversionFigure(s, ".QZL, 100 questions, to GIFT", qzl, s.dir + "/out.gift", Format::Gift, "<= 1.5");
  ConversionFigure(s, ".QZL, 100 questions, to Moodle XML", qzl, s.dir + "/out.xml", Format::MoodleXml, "<= 1.5");
  ConversionFigure(s, ".QZL, 100 questions, to a QTI package", qzl, s.dir + "/out.zip", Format::Qti, "<= 1.5");
  for (const char* f : {"/src.gift", "/BANK.QZL", "/bank.zip", "/FROMQTI.QZL", "/out.gift", "/out.xml", "/out.zip"})
    ::unlink((s.dir + f).c_str());
}

// Allocations of converting `small` and `large` questions; the difference per
// question must be a fixed number, whatever the file's size.
void AllocationFigure(Setup& s, const char* figure, const std::string& ext, std::string (*make)(int),
                      const std::string& outExt) {
  std::size_t counts[2];
  const int sizes[2] = {10, 100};
  for (int k = 0; k < 2; ++k) {
    std::string in = s.dir + "/in" + ext, out = s.dir + "/OUT" + outExt;
    if (ext == ".QZL") {
      WriteFile(s.dir + "/src.gift", GiftFile(sizes[k]));
      s.convert(s.dir + "/src.gift", in);
    } else {
      WriteFile(in, make(sizes[k]));
    }
    s.convert(in, out);  // once before counting: the C library's own first-use allocations
    std::size_t before = bench::AllocationCount();
    int status = s.convert(in, out);
    counts[k] = bench::AllocationCount() - before;
    if (status != 0) return bench::FigureFailed(figure, nullptr);
  }
  double perQuestion = (static_cast<double>(counts[1]) - static_cast<double>(counts[0])) / (sizes[1] - sizes[0]);
  bench::PrintFigure(figure, perQuestion, "allocs", static_cast<double>(counts[0]), "allocs@10", perQuestion, "0");
}

}  // namespace
}  // namespace qz

int main() {
  qz::bench::PrintFigureHeader();
  qz::Setup s;
  if (s.dir.empty()) return 1;
  qz::SpeedFigure(s);
  qz::ExportFigures(s);
  qz::AllocationFigure(s, "heap allocations per question, GIFT to .QZL", ".gift", qz::GiftFile, ".QZL");
  qz::AllocationFigure(s, "heap allocations per question, Moodle XML to .QZL", ".xml", qz::MoodleFile, ".QZL");
  qz::AllocationFigure(s, "heap allocations per question, .QZL to GIFT", ".QZL", nullptr, ".gift");
  qz::AllocationFigure(s, "heap allocations per question, .QZL to QTI", ".QZL", nullptr, ".zip");
  std::error_code ec;
  std::filesystem::remove_all(s.dir, ec);
  if (ec) return 1;
  return qz::bench::FigureFailures() ? 1 : 0;
}
