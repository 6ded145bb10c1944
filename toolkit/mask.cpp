#include <string_view>

#include "toolkit/widgets.h"

namespace qz {

namespace {

// One part (name or extension) against its mask part.  "*" takes any run,
// "?" one character, and "?"s left over at the end of the name match nothing,
// as DOS lets "FILE????" match "FILE".
bool PartMatches(std::string_view m, std::string_view n) {
  std::size_t mi = 0, ni = 0;
  std::size_t starM = std::string_view::npos, starN = 0;
  while (ni < n.size()) {
    if (mi < m.size() && m[mi] == '*') {
      starM = mi++;
      starN = ni;
    } else if (mi < m.size() && (m[mi] == '?' || FoldCase(m[mi]) == FoldCase(n[ni]))) {
      ++mi;
      ++ni;
    } else if (starM != std::string_view::npos) {
      mi = starM + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (mi < m.size() && (m[mi] == '*' || m[mi] == '?')) ++mi;
  return mi == m.size();
}

}  // namespace

bool MaskMatches(std::string_view mask, std::string_view name) {
  if (mask.empty()) return true;
  std::size_t md = mask.rfind('.');
  if (md == std::string_view::npos) return PartMatches(mask, name);
  std::size_t nd = name.rfind('.');
  std::string_view nName = nd == std::string_view::npos ? name : name.substr(0, nd);
  std::string_view nExt = nd == std::string_view::npos ? std::string_view() : name.substr(nd + 1);
  return PartMatches(mask.substr(0, md), nName) && PartMatches(mask.substr(md + 1), nExt);
}

}  // namespace qz
