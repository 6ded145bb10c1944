#include "bank/filed.h"

#include <cstring>
#include <memory>

#include "bank/fields.h"
#include "bank/qfile.h"
#include "platform/dosfs.h"

namespace qz {

namespace {

// The writer of the bank's file image.  It has a buffer of its own: the
// bank's may hold a file opened for loading, not read yet.
void StartImage(FieldWriter& w) {
  alignas(16) static std::uint8_t buffer[kFileBufferSize];
  StartWriter(w, nullptr, buffer);
}

// The file image of the bank as it stands into `image`; false when there was
// no room for it.
bool MakeImage(QuestionBank& b, KeptBytes& image) {
  image.clear();
  FieldWriter w;
  StartImage(w);
  w.keep = &image;
  PutQuestionFile(w, b);
  return w.kept;
}

// Whether the file image of the bank as it stands is other than `image`.
bool ImageDiffers(QuestionBank& b, std::string_view image) {
  FieldWriter w;
  StartImage(w);
  w.comparing = true;
  w.against = image;
  PutQuestionFile(w, b);
  return WriterDiffers(w);
}

// The file image of the bank as it was loaded, made from the file's bytes
// where they are not that image themselves.
bool ImageOfFile(QuestionBank& b) {
  FiledImage& f = b.filed;
  auto scratch = std::make_unique<QuestionBank>();
  bool made = ObtainBankStorage(*scratch) && DecodeQuestionFile(*scratch, f.file.view(), b.fileName).ok() &&
              MakeImage(*scratch, f.image);
  ReleaseBank(*scratch);
  return made;
}

enum class Holds { kSame, kOther, kUnread };

// Whether the file at `path` holds `bytes` and no more; read a block at a
// time: the check runs at every save and allocates nothing.
Holds FileHolds(std::string_view path, std::string_view bytes) {
  DosFile file;
  Holds holds = Holds::kUnread;
  if (OpenRead(file, path) && file.size <= kKeepLimit) {
    alignas(16) std::uint8_t block[8192];
    std::size_t at = 0;
    bool same = true;
    long n;
    while ((n = ReadBlock(file, block, sizeof block)) > 0) {
      std::size_t got = static_cast<std::size_t>(n);
      same = same && at + got <= bytes.size() && std::memcmp(block, bytes.data() + at, got) == 0;
      at += got;
    }
    if (n == 0) holds = same && at == bytes.size() ? Holds::kSame : Holds::kOther;
  }
  CloseFile(file);
  return holds;
}

// The bytes of the file at `path` into `bytes`; false when it cannot be read.
bool ReadFileBytes(std::string_view path, KeptBytes& bytes) {
  DosFile file;
  bool read = false;
  if (OpenRead(file, path) && file.size <= kKeepLimit) {
    if (std::uint8_t* room = bytes.fill(static_cast<std::size_t>(file.size))) {
      long n = ReadBlock(file, room, static_cast<long>(file.size));
      read = n >= 0;
      bytes.resize(read ? static_cast<std::size_t>(n) : 0);
    }
  }
  CloseFile(file);
  return read;
}

}  // namespace

void NoteBankFiled(QuestionBank& b, const QuestionFileResult* pass) {
  FiledImage& f = b.filed;
  // Room for the longest file the writer writes, so that loads and saves of
  // such files allocate nothing.
  for (KeptBytes* k : {&f.file, &f.image, &f.reading, &f.writing}) k->reserve(kLongestQuestionFile);
  bool kept = pass && pass->kept;
  if (kept) f.file.swap(pass->written ? f.writing : f.reading);
  f.fileKept = f.bankIsFile = kept;
  f.imageIsFile = kept && pass->keptIsImage;
  // Without the file's bytes the image is made now, from the bank as it is.
  f.imageKnown = f.imageIsFile || (!kept && MakeImage(b, f.image));
  b.fileStamped = !b.unnamed;
  b.fileEndsEarly = false;
  // The load or save took it from the file it read or wrote.
  bool known = pass && pass->stamp.known;
  b.fileStamp = !b.fileStamped ? FileStamp() : known ? pass->stamp : StampOf(b.fileName);
  b.stampBytesKept = false;
  if (!StampRecent(b.fileStamp)) return;
  if (kept && known) {
    b.stampBytesKept = true;
  } else if (!kept && StampOf(b.fileName) == b.fileStamp) {
    b.stampBytesKept = f.fileKept = ReadFileBytes(b.fileName, f.file);
  }
}

bool FileChangedOnDisk(QuestionBank& b) {
  if (!b.fileStamped) return false;
  // A file that was not there then counts as changed once it is.
  FileStamp now = StampOf(b.fileName);
  if (!now.known) return false;
  if (!(now == b.fileStamp)) return true;
  if (!b.stampBytesKept) return false;
  if (FileHolds(b.fileName, b.filed.file.view()) == Holds::kOther) return true;
  // Unchanged a second after its times: a later change moves them.
  if (!StampRecent(now)) b.stampBytesKept = false;
  return false;
}

bool BankDiffersFromFile(QuestionBank& b) {
  if (b.fileEndsEarly) return true;
  FiledImage& f = b.filed;
  if (!f.imageKnown && f.bankIsFile) {
    // The bank still gives the file's bytes: they are the image (a file the
    // writer wrote reads back into a bank that writes it again).
    if (!ImageDiffers(b, f.file.view())) {
      f.imageKnown = f.imageIsFile = true;
      return false;
    }
    f.imageKnown = ImageOfFile(b);
  }
  // Without an image to compare with, only a save can tell.
  if (!f.imageKnown) return true;
  return ImageDiffers(b, f.imageIsFile ? f.file.view() : f.image.view());
}

}  // namespace qz
