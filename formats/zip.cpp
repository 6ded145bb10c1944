#include "formats/zip.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <forward_list>
#include <utility>

#include "platform/host.h"

namespace qz {

namespace {

// The entries' time: 1 January 2000, 00:00, so that the same bank always
// gives the same bytes.  libzip takes it as local time and gives it back
// so; found once, as finding it reads the time zone anew.
time_t EntryTime() {
  static const auto t = static_cast<time_t>(LocalMidnight(2000, 1, 1));
  return t;
}

}  // namespace

// The archive is written straight into the caller's string, from `base` on:
// a source libzip writes to (and seeks in, to finish the entries' headers).
struct ZipWriter::State {
  std::string* out = nullptr;
  std::size_t base = 0;          // where the archive begins in `out`
  std::uint64_t readAt = 0, writeAt = 0;
  bool writing = false, written = false;
  zip_error_t error;
  std::forward_list<std::string> kept;  // the bytes of entries added as strings
  // The entries, their bytes and their names' bytes, all read when the archive is closed.
  std::uint64_t entries = 0, entryBytes = 0, names = 0;
  zip_source_t* source = nullptr;
  zip_t* archive = nullptr;
  bool ok = true;

  std::uint64_t size() const { return out->size() - base; }
  zip_int64_t fail(int code) {
    zip_error_set(&error, code, 0);
    return -1;
  }
  // `at` moved as the seek asks; -1 (`at` as it was) when that falls outside
  // the archive's bytes.
  zip_int64_t seek(void* data, zip_uint64_t len, std::uint64_t& at) {
    zip_int64_t to = zip_source_seek_compute_offset(at, size(), data, len, &error);
    if (to < 0) return -1;
    at = static_cast<std::uint64_t>(to);
    return 0;
  }

  static zip_int64_t Callback(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* st = static_cast<State*>(user);
    std::string& o = *st->out;
    switch (cmd) {
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                              ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE,
                                              ZIP_SOURCE_REMOVE, -1);
      case ZIP_SOURCE_OPEN:
        st->readAt = 0;
        return 0;
      case ZIP_SOURCE_READ: {
        std::uint64_t n = std::min<std::uint64_t>(len, st->size() - std::min(st->readAt, st->size()));
        if (n) std::memcpy(data, o.data() + st->base + st->readAt, n);
        st->readAt += n;
        return static_cast<zip_int64_t>(n);
      }
      case ZIP_SOURCE_CLOSE: return 0;
      case ZIP_SOURCE_STAT: {
        auto* z = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &st->error);
        if (!z) return -1;
        zip_stat_init(z);
        z->size = st->size();
        z->comp_size = z->size;
        z->comp_method = ZIP_CM_STORE;
        z->encryption_method = ZIP_EM_NONE;
        z->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&st->error, data, len);
      case ZIP_SOURCE_FREE: return 0;  // the state belongs to the writer
      case ZIP_SOURCE_SEEK: return st->seek(data, len, st->readAt);
      case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(st->readAt);
      case ZIP_SOURCE_BEGIN_WRITE:
        o.resize(st->base);  // nothing was there before: the archive is new
        st->writeAt = 0;
        st->writing = true;
        return 0;
      case ZIP_SOURCE_WRITE: {
        if (!st->writing) return st->fail(ZIP_ER_INTERNAL);
        std::size_t at = st->base + static_cast<std::size_t>(st->writeAt);
        const char* bytes = static_cast<const char*>(data);
        if (at == o.size()) {
          o.append(bytes, len);
        } else {  // a header written again, after its entry
          if (at + len > o.size()) o.resize(at + len);
          if (len) std::memcpy(o.data() + at, bytes, len);
        }
        st->writeAt += len;
        return static_cast<zip_int64_t>(len);
      }
      case ZIP_SOURCE_SEEK_WRITE: return st->seek(data, len, st->writeAt);
      case ZIP_SOURCE_TELL_WRITE: return static_cast<zip_int64_t>(st->writeAt);
      case ZIP_SOURCE_COMMIT_WRITE:
        st->writing = false;
        st->written = true;
        return 0;
      case ZIP_SOURCE_ROLLBACK_WRITE:
      case ZIP_SOURCE_REMOVE:
        o.resize(st->base);
        st->writing = false;
        return 0;
      default: return st->fail(ZIP_ER_OPNOTSUPP);
    }
  }
};

ZipWriter::ZipWriter(std::string& o) : out(o), s(new State) {
  s->out = &o;
  s->base = o.size();
  zip_error_init(&s->error);
  zip_error_t error;
  zip_error_init(&error);
  s->source = zip_source_function_create(State::Callback, s, &error);
  if (s->source) {
    s->archive = zip_open_from_source(s->source, ZIP_TRUNCATE, &error);
    if (s->archive) zip_source_keep(s->source);  // freed by the writer, after the archive
  }
  s->ok = s->archive != nullptr;
  zip_error_fini(&error);
}

ZipWriter::~ZipWriter() {
  if (s->archive) zip_discard(s->archive);
  if (s->source) zip_source_free(s->source);
  if (!s->written) out.resize(s->base);
  zip_error_fini(&s->error);
  delete s;
}

bool ZipWriter::add(std::string_view name, std::string bytes) {
  if (!s->ok) return false;
  return addView(name, s->kept.emplace_front(std::move(bytes)));
}

bool ZipWriter::addView(std::string_view name, std::string_view bytes) {
  if (!s->ok) return false;
  s->entries += 1;
  s->entryBytes += bytes.size();
  s->names += name.size();
  zip_source_t* entry = zip_source_buffer(s->archive, bytes.data(), bytes.size(), 0);
  zip_int64_t index = entry ? zip_file_add(s->archive, std::string(name).c_str(), entry, ZIP_FL_ENC_UTF_8) : -1;
  if (index < 0) {
    if (entry) zip_source_free(entry);
    return s->ok = false;
  }
  auto i = static_cast<zip_uint64_t>(index);
  s->ok = zip_set_file_compression(s->archive, i, ZIP_CM_STORE, 0) == 0 &&
          zip_file_set_mtime(s->archive, i, EntryTime(), 0) == 0;
  return s->ok;
}

bool ZipWriter::finish() {
  if (!s->ok) return false;
  // Room for the whole archive at once: the entries, and for each a local and
  // a central header with its name and extra fields.
  out.reserve(s->base + s->entryBytes + 2 * s->names + s->entries * 256 + 256);
  int closed = zip_close(s->archive);
  if (closed != 0) return false;
  s->archive = nullptr;
  return s->written;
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
  auto room = [](void* to, std::size_t size) {
    auto& o = *static_cast<std::string*>(to);
    o.resize(size);
    return o.data();
  };
  if (readInto(name, room, &out, why)) return true;
  out.clear();
  return false;
}

bool ZipReader::read(std::string_view name, Bytes& out, const char*& why) {
  out = Bytes{};
  auto room = [](void* to, std::size_t size) {
    auto& o = *static_cast<Bytes*>(to);
    o.data.reset(new char[size ? size : 1]);
    o.size = size;
    return o.data.get();
  };
  if (readInto(name, room, &out, why)) return true;
  out = Bytes{};
  return false;
}

bool ZipReader::readInto(std::string_view name, char* (*room)(void*, std::size_t), void* to, const char*& why) {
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
  char* into = room(to, static_cast<std::size_t>(st.size));
  zip_int64_t n = st.size ? zip_fread(f, into, st.size) : 0;
  // The end must come next, where the CRC is checked: the size in the
  // directory is the size.
  char extra;
  bool end = n >= 0 && zip_fread(f, &extra, 1) == 0;
  zip_fclose(f);
  if (n < 0 || static_cast<zip_uint64_t>(n) != st.size || !end)
    return why = "a damaged entry (its size or CRC does not match)", false;
  taken_ += st.size;
  return true;
}

}  // namespace qz
