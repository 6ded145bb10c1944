#include "toolkit/widgets.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/frame.h"
#include "ui/ui.h"

namespace qz {

void HandColoursToToolkit(Ui& ui) {
  const ColourScheme& c = ui.colours;
  InputSettings& in = ui.toolkit.input;
  PickerSettings& picker = ui.toolkit.picker;
  Colour prompt = c.Prompt();
  Colour hi = c.PromptHighlight();
  Colour bar = c.Bar();

  in.promptFg = prompt.fg;
  in.promptBg = prompt.bg;
  in.fieldFg = prompt.fg;
  in.fieldBg = prompt.bg;
  in.highlightFg = hi.fg;
  in.highlightBg = hi.bg;
  in.errorFg = c.BarKey();
  in.errorBg = bar.bg;
  in.errorRow = 25;
  in.fillChar = ' ';

  picker.fg = prompt.fg;
  picker.bg = prompt.bg;
  picker.dirFg = c.BarKey();
  picker.dirBg = prompt.bg;
  picker.highlightFg = hi.fg;
  picker.highlightBg = hi.bg;
  picker.reportFileError = [&ui](FileError e) { FileErrorBox(ui, e); };
}

void MenuColoursFromScheme(const ColourScheme& c, MenuSettings& s) {
  Colour bar = c.Bar();
  Colour hi = c.MenuHighlight();
  s.barFg = bar.fg;
  s.barBg = bar.bg;
  s.keyFg = c.BarKey();
  s.highlightFg = hi.fg;
  s.highlightBg = hi.bg;
  s.markLeft = s.markRight = ' ';
}

}  // namespace qz
