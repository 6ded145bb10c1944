// The test run: every question once on the test window, answered with the
// highlight box, with help, hints, pass, abort and a time limit per question.
#include "bank/config.h"
#include "testrun/testrun.h"
#include "toolkit/draw.h"
#include "toolkit/keyboard.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/frame.h"
#include "ui/program.h"

namespace qz {

namespace {

struct TestRun {
  int orderIndex = 0;
  int shown = 0;
  char correct = 'A';
  int highlight = 1;
  bool passed = false;
  bool aborted = false;
  bool timeUp = false;
  int limit = 0;
  Deadline deadline;
  bool frozen = false;  // the screen cannot be shown: the time stands still
  int secondsLeft = 0;
  std::int16_t savedChoices[5] = {kNoEntry, kNoEntry, kNoEntry, kNoEntry, kNoEntry};
  // While a run is on: the question before it, and whether the one on screen
  // has its choices shuffled.
  bool active = false;
  bool shuffled = false;
  int savedSlot = 0, savedNumber = 0;
};
TestRun gRun;

void PutShuffledChoicesBack() {
  if (!gRun.shuffled) return;
  for (int j = 0; j < 5; ++j) gBank.current().choiceEntries[j] = gRun.savedChoices[j];
  gRun.shuffled = false;
}

const TestOptions& Opts() { return gBank.options; }
bool FeedbackOn() { return Opts().informRightWrong || Opts().informCorrectAnswer; }
void Tone(int hz, int ms) {
  if (gSetup.sound) M().tone(hz, ms);
}
void Sound(void (*tone)()) {
  if (gSetup.sound) tone();
}

int TextFg() { return gColours.TestText(); }
int Back() { return gColours.TestBackground(); }

// A border line across the window: its two end pieces and 78 lines between.
void DrawRule(int row, char left, char right) {
  Colour b = gColours.TestBorder();
  Text<80> s;
  s += left;
  s += Repeat('\xC4', 78);
  s += right;
  WriteAt(1, row, b.fg, b.bg, s);
}

void DrawSeparator() { DrawRule(9, '\xC7', '\xB6'); }
void DrawBottomLine() { DrawRule(24, '\xD3', '\xBD'); }

void WriteHintsLine() {
  if (Opts().hintsAllowed == 0) return;
  Text<40> s("Hints: ");
  s += NumText(gTally.hintsUsed);
  s += "/";
  s += NumText(Opts().hintsAllowed);
  s += "   ";
  WriteAt(37, 3, gColours.TestStatus(), Back(), s);
}

void WriteStatusLine() {
  if (!FeedbackOn()) return;
  Text<40> s("Status: ");
  s += NumText(gTally.correct);
  s += "/";
  s += NumText(gTally.answered);
  WriteAt(21, 3, gColours.TestStatus(), Back(), s);
}

constexpr BarText kTestKeys = BarWithKeys(" F1-Help  F5-Hint  F8-Pass  F10-Abort Test  \x18/\x19 Select Answer",
                                          {"F1", "F5", "F8", "F10", "\x18", "\x19"});

void DrawKeyBar() { DrawBar(25, kTestKeys); }

void DrawTestWindow() {
  Colour b = gColours.TestBorder();
  DrawFrame(1, 2, 80, 24, FrameStyle::DoubleVSingleH, b.fg, b.bg);
  ClearRect(2, 3, 79, 23, TextFg(), Back());
  DrawSeparator();
  WriteCentred(1, 80, 2, gColours.TestPrompts(), b.bg, " Test ");
  DrawKeyBar();
  WriteAt(57, 3, gColours.TestStatus(), Back(), "Answer:");
  WriteHintsLine();
  WriteStatusLine();
}

int HighlightRow() { return 9 + 3 * (gRun.highlight - 1); }

void DrawHighlight() {
  if (gRun.highlight > gRun.shown) gRun.highlight = 1;
  if (gRun.highlight < 1) gRun.highlight = gRun.shown;
  Colour sel = gColours.TestSelection();
  int r = HighlightRow();
  DrawFrame(1, r, 80, r + 3, FrameStyle::Double, sel.fg, sel.bg);
  char letter = static_cast<char>('A' + gRun.highlight - 1);
  WriteAt(65, 3, gColours.TestPrompts(), Back(), std::string_view(&letter, 1));
}

void EraseHighlight() {
  Colour b = gColours.TestBorder();
  WriteDown(1, 10, b.fg, b.bg, Repeat('\xBA', 14));
  WriteDown(80, 10, b.fg, b.bg, Repeat('\xBA', 14));
  int r = HighlightRow();
  WriteAt(2, r, TextFg(), Back(), Repeat(' ', 78));
  WriteAt(2, r + 3, TextFg(), Back(), Repeat(' ', 78));
  DrawSeparator();
  DrawBottomLine();
}

bool ChoiceBlank(int c) {
  return IsBlank(gBank.choiceLines[2 * c].view()) && IsBlank(gBank.choiceLines[2 * c + 1].view());
}

void ShowQuestion(int position) {
  QuestionRecord& q = gBank.current();
  for (int r = 4; r <= 8; ++r) WriteAt(2, r, TextFg(), Back(), Repeat(' ', 78));
  for (int i = 0; i < 5; ++i) {
    WriteAt(5, 10 + 3 * i, TextFg(), Back(), Repeat(' ', 75));
    WriteAt(5, 11 + 3 * i, TextFg(), Back(), Repeat(' ', 75));
  }
  ClearRect(2, 10, 4, 23, TextFg(), Back());
  for (int i = 0; i < 5; ++i) WriteAt(2, 4 + i, TextFg(), Back(), q.questionLines[i]);

  gRun.correct = q.answer.empty() ? 'A' : q.answer[0];
  LoadChoiceLines(gBank);
  int m = 0;
  for (int c = 0; c < 5; ++c)
    if (!ChoiceBlank(c)) ++m;
  if (Opts().randomizeChoices) {
    gRun.correct = ShuffleChoices(q, m, gRun.correct, gRun.savedChoices);
    gRun.shuffled = true;
    LoadChoiceLines(gBank);
  }

  char next = 'A';
  int row = 10;
  gRun.shown = 0;
  for (int c = 0; c < 5; ++c) {
    if (ChoiceBlank(c)) {
      if (gRun.correct > next) --gRun.correct;
      continue;
    }
    WriteAt(5, row, TextFg(), Back(), gBank.choiceLines[2 * c]);
    WriteAt(5, row + 1, TextFg(), Back(), gBank.choiceLines[2 * c + 1]);
    char label[3] = {next, '.', ' '};
    WriteAt(2, row, gColours.TestPrompts(), Back(), std::string_view(label, 3));
    row += 3;
    ++gRun.shown;
    ++next;
  }

  Text<40> s("Question ");
  s += NumText(position);
  s += "/";
  s += NumText(gBank.questionCount);
  // Blanks over a longer earlier count, up to the status at column 21.
  while (s.size() < 19) s += ' ';
  WriteAt(2, 3, gColours.TestPrompts(), Back(), s);
}

// One poll of the keyboard, with the time check and the lock indicators.
// While the screen cannot be shown the time limit stands still: the seconds
// left are kept, and the deadline set again from them once it shows.
KeyWord Poll() {
  KeyWord k = PollKey();
  if (gRun.limit != 0) {
    TimeOfDay now = M().timeOfDay();
    if (!M().screenShown()) {
      if (!gRun.frozen) gRun.secondsLeft = SecondsLeft(now, gRun.deadline);
      gRun.frozen = true;
    } else {
      if (gRun.frozen) gRun.deadline = DeadlineAfter(now, gRun.secondsLeft);
      gRun.frozen = false;
      if (TimeIsUp(now, gRun.deadline)) gRun.timeUp = true;
    }
  }
  if (IdleRoutine idle = CurrentIdleRoutine()) idle();
  return k;
}

// Sleeps until a key comes or the deadline second begins.
void PollWait() {
  if (gRun.limit == 0 || gRun.frozen) {
    PollPause();
    return;
  }
  TimeOfDay at{gRun.deadline.hour, gRun.deadline.minute, gRun.deadline.second, 0};
  PollPause(&at);
}

// Polls until Esc or the time is up (the help and hint windows).
void WaitEscOrTime() {
  for (;;) {
    KeyWord k = Poll();
    if (gRun.timeUp || (k != 0 && ByCharacter(k) == key::Esc)) return;
    if (k == 0) PollWait();
  }
}

void HelpWindow() {
  static constexpr std::string_view kCommon[] = {
      "----------------------------------------------",
      "Use  the Up and  Down arrow  keys to move  the",
      "highlite box  to the answer that  you think is",
      "correct, and press <Enter> to move to the next",
      "question.",
  };
  SavedScreen screen(2, SlotEnd::kReleased);
  CursorOff();
  Colour f = gColours.WindowFrame();
  Colour t = gColours.WindowText();
  DrawFrame(16, 6, 65, 22, FrameStyle::Single, f.fg, f.bg);
  ClearRect(17, 7, 64, 21, t.fg, t.bg);
  WriteAt(38, 6, t.fg, t.bg, " Help ");
  WriteAt(18, 7, t.fg, t.bg, "Test Commands");
  WriteAt(61, 22, t.fg, t.bg, "Esc");
  for (int i = 0; i < 5; ++i) WriteAt(18, 8 + i, t.fg, t.bg, kCommon[i]);
  if (gProgram.testHelp)
    for (int i = 0; i < 4; ++i) WriteAt(18, 15 + i, t.fg, t.bg, (*gProgram.testHelp)[i]);
  WaitEscOrTime();
  CursorOn();
}

void Hint() {
  const QuestionRecord& q = gBank.current();
  int allowed = Opts().hintsAllowed;
  if (allowed == 0 || IsBlank(q.hint.view()) || gTally.hintsUsed == allowed) {
    Sound(ShortTone);
    return;
  }
  {
    SavedScreen screen(2, SlotEnd::kReleased);
    EraseHighlight();
    CursorOff();
    Colour h = gColours.TestHints();
    DrawBox(10, 6, 70, 8, FrameStyle::Single, h.fg, h.bg);
    WriteAt(11, 7, h.fg, h.bg, q.hint);
    WriteAt(66, 8, h.fg, h.bg, "Esc");
    ++gTally.hintsUsed;
    WaitEscOrTime();
    CursorOn();
  }
  WriteHintsLine();
}

// The answer loop of one question; returns the selected letter (meaningless
// when the question was passed or the run aborted).
char AnswerLoop() {
  gRun.passed = false;
  WriteAt(66, 3, gColours.TestPrompts(), Back(), " ");
  GotoXY(66, 3);
  CursorOn();
  for (;;) {
    KeyWord k = 0;
    for (;;) {
      k = Poll();
      if (gRun.timeUp || ScanOf(k) != 0) break;
      if (k == 0) PollWait();
    }
    KeyWord pressed = gRun.timeUp ? key::F8 : ByCharacter(k);
    switch (pressed) {
      case key::Down:
      case key::Up:
        EraseHighlight();
        gRun.highlight += pressed == key::Down ? 1 : -1;
        DrawHighlight();
        break;
      case key::F1:
        HelpWindow();
        break;
      case key::F5:
        Hint();
        break;
      case key::F8: {
        EraseHighlight();
        Sound(HighTone);
        if (FeedbackOn()) {
          char msg[] = "Pass, the correct answer is X.";
          msg[28] = gRun.correct;
          NoticeBox(25, 19, msg);
        } else {
          NoticeBox(46, 19, "Pass.");
        }
        gRun.passed = true;
        return 0;
      }
      case key::F10:
        EraseHighlight();
        Sound(ShortTone);
        ErrorBox(50, 20, "Test aborted.");
        gRun.aborted = true;
        return 0;
      case key::Enter:
        return static_cast<char>('A' + gRun.highlight - 1);
      default:
        break;
    }
    GotoXY(66, 3);
  }
}

// One question from display to count.
void AskQuestion(int position) {
  gRun.highlight = 1;
  ShowQuestion(position);
  GotoXY(66, 3);
  DrawHighlight();
  gRun.timeUp = false;
  gRun.frozen = false;
  gRun.limit = Opts().timeLimit;
  if (gRun.limit != 0) gRun.deadline = DeadlineAfter(M().timeOfDay(), gRun.limit);
  char selected = AnswerLoop();
  EraseHighlight();
  PutShuffledChoicesBack();
  if (gRun.aborted) return;

  if (gRun.passed) {
    ++gTally.passed;
  } else if (selected == gRun.correct) {
    if (FeedbackOn()) {
      Tone(800, 150);
      Tone(600, 100);
      NoticeBox(43, 19, "Correct.");
    }
    ++gTally.correct;
  } else {
    if (FeedbackOn()) Sound(LowTone);
    if (Opts().informCorrectAnswer) {
      char msg[] = "Wrong, the correct answer is X.";
      msg[29] = gRun.correct;
      NoticeBox(25, 19, msg);
    } else if (Opts().informRightWrong) {
      NoticeBox(43, 19, "Wrong.");
    }
    ++gTally.wrong;
  }
  ClearRect(20, 18, 79, 23, TextFg(), Back());
  ++gTally.answered;
  WriteStatusLine();
}

}  // namespace

void RunTest() {
  SavedScreen screen(1, SlotEnd::kReleased);
  gRun = TestRun{};
  bool randomized = Opts().randomizeQuestions;
  if (randomized) {
    ShuffleQuestionOrder();
    // An order that could not be filled (slots in use short of the count)
    // falls back to the stored order rather than asking slot 0.
    int count = gBank.questionCount;
    if (count < 1 || count > kMaxQuestions || gQuestionOrder[count] == 0) randomized = false;
  }
  gRun.savedSlot = gBank.currentSlot;
  gRun.savedNumber = gBank.currentNumber;
  gRun.active = true;
  gTally = TestTally{};
  DrawTestWindow();

  int position = 1;
  if (randomized) {
    gRun.orderIndex = 1;
    gBank.currentSlot = gQuestionOrder[1];
    gBank.currentNumber = 1;
  } else {
    FirstQuestion(gBank);
  }
  for (;;) {
    AskQuestion(position);
    if (gRun.aborted) break;
    bool last = randomized ? gRun.orderIndex >= gBank.questionCount
                           : gBank.current().nextLink == kLastMark;
    if (last) break;
    ++position;
    if (randomized) {
      ++gRun.orderIndex;
      gBank.currentSlot = gQuestionOrder[gRun.orderIndex];
      gBank.currentNumber = position;
    } else {
      NextQuestion(gBank);
    }
  }
  if (!gRun.aborted) ShowResults();
  AbandonTestRun();
}

void AbandonTestRun() {
  if (!gRun.active) return;
  PutShuffledChoicesBack();
  gBank.currentSlot = gRun.savedSlot;
  gBank.currentNumber = gRun.savedNumber;
  LoadChoiceLines(gBank);
  gRun.active = false;
}

bool TestRunActive() { return gRun.active; }

void RunTestCommand() {
  if (gBank.verified) {
    RunTest();
    return;
  }
  SavedScreen screen(gProgram.runTestSlot, SlotEnd::kReleased);  // slot 0: none
  gBank.verified = VerifyQuestions();
  if (gBank.verified) RunTest();
}

}  // namespace qz
