// The colour setup screen: the seven test colour items of the ColourScheme,
// their numbers, a sample and the palette; new numbers are typed in place and
// written back into the test colours when the screen is left with Esc.
#pragma once

namespace qz {

struct Ui;

// Drawn in the bar colours, with the highlighted item and the number fields in
// the highlight colours and the key names in keyFg.  The caller keeps the
// screen in a slot around the call.
void ColourSetup(Ui& ui, int barFg, int barBg, int highlightFg, int highlightBg, int keyFg);

}  // namespace qz
