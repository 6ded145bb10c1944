#include "formats/zip.h"

#include <zip.h>
#include <zlib.h>

#include <forward_list>
#include <utility>

namespace qz {

std::uint32_t Crc32(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

namespace {

// 1 January 2000, 00:00, so the same bank always gives the same bytes.
constexpr zip_uint16_t kDosTime = 0, kDosDate = ((2000 - 1980) << 9) | (1 << 5) | 1;

}  // namespace

struct ZipWriter::State {
  std::forward_list<std::string> kept;  // the entries' bytes, read when the archive is closed
  zip_source_t* source = nullptr;
  zip_t* archive = nullptr;
  bool ok = true;
};

ZipWriter::ZipWriter(std::string& o) : out(o), s(new State) {
  zip_error_t error;
  zip_error_init(&error);
  s->source = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (s->source) {
    s->archive = zip_open_from_source(s->source, ZIP_TRUNCATE, &error);
    if (s->archive) zip_source_keep(s->source);  // its bytes are read after the archive is closed
  }
  s->ok = s->archive != nullptr;
  zip_error_fini(&error);
}

ZipWriter::~ZipWriter() {
  if (s->archive) zip_discard(s->archive);
  if (s->source) zip_source_free(s->source);
  delete s;
}

bool ZipWriter::add(std::string_view name, std::string bytes) {
  if (!s->ok) return false;
  const std::string& kept = s->kept.emplace_front(std::move(bytes));
  zip_source_t* entry = zip_source_buffer(s->archive, kept.data(), kept.size(), 0);
  zip_int64_t index = entry ? zip_file_add(s->archive, std::string(name).c_str(), entry, ZIP_FL_ENC_UTF_8) : -1;
  if (index < 0) {
    if (entry) zip_source_free(entry);
    return s->ok = false;
  }
  auto i = static_cast<zip_uint64_t>(index);
  s->ok = zip_set_file_compression(s->archive, i, ZIP_CM_STORE, 0) == 0 &&
          zip_file_set_dostime(s->archive, i, kDosTime, kDosDate, 0) == 0;
  return s->ok;
}

bool ZipWriter::finish() {
  if (!s->ok) return false;
  int closed = zip_close(s->archive);
  if (closed != 0) return false;
  s->archive = nullptr;
  zip_stat_t st;
  if (zip_source_stat(s->source, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || zip_source_open(s->source) != 0)
    return false;
  std::size_t at = out.size();
  out.resize(at + st.size);
  zip_int64_t n = zip_source_read(s->source, out.data() + at, st.size);
  zip_source_close(s->source);
  if (n < 0 || static_cast<zip_uint64_t>(n) != st.size) {
    out.resize(at);
    return false;
  }
  return true;
}

struct ZipReader::State {
  zip_source_t* source = nullptr;
  zip_t* archive = nullptr;
};

ZipReader::ZipReader(std::string_view bytes, ZipLimits limits) : s(new State), limits_(limits) {
  zip_error_t error;
  zip_error_init(&error);
  s->source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (s->source) s->archive = zip_open_from_source(s->source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!s->archive) {
    int code = zip_error_code_zip(&error);
    error_ = code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS ? "not a zip archive, or a damaged one"
             : code == ZIP_ER_MEMORY                       ? "out of memory"
                                                           : "a zip archive that cannot be read";
  } else if (zip_get_num_entries(s->archive, 0) > limits_.entries) {
    error_ = "more entries than a question package holds";
  }
  zip_error_fini(&error);
}

ZipReader::~ZipReader() {
  if (s->archive) zip_discard(s->archive);
  else if (s->source) zip_source_free(s->source);
  delete s;
}

bool ZipReader::read(std::string_view name, std::string& out, const char*& why) {
  out.clear();
  if (error_) return why = error_, false;
  zip_int64_t index = zip_name_locate(s->archive, std::string(name).c_str(), ZIP_FL_ENC_GUESS);
  if (index < 0) return why = "no such entry in the package", false;
  auto i = static_cast<zip_uint64_t>(index);
  zip_stat_t st;
  if (zip_stat_index(s->archive, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE))
    return why = "an entry that cannot be read", false;
  if (st.size > limits_.entryBytes || st.size > limits_.totalBytes - taken_)
    return why = "an entry larger than a question package holds", false;
  if (st.size > (st.comp_size + 1) * limits_.ratio) return why = "an entry packed beyond any text's ratio", false;
  zip_file_t* f = zip_fopen_index(s->archive, i, 0);
  if (!f) return why = "an entry packed in a way that cannot be read, or encrypted", false;
  out.resize(st.size);
  zip_int64_t n = st.size ? zip_fread(f, out.data(), st.size) : 0;
  // The end must come next, where the CRC is checked: the size in the
  // directory is the size.
  char extra;
  bool end = n >= 0 && zip_fread(f, &extra, 1) == 0;
  zip_fclose(f);
  if (n < 0 || static_cast<zip_uint64_t>(n) != st.size || !end) {
    out.clear();
    return why = "a damaged entry (its size or CRC does not match)", false;
  }
  taken_ += st.size;
  return true;
}

}  // namespace qz
