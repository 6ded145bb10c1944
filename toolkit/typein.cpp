#include "platform/machine.h"
#include "toolkit/draw.h"
#include "toolkit/widgets.h"

namespace qz {

void TypeIn(int col, int row, int fg, int bg, std::string_view text) {
  Machine& m = M();
  for (std::size_t n = 1; n <= text.size(); ++n) {
    WriteAt(col, row, fg, bg, text.substr(text.size() - n));
    // A key ends the typing with the whole text shown; it is left waiting.
    if (m.click(500, 20, 30)) {
      WriteAt(col, row, fg, bg, text);
      return;
    }
  }
}

}  // namespace qz
