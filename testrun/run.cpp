// The test run: every question once on the test window, answered with the
// highlight box, with help, hints, pass, abort and a time limit per question.
#include "bank/config.h"
#include "platform/host.h"
#include "testrun/testrun.h"
#include "toolkit/draw.h"
#include "toolkit/keyboard.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/frame.h"
#include "ui/program.h"
#include "ui/ui.h"

namespace qz {

namespace {


void PutShuffledChoicesBack(QuestionBank& bank, RunProgress& run) {
  if (!run.shuffled) return;
  for (int j = 0; j < 5; ++j) bank.current().choiceEntries[j] = run.savedChoices[j];
  run.shuffled = false;
}

// One run over the program's bank, its tally and its progress.
struct Runner {
  Ui& ui;
  QuestionBank& bank;
  const SetupSettings& setup;
  const ProgramDescription& program;
  TestTally& tally;
  RunProgress& run;
  RandomSource& random;
  MouseClick click;        // the last mouse report polled
  int clickedChoice = 0;   // the choice of the last click, and when it came
  long long clickedAtMs = 0;
  bool timeLeftShown;
  RunRecord& record;
  int fileNumber[kMaxQuestions + 1] = {};  // by slot

  explicit Runner(const TestContext& t)
      : ui(t.ui),
        bank(t.bank),
        setup(t.setup),
        program(t.program),
        tally(t.state.tally),
        run(t.state.run),
        random(t.state.random),
        timeLeftShown(t.settings.timeLeft),
        record(t.state.record) {}

  const TestOptions& Opts() { return bank.options; }
  bool FeedbackOn() { return Opts().informRightWrong || Opts().informCorrectAnswer; }
  void Tone(int hz, int ms) {
    if (setup.sound) M().tone(hz, ms);
  }
  void Sound(void (*tone)()) {
    if (setup.sound) tone();
  }

  int TextFg() { return ui.colours.TestText(); }
  int Back() { return ui.colours.TestBackground(); }

  // A border line across the window: its two end pieces and 78 lines between.
  void DrawRule(int row, char left, char right) {
    Colour b = ui.colours.TestBorder();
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
    s += NumText(tally.hintsUsed);
    s += "/";
    s += NumText(Opts().hintsAllowed);
    s += "   ";
    WriteAt(37, 3, ui.colours.TestStatus(), Back(), s);
  }

  void WriteStatusLine() {
    if (!FeedbackOn()) return;
    Text<40> s("Status: ");
    s += NumText(tally.correct);
    s += "/";
    s += NumText(tally.answered);
    WriteAt(21, 3, ui.colours.TestStatus(), Back(), s);
  }

  static constexpr BarText kTestKeys = BarWithKeys(" F1-Help  F5-Hint  F8-Pass  F10-Abort Test  \x18/\x19 Select Answer",
                                            {"F1", "F5", "F8", "F10", "\x18", "\x19"});

  void DrawKeyBar() { DrawBar(ui.colours, 25, kTestKeys); }

  void DrawTestWindow() {
    Colour b = ui.colours.TestBorder();
    DrawFrame(1, 2, 80, 24, FrameStyle::DoubleVSingleH, b.fg, b.bg);
    ClearRect(2, 3, 79, 23, TextFg(), Back());
    DrawSeparator();
    WriteCentred(1, 80, 2, ui.colours.TestPrompts(), b.bg, " Test ");
    DrawKeyBar();
    WriteAt(57, 3, ui.colours.TestStatus(), Back(), "Answer:");
    WriteHintsLine();
    WriteStatusLine();
  }

  int HighlightRow() { return 9 + 3 * (run.highlight - 1); }

  void DrawHighlight() {
    if (run.highlight > run.shown) run.highlight = 1;
    if (run.highlight < 1) run.highlight = run.shown;
    Colour sel = ui.colours.TestSelection();
    int r = HighlightRow();
    DrawFrame(1, r, 80, r + 3, FrameStyle::Double, sel.fg, sel.bg);
    char letter = static_cast<char>('A' + run.highlight - 1);
    WriteAt(65, 3, ui.colours.TestPrompts(), Back(), std::string_view(&letter, 1));
  }

  void EraseHighlight() {
    Colour b = ui.colours.TestBorder();
    WriteDown(1, 10, b.fg, b.bg, Repeat('\xBA', 14));
    WriteDown(80, 10, b.fg, b.bg, Repeat('\xBA', 14));
    int r = HighlightRow();
    WriteAt(2, r, TextFg(), Back(), Repeat(' ', 78));
    WriteAt(2, r + 3, TextFg(), Back(), Repeat(' ', 78));
    DrawSeparator();
    DrawBottomLine();
  }

  bool ChoiceBlank(int c) {
    return IsBlank(bank.choiceLines[2 * c].view()) && IsBlank(bank.choiceLines[2 * c + 1].view());
  }

  void ShowQuestion(int position) {
    QuestionRecord& q = bank.current();
    for (int r = 4; r <= 8; ++r) WriteAt(2, r, TextFg(), Back(), Repeat(' ', 78));
    for (int i = 0; i < 5; ++i) {
      WriteAt(5, 10 + 3 * i, TextFg(), Back(), Repeat(' ', 75));
      WriteAt(5, 11 + 3 * i, TextFg(), Back(), Repeat(' ', 75));
    }
    ClearRect(2, 10, 4, 23, TextFg(), Back());
    for (int i = 0; i < 5; ++i) WriteAt(2, 4 + i, TextFg(), Back(), q.questionLines[i]);

    run.correct = q.answer.empty() ? 'A' : q.answer[0];
    LoadChoiceLines(bank);
    Lettering fileLetters = LetterChoices(bank.choiceLines, run.correct);
    std::int16_t fileEntries[5];
    for (int c = 0; c < 5; ++c) fileEntries[c] = q.choiceEntries[c];
    int m = 0;
    for (int c = 0; c < 5; ++c)
      if (!ChoiceBlank(c)) ++m;
    if (Opts().randomizeChoices) {
      run.correct = ShuffleChoices(random, q, m, run.correct, run.savedChoices);
      run.shuffled = true;
      LoadChoiceLines(bank);
    }
    ShownAnswer& a = record.shown[record.count++];
    a = ShownAnswer{};
    a.number = fileNumber[bank.currentSlot];
    a.key = fileLetters.answer == ' ' ? 0 : fileLetters.answer;
    int placed = 0;
    for (int c = 0; c < 5; ++c) {
      if (ChoiceBlank(c)) continue;
      for (int i = 0; i < 5; ++i)
        if (fileEntries[i] == q.choiceEntries[c] && fileLetters.letter[i]) a.order[placed++] = fileLetters.letter[i];
    }

    char next = 'A';
    int row = 10;
    run.shown = 0;
    for (int c = 0; c < 5; ++c) {
      if (ChoiceBlank(c)) {
        if (run.correct > next) --run.correct;
        continue;
      }
      WriteAt(5, row, TextFg(), Back(), bank.choiceLines[2 * c]);
      WriteAt(5, row + 1, TextFg(), Back(), bank.choiceLines[2 * c + 1]);
      char label[3] = {next, '.', ' '};
      WriteAt(2, row, ui.colours.TestPrompts(), Back(), std::string_view(label, 3));
      row += 3;
      ++run.shown;
      ++next;
    }

    Text<40> s("Question ");
    s += NumText(position);
    s += "/";
    s += NumText(bank.questionCount);
    // Blanks over a longer earlier count, up to the status at column 21.
    while (s.size() < 19) s += ' ';
    WriteAt(2, 3, ui.colours.TestPrompts(), Back(), s);
  }

  // The time left at columns 70-79 of row 3, and under the notice of a
  // terminal too small; written when its value changes, or always (a screen
  // put back over it).
  // With the screen-reader setting a change is written only at whole
  // minutes and in the last 10 seconds, so that a reader is not interrupted
  // every second.
  void ShowTimeLeft(int left, bool always = false) {
    if (!timeLeftShown || (left == run.shownLeft && !always)) return;
    if (ui.toolkit.screenReader && !always && run.shownLeft >= 0 && left % 60 != 0 && left > 10) return;
    Text<10> t = TimeLeftText(left);
    WriteAt(70, 3, ui.colours.TestStatus(), Back(), t);
    M().noticeLine(t.view());
    run.shownLeft = left;
  }
  void RewriteTimeLeft() {
    if (run.limit != 0) ShowTimeLeft(SecondsLeft(M().clockMs(), run.deadlineMs), true);
  }

  // One poll of the keyboard, with the time check and the lock indicators.
  // The clock runs on while the screen cannot be shown; a deadline that
  // passed meanwhile ends the question once the screen shows again.
  KeyWord Poll() {
    KeyWord k = PollKeyOrClick(click);
    if (run.limit != 0) {
      int left = SecondsLeft(M().clockMs(), run.deadlineMs);
      ShowTimeLeft(left);
      if (left == 0 && M().screenShown()) run.timeUp = true;
    }
    if (ui.toolkit.idle) ui.toolkit.idle();
    return k;
  }

  // Sleeps until a key comes, the time left shown changes or the deadline.
  void PollWait() {
    if (run.limit == 0) {
      PollPause();
      return;
    }
    long long now = M().clockMs();
    PollPause(timeLeftShown ? NextChangeMs(now, run.deadlineMs) : now < run.deadlineMs ? run.deadlineMs : -1);
  }

  // The keys of a box in the answer loop: polled with the time check; none
  // (the box closes as "no") once the time is up.
  struct TimedKeys final : BoxWait {
    Runner& r;
    explicit TimedKeys(Runner& runner) : r(runner) {}
    KeyWord nextKey() override {
      for (;;) {
        KeyWord k = r.Poll();
        if (r.run.timeUp) return 0;
        if (k != 0) return k;
        r.PollWait();
      }
    }
  };

  // F10: true when the taker says yes to "Abort the test".
  bool AbortConfirmed() {
    TimedKeys keys(*this);
    SavedScreen screen(ui.toolkit, 2, SlotEnd::kReleased);
    return QuestionBoxWithBack(ui, 50, 20, "Abort the test", &keys) == Answer::kYes;
  }

  // Polls until Esc or the time is up (the help and hint windows).
  void WaitEscOrTime() {
    for (;;) {
      KeyWord k = Poll();
      if (run.timeUp || (k != 0 && ByCharacter(k) == key::Esc)) return;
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
    SavedScreen screen(ui.toolkit, 2, SlotEnd::kReleased);
    CursorOff();
    Colour f = ui.colours.WindowFrame();
    Colour t = ui.colours.WindowText();
    DrawFrame(16, 6, 65, 22, FrameStyle::Single, f.fg, f.bg);
    ClearRect(17, 7, 64, 21, t.fg, t.bg);
    WriteAt(38, 6, t.fg, t.bg, " Help ");
    WriteAt(18, 7, t.fg, t.bg, "Test Commands");
    WriteAt(61, 22, t.fg, t.bg, "Esc");
    for (int i = 0; i < 5; ++i) WriteAt(18, 8 + i, t.fg, t.bg, kCommon[i]);
    if (program.testHelp)
      for (int i = 0; i < 4; ++i) WriteAt(18, 15 + i, t.fg, t.bg, (*program.testHelp)[i]);
    WaitEscOrTime();
    CursorOn();
  }

  void Help() {
    HelpWindow();
    RewriteTimeLeft();
  }

  void Hint() {
    const QuestionRecord& q = bank.current();
    int allowed = Opts().hintsAllowed;
    if (allowed == 0 || IsBlank(q.hint.view()) || tally.hintsUsed == allowed) {
      Sound(ShortTone);
      return;
    }
    {
      SavedScreen screen(ui.toolkit, 2, SlotEnd::kReleased);
      EraseHighlight();
      CursorOff();
      Colour h = ui.colours.TestHints();
      DrawBox(10, 6, 70, 8, FrameStyle::Single, h.fg, h.bg);
      WriteAt(11, 7, h.fg, h.bg, q.hint);
      WriteAt(66, 8, h.fg, h.bg, "Esc");
      ++tally.hintsUsed;
      WaitEscOrTime();
      CursorOn();
    }
    WriteHintsLine();
    RewriteTimeLeft();
  }

  // With the screen-reader setting, the cursor on the highlighted choice's
  // label; else where the answer letter is written.
  void PlaceCursor() {
    if (ui.toolkit.screenReader) GotoXY(2, HighlightRow() + 1);
    else GotoXY(66, 3);
  }

  // The key a click stands for: those of the key bar, Enter for a second
  // click on the highlighted choice soon after the first; a click on another
  // choice moves the highlight to it at once (0 then, as for other clicks).
  KeyWord ClickedKey() {
    if (click.button != MouseClick::kLeft) return 0;
    if (click.row == 25) {
      struct Place {
        int from, to;
        KeyWord k;
      };
      static constexpr Place kBar[] = {{2, 8, key::F1}, {11, 17, key::F5}, {20, 26, key::F8}, {29, 42, key::F10}};
      for (const Place& p : kBar)
        if (click.col >= p.from && click.col <= p.to) return p.k;
      return 0;
    }
    if (click.row < 10 || click.row > 9 + 3 * run.shown || click.col < 2 || click.col > 79 || (click.row - 10) % 3 == 2)
      return 0;
    int choice = (click.row - 10) / 3 + 1;
    bool second = choice == clickedChoice && choice == run.highlight && click.atMs - clickedAtMs <= kDoubleClickMs;
    clickedChoice = second ? 0 : choice;
    clickedAtMs = click.atMs;
    if (second) return key::Enter;
    if (choice != run.highlight) {
      EraseHighlight();
      run.highlight = choice;
      DrawHighlight();
    }
    return 0;
  }

  // The answer loop of one question; returns the selected letter (meaningless
  // when the question was passed or the run aborted).
  char AnswerLoop() {
    run.passed = false;
    WriteAt(66, 3, ui.colours.TestPrompts(), Back(), " ");
    clickedChoice = 0;
    PlaceCursor();
    CursorOn();
    for (;;) {
      KeyWord k = 0;
      for (;;) {
        k = Poll();
        if (run.timeUp || ScanOf(k) != 0) break;
        if (k == 0) PollWait();
      }
      KeyWord pressed = run.timeUp ? key::F8 : ByCharacter(k);
      if (pressed == key::Mouse) pressed = ClickedKey();
      switch (pressed) {
        case key::Down:
        case key::Up:
          EraseHighlight();
          run.highlight += pressed == key::Down ? 1 : -1;
          DrawHighlight();
          break;
        case key::F1:
          Help();
          break;
        case key::F5:
          Hint();
          break;
        case key::F8: {
          EraseHighlight();
          Sound(HighTone);
          if (FeedbackOn()) {
            char msg[] = "Pass, the correct answer is X.";
            msg[28] = run.correct;
            NoticeBox(ui, 25, 19, msg);
          } else {
            NoticeBox(ui, 46, 19, "Pass.");
          }
          run.passed = true;
          return 0;
        }
        case key::F10:
          if (!AbortConfirmed()) {
            RewriteTimeLeft();
            break;
          }
          EraseHighlight();
          Sound(ShortTone);
          ErrorBox(ui, 50, 20, "Test aborted.");
          run.aborted = true;
          return 0;
        case key::Enter:
          return static_cast<char>('A' + run.highlight - 1);
        default:
          break;
      }
      PlaceCursor();
    }
  }

  // One question from display to count.
  void AskQuestion(int position) {
    run.highlight = 1;
    ShowQuestion(position);
    GotoXY(66, 3);
    DrawHighlight();
    run.timeUp = false;
    run.limit = Opts().timeLimit;
    long long shownAt = M().clockMs();
    int hintsBefore = tally.hintsUsed;
    run.shownLeft = -1;
    if (run.limit != 0) {
      run.deadlineMs = M().clockMs() + run.limit * 1000LL;
      ShowTimeLeft(run.limit);
    }
    char selected = AnswerLoop();
    M().noticeLine({});
    EraseHighlight();
    PutShuffledChoicesBack(bank, run);
    ShownAnswer& a = record.shown[record.count - 1];
    a.hints = tally.hintsUsed - hintsBefore;
    a.seconds = static_cast<int>((M().clockMs() - shownAt) / 1000);
    if (run.aborted) return;
    if (run.passed) {
      a.outcome = run.timeUp ? ShownOutcome::Timeout : ShownOutcome::Passed;
    } else {
      int at = selected - 'A';
      if (at >= 0 && at < 5 && a.order[at]) {
        a.pickedShown = selected;
        a.picked = a.order[at];
      }
      a.outcome = selected == run.correct ? ShownOutcome::Right : ShownOutcome::Wrong;
    }

    if (run.passed) {
      ++tally.passed;
    } else if (selected == run.correct) {
      if (FeedbackOn()) {
        Tone(800, 150);
        Tone(600, 100);
        NoticeBox(ui, 43, 19, "Correct.");
      }
      ++tally.correct;
    } else {
      if (FeedbackOn()) Sound(LowTone);
      if (Opts().informCorrectAnswer) {
        char msg[] = "Wrong, the correct answer is X.";
        msg[29] = run.correct;
        NoticeBox(ui, 25, 19, msg);
      } else if (Opts().informRightWrong) {
        NoticeBox(ui, 43, 19, "Wrong.");
      }
      ++tally.wrong;
    }
    ClearRect(20, 18, 79, 23, TextFg(), Back());
    ++tally.answered;
    WriteStatusLine();
  }

  // The test itself over the verified bank.
  void Test(int order[kMaxQuestions + 1], const TestContext& t) {
    SavedScreen screen(ui.toolkit, 1, SlotEnd::kReleased);
    run = RunProgress{};
    bool randomized = Opts().randomizeQuestions;
    if (randomized) {
      ShuffleQuestionOrder(ui, random, bank, order);
      // An order that could not be filled (slots in use short of the count)
      // falls back to the stored order rather than asking slot 0.
      int count = bank.questionCount;
      if (count < 1 || count > kMaxQuestions || order[count] == 0) randomized = false;
    }
    run.savedSlot = bank.currentSlot;
    run.savedNumber = bank.currentNumber;
    run.active = true;
    tally = TestTally{};
    record.count = 0;
    record.reachedFirst = true;
    record.startedUtc = UtcNow();
    // Each slot's number in the file, from a walk along the chain.
    FirstQuestion(bank);
    for (int number = 1; number <= bank.questionCount && bank.currentSlot >= 1 && bank.currentSlot <= kMaxQuestions;
         ++number) {
      fileNumber[bank.currentSlot] = number;
      if (bank.current().nextLink == kLastMark) break;
      NextQuestion(bank);
    }
    bank.currentSlot = run.savedSlot;
    bank.currentNumber = run.savedNumber;
    DrawTestWindow();

    int position = 1;
    if (randomized) {
      run.orderIndex = 1;
      bank.currentSlot = order[1];
      bank.currentNumber = 1;
    } else {
      FirstQuestion(bank);
    }
    for (;;) {
      AskQuestion(position);
      if (run.aborted) break;
      bool last = randomized ? run.orderIndex >= bank.questionCount : bank.current().nextLink == kLastMark;
      if (last) break;
      ++position;
      if (randomized) {
        ++run.orderIndex;
        bank.currentSlot = order[run.orderIndex];
        bank.currentNumber = position;
      } else {
        NextQuestion(bank);
      }
    }
    if (!run.aborted) ShowResults(t);
    AbandonTestRun(bank, t.state);
  }
};

}  // namespace

void RunTest(const TestContext& t) { Runner(t).Test(t.state.questionOrder, t); }

void AbandonTestRun(QuestionBank& b, TestRunState& s) {
  RunProgress& run = s.run;
  if (!run.active) return;
  PutShuffledChoicesBack(b, run);
  b.currentSlot = run.savedSlot;
  b.currentNumber = run.savedNumber;
  LoadChoiceLines(b);
  run.active = false;
}

bool TestRunActive(const TestRunState& s) { return s.run.active; }

void RunTestCommand(const TestContext& t, bool (*beforeRun)(void* with), void* with) {
  if (t.bank.verified) {
    if (!beforeRun || beforeRun(with)) RunTest(t);
    return;
  }
  SavedScreen screen(t.ui.toolkit, t.program.runTestSlot, SlotEnd::kReleased);  // slot 0: none
  t.bank.verified = VerifyQuestions(t.ui, t.bank, t.program);
  if (t.bank.verified && (!beforeRun || beforeRun(with))) RunTest(t);
}

}  // namespace qz
