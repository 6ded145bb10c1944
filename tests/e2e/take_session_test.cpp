// A student's whole session in a pseudo-terminal: start in a folder with a
// configuration file and question files, load one, answer every question.
#include <gtest/gtest.h>

#include <filesystem>

#include "bank/config.h"
#include "platform/scripted.h"
#include "shell/configcmds.h"
#include "tests/support/fixture.h"
#include "tests/support/pty.h"
#include "tests/support/samples.h"
#include "ui/colours.h"
#include "ui/frame.h"

namespace qz::test {
namespace {

class TakeSession : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteDefaultConfig(dir_.file("quizlant.cfg"));  // found whatever the case
    dir_.write("QUIZ.QZL", QuestionFileBytes(3));
    dir_.write("OTHER.QZL", QuestionFileBytes(5));
    dir_.write("notes.txt", "not a question file");
  }
  PtyOptions options() const {
    PtyOptions o;
    o.dir = dir_.path();
    return o;
  }
  TempDir dir_;
};

TEST_F(TakeSession, LoadAFileThenAnswerEveryQuestion) {
  PtySession s(options());
  ASSERT_TRUE(s.waitForText(std::string(AboutLine(5).view()))) << s.dump();
  EXPECT_FALSE(s.contains("Config file not found"));
  s.send(" ");
  ASSERT_TRUE(s.waitForText("File: NONAME.QZL")) << s.dump();

  s.send("\r");  // File
  ASSERT_TRUE(s.waitForText("Change dir")) << s.dump();
  s.send("\r");  // Load
  ASSERT_TRUE(s.waitForText("Enter File Name")) << s.dump();
  EXPECT_TRUE(s.contains("*.QZL"));
  s.send("\r");
  ASSERT_TRUE(s.waitForText("QUIZ.QZL")) << s.dump();
  EXPECT_TRUE(s.contains("OTHER.QZL"));
  EXPECT_FALSE(s.contains("notes.txt"));
  // Names sort without regard to case: OTHER before QUIZ, so move right once.
  s.send("\x1b[C\r");
  ASSERT_TRUE(s.waitForText("3 Question(s) Loaded")) << s.dump();
  EXPECT_EQ(s.textAt(1, 25, 33), " Status: 3 Question(s) Loaded    ") << s.dump();
  EXPECT_EQ(s.textAt(35, 25, 14), "File: QUIZ.QZL");

  s.send("\x1b[C");  // Run Test
  ASSERT_TRUE(s.waitQuiet());
  s.send("\r");
  for (int q = 1; q <= 3; ++q) {
    ASSERT_TRUE(s.waitForText("Question " + std::to_string(q))) << s.dump();
    s.send("\r");  // choice A, the right one
    ASSERT_TRUE(s.waitForText("Correct.")) << s.dump();
    s.send("\r");
  }
  ASSERT_TRUE(s.waitForText("Test Results")) << s.dump();
  EXPECT_TRUE(s.contains("Questions Correct: 3")) << s.dump();
  EXPECT_TRUE(s.contains("100.00")) << s.dump();
}

// A folder without a configuration file: the user's is read, and Update
// Config would still write into the start-up folder.
TEST_F(TakeSession, AFolderWithoutAConfigurationFileReadsTheUsersOwn) {
  TempDir config, work;
  std::filesystem::create_directory(config.file("quizlantern"));
  WriteDefaultConfig(config.file("quizlantern/QUIZLANT.CFG"));
  PtyOptions o;
  o.dir = work.path();
  o.env = {{"XDG_CONFIG_HOME", config.path()}};
  PtySession s(o);
  ASSERT_TRUE(s.waitForText(std::string(AboutLine(5).view()))) << s.dump();
  EXPECT_FALSE(s.contains("Config file not found"));
}

// Without a sound device the typing of the about panel rings nothing, and
// each signal rings the bell once, however many tones it has.
TEST_F(TakeSession, WithoutASoundDeviceEachSignalRingsTheBellOnce) {
  dir_.write(".asoundrc", "pcm.!default { type nosuchplugin }\n");
  PtyOptions o = options();
  o.env = {{"HOME", dir_.path()}};
  PtySession s(o);
  ASSERT_TRUE(s.waitForText(std::string(AboutLine(5).view()))) << s.dump();
  ASSERT_TRUE(s.waitQuiet(200));
  EXPECT_EQ(s.bells(), 0);
  s.send(" ");
  ASSERT_TRUE(s.waitForText("File: NONAME.QZL")) << s.dump();
  s.send("\r\r\r");  // File, Load, the mask
  ASSERT_TRUE(s.waitForText("QUIZ.QZL")) << s.dump();
  s.send("\x1b[C\r");
  ASSERT_TRUE(s.waitForText("3 Question(s) Loaded")) << s.dump();
  s.send("\x1b[C");  // Run Test
  ASSERT_TRUE(s.waitQuiet());
  s.send("\r");
  ASSERT_TRUE(s.waitForText("Question 1")) << s.dump();
  s.send("\r");  // right: two tones
  ASSERT_TRUE(s.waitForText("Correct.")) << s.dump();
  ASSERT_TRUE(s.waitQuiet(200));
  EXPECT_EQ(s.bells(), 1);
  s.send("\r");
  ASSERT_TRUE(s.waitForText("Question 2")) << s.dump();
  s.send("\x1b[19~");  // F8, a pass: one tone
  ASSERT_TRUE(s.waitForText("Pass")) << s.dump();
  ASSERT_TRUE(s.waitQuiet(200));
  EXPECT_EQ(s.bells(), 2);
}

TEST_F(TakeSession, AnotherSignatureIsRefusedAndNothingChanges) {
  PtySession s(options());
  ASSERT_TRUE(PastAboutPanel(s)) << s.dump();
  ASSERT_TRUE(s.waitForText("File: NONAME.QZL")) << s.dump();
  s.send("\r\r");  // File, Load
  ASSERT_TRUE(s.waitForText("Enter File Name")) << s.dump();
  // Any file: the mask *.* typed over the one offered.
  s.send("*.*\r");
  ASSERT_TRUE(s.waitForText("notes.txt")) << s.dump();
  s.send("\x1b[F\r");  // End: the last name, notes.txt
  ASSERT_TRUE(s.waitForText("Incorrect File.")) << s.dump();
  s.send("\x1b");
  ASSERT_TRUE(s.waitForText("No Questions Loaded")) << s.dump();
  EXPECT_EQ(s.textAt(35, 25, 16), "File: NONAME.QZL");
}

TEST_F(TakeSession, MonochromeBlackOnBlackStaysBlankWhenTheStatusLineChanges) {
  {
    ScriptedMachine m;
    SetMachine(&m);
    ResetBankAndSetup();
    ApplyColourDefaults(test::U().colours, true);
    test::U().colours.screen[22] = test::U().colours.screen[23] = test::U().colours.screen[24] = 0;  // bar and its letters
    WriteConfig(test::S(), dir_.file("quizlant.cfg"));
    SetMachine(nullptr);
  }
  PtyOptions o = options();
  o.term = "xterm-mono";
  PtySession s(o);
  ASSERT_TRUE(PastAboutPanel(s)) << s.dump();
  ASSERT_TRUE(s.waitQuiet(200));
  s.send("\r\r\r");  // File, Load, the mask offered
  ASSERT_TRUE(s.waitForText("QUIZ.QZL")) << s.dump();
  s.send("\x1b[C\r");
  ASSERT_TRUE(s.waitFor([&] { return !s.contains("QUIZ.QZL"); })) << s.dump();
  ASSERT_TRUE(s.waitQuiet(200));
  // The new count shares letters with the old text; none of them may show.
  EXPECT_EQ(s.row(25), std::string(80, ' ')) << s.dump();
}

}  // namespace
}  // namespace qz::test
