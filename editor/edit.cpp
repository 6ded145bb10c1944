// The edit loop: the form of sixteen fields over the current question, and
// the editor's key table, from which its help pages and its key hook come.
#include "bank/bank.h"
#include "bank/config.h"
#include "editor/editor.h"
#include "toolkit/draw.h"
#include "toolkit/form.h"
#include "toolkit/keyboard.h"
#include "toolkit/widgets.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/frame.h"
#include "ui/program.h"

namespace qz {

namespace {

struct FieldPlace {
  int col, row, up, down, next;
};
// Fields 1-5 question lines, 6-15 choice lines, 16 the answer; Shift-Tab
// goes to the field above, as Up does.
constexpr FieldPlace kFields[16] = {
    {2, 4, 16, 2, 2},    {2, 5, 1, 3, 3},     {2, 6, 2, 4, 4},     {2, 7, 3, 5, 5},
    {2, 8, 4, 6, 6},     {5, 10, 5, 7, 7},    {5, 11, 6, 8, 8},    {5, 13, 7, 9, 9},
    {5, 14, 8, 10, 10},  {5, 16, 9, 11, 11},  {5, 17, 10, 12, 12}, {5, 19, 11, 13, 13},
    {5, 20, 12, 14, 14}, {5, 22, 13, 15, 15}, {5, 23, 14, 16, 16}, {65, 3, 15, 1, 1},
};

// The menu pick of the running edit loop.
int* gMainPick = nullptr;
int* gSubPick = nullptr;

void SetPick(int mainPick, int subPick) {
  *gMainPick = mainPick;
  *gSubPick = subPick;
}

void InsertModeShown(bool on) {
  int back = gColours.EditorBackground();
  if (on) WriteAt(73, 3, gColours.EditorStatus(), back, "Insert");
  else WriteAt(73, 3, back, back, "      ");
}

void KeyHook(KeyWord& key, int& target, bool& refresh);

void BuildForm() {
  QuestionBank& b = gBank;
  QuestionRecord& q = b.current();
  bool ok = Create_Tables(1) && Create_Fields(16);
  static const Text<78> kLineTemplate = Repeat('*', 78);
  for (int id = 1; ok && id <= 16; ++id) {
    const FieldPlace& f = kFields[id - 1];
    ok = Add_Field(id, f.up, f.down, f.up, f.next, f.col, f.row);
    if (!ok) break;
    if (id <= 5) ok = Bind_Field(id, q.questionLines[id - 1].ref(), kLineTemplate);
    else if (id <= 15) ok = Bind_Field(id, b.choiceLines[id - 6].ref(), kLineTemplate.view().substr(0, 75));
    else ok = Bind_Field(id, q.answer.ref(), "!");
  }
  FatalCheck(ok);
  DrawMenuBar();

  int text = gColours.EditorText(), back = gColours.EditorBackground();
  Colour bar = gColours.Bar();
  gForm.editFg = gForm.fieldFg = text;
  gForm.editBg = gForm.fieldBg = back;
  gForm.messageFg = bar.fg;
  gForm.messageBg = bar.bg;
  gForm.messageRow = 25;
  gForm.escEnds = false;
  gForm.beepOnRefused = false;
  gForm.keyHook = KeyHook;
  gForm.insertHook = InsertModeShown;
}

void DisposeForm() {
  Dispose_fields();
  Dispose_Tables();
}

// Store: the bank holds everything on the screen.
void Store() {
  Take_Over_Field();
  StoreChoiceLines(gBank);
}

// The form again for the question that is now current.
void Rebuild() {
  ShowCurrentQuestion();
  DisposeForm();
  BuildForm();
}

void EmptyOnlyQuestion() {
  QuestionRecord& q = gBank.current();
  for (auto& l : q.questionLines) l.clear();
  for (auto e : q.choiceEntries) {
    gBank.entry(e).line1.clear();
    gBank.entry(e).line2.clear();
  }
  q.hint.clear();
  q.answer = "?";
}

// The question whose hint is being typed, while its prompt runs.
QuestionRecord* gHintFor = nullptr;

// The hint as the prompt leaves it: nothing but blanks is no hint.
void StoreHint(QuestionRecord& q, std::string_view entry) {
  HintText copy{entry};
  if (IsBlank(copy)) copy.clear();
  q.hint = copy;
}

void HintEntry() {
  HintText copy = gBank.current().hint;
  {
    SavedScreen screen(1, SlotEnd::kKept);
    struct Entering {
      Entering() { gHintFor = &gBank.current(); }
      ~Entering() { gHintFor = nullptr; }
    } entering;
    PromptText(10, 16, 58, "^Enter hint for question", copy.ref());  // Esc leaves the copy
  }
  StoreHint(gBank.current(), copy);
}

struct HelpPage {
  std::string_view title, pagingKey;
};
constexpr HelpPage kHelpPages[2] = {{"Cursor Movement Commands", "PgDn"}, {"Editing Commands", "PgUp"}};

void DrawHelpPage(int page) {
  const HelpPage& p = kHelpPages[page - 1];
  Colour frame = gColours.WindowFrame();
  Colour text = gColours.WindowText();
  DrawBox(16, 6, 65, 22, FrameStyle::Single, frame.fg, frame.bg);
  ClearRect(17, 7, 64, 21, text.fg, text.bg);
  WriteAt(38, 6, text.fg, text.bg, " Help ");
  WriteAt(18, 7, text.fg, text.bg, p.title);
  WriteAt(18, 8, text.fg, text.bg, Repeat('-', 46));
  for (const EditorKey& e : EditorKeys()) {
    if (e.helpPage != page) continue;
    WriteAt(18, e.helpRow, text.fg, text.bg, e.help);
    if (!e.moreHelp.empty()) WriteAt(18, e.helpRow + 1, text.fg, text.bg, e.moreHelp);
  }
  WriteAt(60, 22, text.fg, text.bg, p.pagingKey);
}

void HelpWindows() {
  {
    SavedScreen screen(1, SlotEnd::kKept);
    CursorOff();
    int page = 1;
    DrawHelpPage(page);
    for (KeyWord k = WaitKey(); k != key::Esc; k = WaitKey()) {
      int want = k == key::PgDn ? 2 : k == key::PgUp ? 1 : page;
      if (want != page) {
        page = want;
        DrawHelpPage(page);
      }
    }
  }
  CursorOn();
}

bool IsFirst() { return gBank.current().prevLink == kFirstMark; }
bool IsLast() { return gBank.current().nextLink == kLastMark; }

// A move to another question, when its condition holds.
void Move(bool allowed, void (*move)(QuestionBank&)) {
  if (!allowed) return;
  Store();
  move(gBank);
  Rebuild();
}

// A new question in front of the current one or after it; editing goes on in
// its first question line.
void AddQuestion(void (*add)(QuestionBank&), int& target) {
  if (gBank.questionCount >= kMaxQuestions) return;
  Move(true, add);
  target = 1;
}

const MenuKey* FindMenuKey(KeyWord key) {
  for (const MenuKey& m : gProgram.menuKeys)
    if (m.key == key) return &m;
  return nullptr;
}

// A key of the program's menu: its command over a stored bank; the form's
// exit keys then end the loop.
void RunMenuKey(const MenuKey& m) {
  Store();
  if (m.after != AfterKey::kGoesOn) SetPick(m.mainPick, m.subPick);
  if (m.command) m.command();
  if (m.after == AfterKey::kRebuilds) Rebuild();
}

void DeleteKey(int&) {
  if (gBank.questionCount > 1) DeleteQuestion(gBank);
  else EmptyOnlyQuestion();
  Rebuild();
}

void HintKey(int&) {
  if (gBank.options.hintsAllowed != 0) {
    Store();
    HintEntry();
  } else if (gSetup.sound) {
    ShortTone();
  }
}

void HelpKey(int&) {
  Store();  // a window waits over the form: the bank holds the line being typed meanwhile
  HelpWindows();
}

// The editor's keys, each with its lines on the help pages and what it does;
// no action: the form's own input handles it.
constexpr EditorKey kKeys[] = {
    {{key::Left}, 1, 9, "Character left        Left arrow"},
    {{key::Right}, 1, 10, "Character right       Right arrow"},
    {{key::Up}, 1, 11, "Line up               Up arrow"},
    {{key::Enter, key::Down}, 1, 12, "Line down             Enter or Down arrow"},
    {{key::CtrlRight}, 1, 14, "Next Question         Ctrl-Right arrow", [](int&) { Move(!IsLast(), NextQuestion); }},
    {{key::CtrlLeft}, 1, 15, "Previous Question     Ctrl-Left arrow",
     [](int&) { Move(!IsFirst(), PreviousQuestion); }},
    {{key::CtrlPgUp}, 1, 16, "First Question        Ctrl-PgUp", [](int&) { Move(!IsFirst(), FirstQuestion); }},
    {{key::CtrlPgDn}, 1, 17, "Last Question         Ctrl-PgDn", [](int&) { Move(!IsLast(), LastQuestion); }},
    {{AltKey('I')}, 2, 9, "Insert Question       Alt-I", [](int& target) { AddQuestion(InsertQuestion, target); }},
    {{AltKey('D')}, 2, 10, "Delete Question       Alt-D", DeleteKey},
    {{AltKey('L')}, 2, 11, "Erase current line    Alt-L"},
    {{AltKey('C')}, 2, 12, "Erase all lines       Alt-C"},
    {{key::Insert}, 2, 13, "Insert mode on/off    Insert"},
    {{AltKey('H')}, 2, 14, "Edit hint line        Alt-H", HintKey, "(if hints turned on)       "},
    {{AltKey('A')}, 2, 17, "Add Question after    Alt-A", [](int& target) { AddQuestion(AppendQuestion, target); }},
    {{key::F1}, 0, 0, {}, HelpKey},
};

const EditorKey* FindEditorKey(KeyWord k) {
  for (const EditorKey& e : kKeys)
    for (KeyWord own : e.keys)
      if (own != 0 && own == k) return &e;
  return nullptr;
}

void KeyHook(KeyWord& key, int& target, bool&) {
  Text<1>& answer = gBank.current().answer;
  if (answer.empty() || answer[0] < 'A' || answer[0] > 'E') answer = "?";
  // The question file ends its groups with this byte and cannot hold it in a text.
  if (CharOf(key) == 0xFF) key = 0;

  if (const EditorKey* e = FindEditorKey(key)) {
    if (e->run) e->run(target);
  } else if (const MenuKey* m = FindMenuKey(key)) {
    RunMenuKey(*m);
  }
}

}  // namespace

std::span<const EditorKey> EditorKeys() { return kKeys; }

void TakeOverHintBeingTyped() {
  std::string_view entry;
  if (gHintFor && FieldWaitingText(entry)) StoreHint(*gHintFor, entry);
}

void RegisterEditorExitKeys() {
  for (const MenuKey& m : gProgram.menuKeys)
    if (m.after == AfterKey::kEnds) Add_Exit_Key(m.key);
}

void EditLoop(int& mainPick, int& subPick) {
  gMainPick = &mainPick;
  gSubPick = &subPick;
  gBank.verified = false;  // the editor may change anything
  BuildForm();
  ShowCurrentQuestion();
  Run_Form(1);
  StoreChoiceLines(gBank);
  ShowCurrentQuestion();
  DisposeForm();
  gMainPick = gSubPick = nullptr;
}

}  // namespace qz
