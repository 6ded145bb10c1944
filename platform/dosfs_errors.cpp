/*
 * Folds many errno values into a few DOS codes, each nonzero one having its texts in kTexts.
 */
#include <cerrno>

#include "platform/dosfs.h"

namespace qz {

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
    // A spent quota or a file over the size limit is also reported as a full disk.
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

}  // namespace qz
