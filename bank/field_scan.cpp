/*
 * Tests once for AVX2, and reads the fields TakeField finds reaching the block's last byte,
 * appending to its zeroed `out` while Advance fetches further blocks.
 */
#include "bank/field_scan.h"

namespace qz {

bool WideScanAvailable() {
#ifdef QZ_WIDE_SCAN
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide;
#else
  return false;
#endif
}

void ReadFieldAcross(FieldReader& r, const TextRef& out) {
  r.lastEnd = kDataEnd;
  long length = 0;
  while (!r.endOfData && !r.ioError) {
    long p = FindTerminator(r.buf, r.pos, r.got);
    long room = static_cast<long>(out.cap) - *out.len;
    long n = std::min(p - r.pos, room);
    CopyShort(out.buf + *out.len, r.buf + r.pos, n);
    *out.len = static_cast<std::uint16_t>(*out.len + n);
    length += p - r.pos;
    if (p < r.got) {
      r.pos = p;
      r.lastEnd = r.buf[p];
      if (r.buf[p] == kDataEnd) r.endOfData = true;
      break;
    }
    // Here p equals got, so Advance's increment lands on got and makes it refill or note the end.
    r.pos = p - 1;
    Advance(r);
  }
  r.lastLength = length;
  Advance(r);
}

}  // namespace qz
