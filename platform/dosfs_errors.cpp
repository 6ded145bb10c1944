#include <cerrno>

#include "platform/dosfs.h"

namespace qz {

namespace {
int gFileError = 0;
}

int DosErrorFromErrno(int err, bool dirContext) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return dirContext ? 3 : 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EEXIST: return 5;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return 101;
    case EROFS: return 150;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return 152;
    default: return 162;  // EIO and anything else the hardware reports
  }
}

const char* CommandLineFileErrorText(int code) {
  switch (code) {
    case 2: return "no such file";
    case 3: return "no such folder";
    case 4: return "too many open files";
    case 5: return "access denied";
    case 8: return "not enough memory";
    case 100: return "the file ended early";
    case 101: return "the disk is full";
    case 150: return "the disk is read-only";
    case 152: return "no such device";
    default: return "input/output error";
  }
}

void SetFileError(int code) { gFileError = code; }
int PeekFileError() { return gFileError; }
int TakeFileError() {
  int code = gFileError;
  gFileError = 0;
  return code;
}

}  // namespace qz
