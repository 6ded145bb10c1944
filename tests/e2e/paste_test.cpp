// A paste into quizedit: keys arriving faster than the screen is drawn are all
// taken, and the screen ends as it does when the same keys are typed one by one.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/fixture.h"
#include "tests/support/pty.h"
#include "tests/support/samples.h"

namespace qz::test {
namespace {

// Lines of words, each ended by Enter; about `size` bytes.
std::string Lines(std::size_t size) {
  std::string s;
  for (int n = 0; s.size() < size; ++n) s += "line " + std::to_string(n) + " of the pasted text\r";
  return s;
}

std::string Letters(std::size_t size) {
  std::string s;
  for (std::size_t n = 0; n < size; ++n) s += static_cast<char>('a' + n * 7 % 26);
  return s;
}

// The screen as the terminal shows it: text, colours and the cursor.
std::string Shown(const PtySession& s) {
  std::string shot = s.dump();
  for (int r = 1; r <= s.rows(); ++r)
    for (int c = 1; c <= s.cols(); ++c)
      shot += std::to_string(s.fg(c, r)) + "/" + std::to_string(s.bg(c, r)) + (s.bold(c, r) ? "b" : "") +
              (s.reverse(c, r) ? "r " : " ");
  shot += " cursor " + std::to_string(s.cursorCol()) + "," + std::to_string(s.cursorRow());
  return shot;
}

struct Case {
  const char* name;
  const char* keys;      // from the menu bar to the field
  const char* shows;     // once the field is there
  std::string text;
  bool monochrome = false;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PasteE2E : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { WriteDefaultConfig(dir_.file("QUIZLANT.CFG")); }

  // quizedit at the field of the case.
  void Open(PtySession& s) {
    ASSERT_TRUE(PastAboutPanel(s)) << s.dump();
    ASSERT_TRUE(s.waitForText("NONAME.QZL")) << s.dump();
    s.send(GetParam().keys);
    ASSERT_TRUE(s.waitForText(GetParam().shows)) << s.dump();
    s.waitQuiet(100);
  }
  PtyOptions options() const {
    PtyOptions o;
    o.program = QZ_BUILD_DIR "/quizedit";
    o.dir = dir_.path();
    if (GetParam().monochrome) o.env = {{"NO_COLOR", "1"}};
    return o;
  }
  TempDir dir_;
};

TEST_P(PasteE2E, EndsAsTypingKeyByKey) {
  const std::string& text = GetParam().text;
  PtySession typed(options()), pasted(options());
  Open(typed);
  Open(pasted);
  if (HasFatalFailure()) return;
  for (char c : text) {
    typed.send(std::string(1, c));
    typed.waitQuiet(2, 2000);
  }
  typed.waitQuiet(200, 10000);
  pasted.paste(text);
  pasted.waitQuiet(200, 10000);
  EXPECT_EQ(Shown(pasted), Shown(typed)) << pasted.dump() << typed.dump();
}

INSTANTIATE_TEST_SUITE_P(Fields, PasteE2E,
    ::testing::Values(Case{"QuestionFields", "e\r", "Question 1/1", Lines(3000)},
                      Case{"WriteToPrompt", "fw", "Enter filename", Letters(2000)},
                      Case{"WriteToPromptMonochrome", "fw", "Enter filename", Letters(500), true}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace qz::test
