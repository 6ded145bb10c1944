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
#include "ui/ui.h"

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

void InsertModeShown(const ColourScheme& c, bool on) {
  int back = c.EditorBackground();
  if (on) WriteAt(73, 3, c.EditorStatus(), back, "Insert");
  else WriteAt(73, 3, back, back, "      ");
}

// The hint as the prompt leaves it: nothing but blanks is no hint.
void StoreHint(QuestionRecord& q, std::string_view entry) {
  HintText copy{entry};
  if (IsBlank(copy)) copy.clear();
  q.hint = copy;
}

struct HelpPage {
  std::string_view title, pagingKey;
};
constexpr HelpPage kHelpPages[2] = {{"Cursor Movement Commands", "PgDn"}, {"Editing Commands", "PgUp"}};

void DrawHelpPage(const ColourScheme& c, int page) {
  const HelpPage& p = kHelpPages[page - 1];
  Colour frame = c.WindowFrame();
  Colour text = c.WindowText();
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

void HelpWindows(Ui& ui) {
  {
    SavedScreen screen(ui.toolkit, 1, SlotEnd::kKept);
    CursorOff();
    int page = 1;
    DrawHelpPage(ui.colours, page);
    for (KeyWord k = WaitKey(ui.toolkit); k != key::Esc; k = WaitKey(ui.toolkit)) {
      int want = k == key::PgDn ? 2 : k == key::PgUp ? 1 : page;
      if (want != page) {
        page = want;
        DrawHelpPage(ui.colours, page);
      }
    }
  }
  CursorOn();
}

}  // namespace

// One edit loop over the program's bank.
class EditSession {
 public:
  const Editing& e;
  QuestionBank& bank;
  int& mainPick;  // where the menu opens next
  int& subPick;

  void BuildForm() {
    QuestionBank& b = bank;
    Toolkit& tk = e.ui.toolkit;
    const ColourScheme& c = e.ui.colours;
    QuestionRecord& q = b.current();
    bool ok = Create_Tables(tk, 1) && Create_Fields(tk, 16);
    static const Text<78> kLineTemplate = Repeat('*', 78);
    for (int id = 1; ok && id <= 16; ++id) {
      const FieldPlace& f = kFields[id - 1];
      ok = Add_Field(tk, id, f.up, f.down, f.up, f.next, f.col, f.row);
      if (!ok) break;
      if (id <= 5) ok = Bind_Field(tk, id, q.questionLines[id - 1].ref(), kLineTemplate);
      else if (id <= 15) ok = Bind_Field(tk, id, b.choiceLines[id - 6].ref(), kLineTemplate.view().substr(0, 75));
      else ok = Bind_Field(tk, id, q.answer.ref(), "!");
    }
    if (!ok) e.host.fatalError(kFatalInternalCheck);
    DrawMenuBar(c, e.program);

    int text = c.EditorText(), back = c.EditorBackground();
    Colour bar = c.Bar();
    tk.form.editFg = tk.form.fieldFg = text;
    tk.form.editBg = tk.form.fieldBg = back;
    tk.form.messageFg = bar.fg;
    tk.form.messageBg = bar.bg;
    tk.form.messageRow = 25;
    tk.form.escEnds = false;
    tk.form.beepOnRefused = false;
  }

  void DisposeForm() {
    Dispose_fields(e.ui.toolkit);
    Dispose_Tables(e.ui.toolkit);
  }

  // Store: the bank holds everything on the screen.
  void Store() {
    Take_Over_Field(e.ui.toolkit);
    StoreChoiceLines(bank);
  }

  // The form again for the question that is now current.
  void Rebuild() {
    ShowCurrentQuestion(e.ui.colours, bank);
    DisposeForm();
    BuildForm();
  }

  void EmptyOnlyQuestion() {
    QuestionRecord& q = bank.current();
    for (auto& l : q.questionLines) l.clear();
    for (auto n : q.choiceEntries) {
      bank.entry(n).line1.clear();
      bank.entry(n).line2.clear();
    }
    q.hint.clear();
    q.answer = "?";
  }

  void HintEntry() {
    HintText copy = bank.current().hint;
    {
      SavedScreen screen(e.ui.toolkit, 1, SlotEnd::kKept);
      struct Entering {
        EditorState& s;
        Entering(EditorState& state, QuestionRecord& q) : s(state) { s.hintFor = &q; }
        ~Entering() { s.hintFor = nullptr; }
      } entering(e.state, bank.current());
      PromptText(e.ui.toolkit, 10, 16, 58, "^Enter hint for question", copy.ref());  // Esc leaves the copy
    }
    StoreHint(bank.current(), copy);
  }

  bool IsFirst() { return bank.current().prevLink == kFirstMark; }
  bool IsLast() { return bank.current().nextLink == kLastMark; }

  // A move to another question, when its condition holds.
  void Move(bool allowed, void (*move)(QuestionBank&)) {
    if (!allowed) return;
    Store();
    move(bank);
    Rebuild();
  }

  // A new question in front of the current one or after it; editing goes on in
  // its first question line.
  void AddQuestion(void (*add)(QuestionBank&), int& target) {
    if (bank.questionCount >= kMaxQuestions) return;
    Move(true, add);
    target = 1;
  }

  const MenuKey* FindMenuKey(KeyWord key) {
    for (const MenuKey& m : e.menuKeys)
      if (m.key == key) return &m;
    return nullptr;
  }

  // A key of the program's menu: its command over a stored bank; the form's
  // exit keys then end the loop.
  void RunMenuKey(const MenuKey& m) {
    Store();
    if (m.after != AfterKey::kGoesOn) {
      mainPick = m.mainPick;
      subPick = m.subPick;
    }
    if (m.runsCommand) e.host.runMenuCommand(m.mainPick, m.subPick);
    if (m.after == AfterKey::kRebuilds) Rebuild();
  }

  void DeleteKey(int&) {
    if (bank.questionCount > 1) DeleteQuestion(bank);
    else EmptyOnlyQuestion();
    Rebuild();
  }

  void HintKey(int&) {
    if (bank.options.hintsAllowed != 0) {
      Store();
      HintEntry();
    } else if (e.setup.sound) {
      ShortTone();
    }
  }

  void HelpKey(int&) {
    Store();  // a window waits over the form: the bank holds the line being typed meanwhile
    HelpWindows(e.ui);
  }

  void KeyHook(KeyWord& key, int& target);
};

namespace {

// The editor's keys, each with its lines on the help pages and what it does;
// no action: the form's own input handles it.
constexpr EditorKey kKeys[] = {
    {{key::Left}, 1, 9, "Character left        Left arrow"},
    {{key::Right}, 1, 10, "Character right       Right arrow"},
    {{key::Up}, 1, 11, "Line up               Up arrow"},
    {{key::Enter, key::Down}, 1, 12, "Line down             Enter or Down arrow"},
    {{key::CtrlRight}, 1, 14, "Next Question         Ctrl-Right arrow", [](EditSession& e, int&) { e.Move(!e.IsLast(), NextQuestion); }},
    {{key::CtrlLeft}, 1, 15, "Previous Question     Ctrl-Left arrow",
     [](EditSession& e, int&) { e.Move(!e.IsFirst(), PreviousQuestion); }},
    {{key::CtrlPgUp}, 1, 16, "First Question        Ctrl-PgUp", [](EditSession& e, int&) { e.Move(!e.IsFirst(), FirstQuestion); }},
    {{key::CtrlPgDn}, 1, 17, "Last Question         Ctrl-PgDn", [](EditSession& e, int&) { e.Move(!e.IsLast(), LastQuestion); }},
    {{AltKey('I')}, 2, 9, "Insert Question       Alt-I", [](EditSession& e, int& target) { e.AddQuestion(InsertQuestion, target); }},
    {{AltKey('D')}, 2, 10, "Delete Question       Alt-D", [](EditSession& e, int& target) { e.DeleteKey(target); }},
    {{AltKey('L')}, 2, 11, "Erase current line    Alt-L"},
    {{AltKey('C')}, 2, 12, "Erase all lines       Alt-C"},
    {{key::Insert}, 2, 13, "Insert mode on/off    Insert"},
    {{AltKey('H')}, 2, 14, "Edit hint line        Alt-H", [](EditSession& e, int& target) { e.HintKey(target); }, "(if hints turned on)       "},
    {{AltKey('A')}, 2, 17, "Add Question after    Alt-A", [](EditSession& e, int& target) { e.AddQuestion(AppendQuestion, target); }},
    {{key::F1}, 0, 0, {}, [](EditSession& e, int& target) { e.HelpKey(target); }},
};

const EditorKey* FindEditorKey(KeyWord k) {
  for (const EditorKey& e : kKeys)
    for (KeyWord own : e.keys)
      if (own != 0 && own == k) return &e;
  return nullptr;
}

}  // namespace

void EditSession::KeyHook(KeyWord& key, int& target) {
  Text<1>& answer = bank.current().answer;
  if (answer.empty() || answer[0] < 'A' || answer[0] > 'E') answer = "?";
  // The question file ends its groups with this byte and cannot hold it in a text.
  if (CharOf(key) == 0xFF) key = 0;

  if (const EditorKey* k = FindEditorKey(key)) {
    if (k->run) k->run(*this, target);
  } else if (const MenuKey* m = FindMenuKey(key)) {
    RunMenuKey(*m);
  }
}

std::span<const EditorKey> EditorKeys() { return kKeys; }

void TakeOverHintBeingTyped(const Toolkit& tk, EditorState& s) {
  std::string_view entry;
  if (s.hintFor && FieldWaitingText(tk, entry)) StoreHint(*s.hintFor, entry);
}

void RegisterEditorExitKeys(Toolkit& tk, std::span<const MenuKey> menuKeys) {
  for (const MenuKey& m : menuKeys)
    if (m.after == AfterKey::kEnds) Add_Exit_Key(tk, m.key);
}

void EditLoop(const Editing& e, int& mainPick, int& subPick) {
  EditSession ed{e, e.bank, mainPick, subPick};
  // Set once for the loop, as the hook may build the form again while it
  // runs, and taken away with the loop.
  struct Hooks final : Form_Hooks {
    EditSession& ed;
    Form_Settings& form;
    Hooks(EditSession& session, Form_Settings& f) : ed(session), form(f) { form.hooks = this; }
    ~Hooks() { form.hooks = nullptr; }
    void key(KeyWord& key, int& target, bool&) override { ed.KeyHook(key, target); }
    void insertMode(bool on) override { InsertModeShown(ed.e.ui.colours, on); }
  } hooks(ed, e.ui.toolkit.form);
  e.bank.verified = false;  // the editor may change anything
  ed.BuildForm();
  ShowCurrentQuestion(e.ui.colours, e.bank);
  Run_Form(e.ui.toolkit, 1);
  StoreChoiceLines(e.bank);
  ShowCurrentQuestion(e.ui.colours, e.bank);
  ed.DisposeForm();
}

}  // namespace qz
