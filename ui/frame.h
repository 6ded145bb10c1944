// Screen pieces shared by both programs: bars, lock-key indicators, about
// panel, the scrambled display texts and tones.
#pragma once
#include <initializer_list>
#include <iterator>
#include <string_view>

#include "platform/text.h"
#include "toolkit/widgets.h"
#include "ui/colours.h"

namespace qz {

struct Ui;

// The display texts as the program keeps them, turned back into plain text.
Text<255> Unscramble(std::string_view text);

// Unscrambled display texts.
Text<255> BannerText();
Text<255> AboutLine(int n);  // 1-5

// Writes the empty line and the banner to standard output.
void WriteBanner();

// A whole row in Bar colours with its hot letters or key names in BarKey.
struct BarText {
  std::string_view text;
  struct Hot {
    std::string_view key;
    int col;
  } hot[6];
};
void DrawBar(const ColourScheme& c, int row, const BarText& b);

// A bar whose hot texts stand in it in the order given, each found after the
// one before.
consteval BarText BarWithKeys(std::string_view text, std::initializer_list<std::string_view> keys) {
  BarText b{text, {}};
  std::size_t from = 0, n = 0;
  for (std::string_view k : keys) {
    std::size_t at = text.find(k, from);
    if (at == std::string_view::npos || n == std::size(b.hot)) throw "hot text not in the bar";
    b.hot[n++] = {k, static_cast<int>(at) + 1};
    from = at + k.size();
  }
  return b;
}

struct ProgramDescription;

// Row 1 menu bar and row 25 first contents of the program; the lock
// indicators follow.
void DrawMenuBar(const ColourScheme& c, const ProgramDescription& program);
void DrawBottomRow(const ColourScheme& c, const ProgramDescription& program);

// The menu colours of the scheme: bar and pull-downs in Bar, hot letters in
// BarKey, the highlighted pick in MenuHighlight, blanks for the pointer marks.
void MenuColoursFromScheme(const ColourScheme& c, MenuSettings& s);

// The idle routine: the three lock states at the right end of row 25.
void RefreshLockIndicators(const ColourScheme& c);

// The about panel over the main screen; waits for any key.  The caller puts
// the program's background back where the panel stood.
void ShowAboutPanel(Ui& ui);

// Tones; callers sound them only while sound is on.
void ShortTone();  // 500 Hz, 50 ms
void HighTone();   // 1500 Hz, 100 ms
void LowTone();    // 200 Hz, 250 ms

}  // namespace qz
