/*
 * Copies colours from gColours into the toolkit's input, picker and menu settings. These are
 * copies, so a later change to the scheme shows there only after the functions run again.
 */
#include "toolkit/widgets.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/frame.h"

namespace qz {

void HandColoursToToolkit() {
  Colour prompt = gColours.Prompt();
  Colour hi = gColours.PromptHighlight();
  Colour bar = gColours.Bar();

  gInput.promptFg = prompt.fg;
  gInput.promptBg = prompt.bg;
  // Number and text fields look like their prompt by default; ColourSetup replaces these two for
  // its own screen.
  gInput.fieldFg = prompt.fg;
  gInput.fieldBg = prompt.bg;
  gInput.highlightFg = hi.fg;
  gInput.highlightBg = hi.bg;
  gInput.errorFg = gColours.BarKey();
  gInput.errorBg = bar.bg;
  gInput.errorRow = 25;
  gInput.fillChar = ' ';

  gPicker.fg = prompt.fg;
  gPicker.bg = prompt.bg;
  gPicker.dirFg = gColours.BarKey();
  gPicker.dirBg = prompt.bg;
  gPicker.highlightFg = hi.fg;
  gPicker.highlightBg = hi.bg;
  gPicker.reportFileError = [] { FileErrorReport(); };
}

void MenuColoursFromScheme(MenuSettings& s) {
  Colour bar = gColours.Bar();
  Colour hi = gColours.MenuHighlight();
  s.barFg = bar.fg;
  s.barBg = bar.bg;
  s.keyFg = gColours.BarKey();
  s.highlightFg = hi.fg;
  s.highlightBg = hi.bg;
  // Blank marks leave the highlight colours alone to show the current pick.
  s.markLeft = s.markRight = ' ';
}

}  // namespace qz
