#include "formats/docbytes.h"

#include <algorithm>
#include <utility>

namespace qz {

void DocBytes::grow(std::size_t more) {
  std::size_t cap = std::max(2 * cap_, size_ + more);
  // Left as they are: only the bytes written are ever read.
  std::unique_ptr<char[]> bigger = std::make_unique_for_overwrite<char[]>(cap);
  if (size_) std::memcpy(bigger.get(), buf_.get(), size_);
  buf_ = std::move(bigger);
  cap_ = cap;
}

}  // namespace qz
