#include "ui/colours.h"

#include <cstring>

namespace qz {

namespace {
constexpr std::uint8_t kScreenColour[27] = {0, 7, 15, 0, 7, 4, 15, 4, 15, 4, 14, 4, 15, 7,
                                            0, 7, 7,  1, 1, 15, 14, 7, 0, 7, 4, 15, 0};
constexpr std::uint8_t kScreenMono[27] = {7, 0, 0, 7, 15, 0, 15, 0, 7, 0, 15, 0, 15, 0,
                                          7, 0, 15, 0, 0, 7, 7, 15, 7, 0, 15, 0, 7};
// Position 3 is index 2: the test background is 1 here and 0 in monochrome.
constexpr std::uint8_t kTestColour[10] = {7, 1, 1, 15, 14, 7, 14, 4, 0, 7};
constexpr std::uint8_t kTestMono[10] = {15, 0, 0, 15, 7, 15, 0, 7, 0, 7};
}  // namespace

void ApplyColourDefaults(ColourScheme& c, bool monochrome) {
  std::memcpy(c.screen, monochrome ? kScreenMono : kScreenColour, sizeof c.screen);
  std::memcpy(c.test, monochrome ? kTestMono : kTestColour, sizeof c.test);
}

}  // namespace qz
