#include "toolkit/form.h"

#include <algorithm>

#include "platform/machine.h"
#include "toolkit/draw.h"
#include "toolkit/keyboard.h"

namespace qz {

constinit Form_Settings gForm;

namespace {

struct FormField {
  bool defined = false;
  int up = 0, down = 0, previous = 0, next = 0;
  int col = 1, row = 1;
  TextRef text{nullptr, nullptr, 0};
  Text<kMaxFieldLength> templ;
};

struct FormTable {
  int count = 0;
  FormField fields[kMaxFormFields];
};

struct FormState {
  FormTable tables[kMaxFormTables];
  int tableCount = 0;
  int table = 0;            // the current table
  unsigned generation = 0;  // changes with every build and disposal
  bool insert = true;       // on whenever the form has just been built
  bool running = false;
  bool waiting = false;  // in the input's own key wait, not in a command of the key hook
  int field = 0;            // ID of the field being edited
  char work[kMaxFieldLength];
  EditField edit;
};
constinit FormState gState{};

FormTable* Table() { return gState.tableCount > 0 ? &gState.tables[gState.table] : nullptr; }

FormField* Field(int id) {
  FormTable* t = Table();
  if (!t || id < 1 || id > t->count) return nullptr;
  FormField& f = t->fields[id - 1];
  return f.defined && f.text.buf ? &f : nullptr;
}

int Length(const FormField& f) {
  return std::min({static_cast<int>(f.templ.size()), static_cast<int>(f.text.cap), kMaxFieldLength});
}

// The bound text as the field shows it: cut to the field, blanks after it.
void DrawBound(const FormField& f) {
  int n = Length(f);
  Text<kMaxFieldLength> shown{f.text.view().substr(0, static_cast<std::size_t>(n))};
  shown.append(Repeat(' ', n - static_cast<int>(shown.size())));
  WriteAt(f.col, f.row, gForm.fieldFg, gForm.fieldBg, shown);
}

void DrawCurrent() { DrawField(gState.edit, gForm.editFg, gForm.editBg, ' '); }

void DrawAll() {
  FormTable* t = Table();
  for (int id = 1; t && id <= t->count; ++id)
    if (FormField* f = Field(id); f && id != gState.field) DrawBound(*f);
  if (Field(gState.field)) DrawCurrent();
}

// Starts editing field `id` on a copy of its text, the cursor after its end.
void Enter(int id) {
  FormField& f = *Field(id);
  EditField& e = gState.edit;
  e = EditField{};
  e.buf = gState.work;
  e.cap = Length(f);
  e.len = std::min(static_cast<int>(f.text.view().size()), e.cap);
  f.text.view().copy(gState.work, static_cast<std::size_t>(e.len));
  e.pos = e.len;
  e.col = f.col;
  e.row = f.row;
  e.width = std::max(1, e.cap);
  e.insert = gState.insert;
  e.fresh = false;
  e.scrolls = false;
  gState.field = id;
}

void MoveTo(int id) {
  if (!Field(id)) return;
  Take_Over_Field();
  int left = gState.field;
  Enter(id);
  if (FormField* f = Field(left); f && left != id) DrawBound(*f);
}

void CallInsertHook() {
  if (gForm.hooks) gForm.hooks->insertMode(gState.insert);
}

// Carries on after the key hook built a new form: the same field if the new
// form has it, else its first.
bool CarryOn(int id) {
  if (!Field(id)) {
    FormTable* t = Table();
    id = 0;
    for (int n = 1; t && n <= t->count && id == 0; ++n)
      if (Field(n)) id = n;
    if (id == 0) return false;
  }
  Enter(id);
  DrawAll();
  CallInsertHook();
  return true;
}

void Refused() {
  if (!gForm.beepOnRefused) return;
  M().tone(880, 40);
  M().tone(440, 40);
  M().silence();
}

void EraseAll() {
  FormTable* t = Table();
  for (int id = 1; t && id <= t->count; ++id)
    if (FormField* f = Field(id)) f->text.assign("");
  Enter(Field(1) ? 1 : gState.field);  // on an empty work copy
  DrawAll();
}

// The keys of the input itself, after the key hook.
void HandleKey(KeyWord k) {
  const FormField& f = *Field(gState.field);
  EditField& e = gState.edit;
  std::uint8_t c = 0;
  switch (k) {
    case 0: return;
    case key::Up: MoveTo(f.up); return;
    case key::Down: MoveTo(f.down); return;
    case key::Enter:
    case key::Tab: MoveTo(f.next); return;
    case key::ShiftTab: MoveTo(f.previous); return;
    case key::Insert:
      EditKey(e, k);
      gState.insert = e.insert;
      CallInsertHook();
      return;
    default: break;
  }
  if (k == AltKey('L')) {
    e.len = e.pos = 0;
    Take_Over_Field();
    return;
  }
  if (k == AltKey('C')) {
    // Nothing has changed yet while the question waits: the input's own wait.
    gState.waiting = true;
    KeyWord answer = ShowRowMessage(gForm.messageRow, gForm.messageFg, gForm.messageBg,
                                    "Erase all entries!  Are you sure? (Y/N)");
    gState.waiting = false;
    if (CharOf(answer) == 'Y' || CharOf(answer) == 'y') EraseAll();
    return;
  }
  if (TypedChar(k, c)) {
    bool full = e.cap != 1 && e.len >= e.cap && (e.insert || e.pos == e.len);
    if (full) {
      Refused();
      return;
    }
    e.upper = e.pos < static_cast<int>(f.templ.size()) && f.templ[static_cast<std::size_t>(e.pos)] == '!';
    if (e.cap == 1) e.upper = f.templ[0] == '!';
  }
  if (!EditKey(e, k)) Refused();
}

}  // namespace

bool Add_Exit_Key(KeyWord k) {
  int used = 0;
  for (KeyWord e : gForm.exitKeys.keys) used += e != 0;
  if (HasKey(gForm.exitKeys, k)) return true;
  return used < kMaxExitKeys && AddKey(gForm.exitKeys, k);
}

bool Create_Tables(int count) {
  Dispose_Tables();
  if (count < 1 || count > kMaxFormTables) return false;
  gState.tableCount = count;
  gState.table = 0;
  gState.insert = true;
  return true;
}

bool Create_Fields(int count) {
  FormTable* t = Table();
  if (!t || count < 1 || count > kMaxFormFields) return false;
  *t = FormTable{};
  t->count = count;
  ++gState.generation;
  return true;
}

bool Add_Field(int id, int up, int down, int previous, int next, int col, int row) {
  FormTable* t = Table();
  if (!t || id < 1 || id > t->count) return false;
  FormField& f = t->fields[id - 1];
  f.defined = true;
  f.up = up;
  f.down = down;
  f.previous = previous;
  f.next = next;
  f.col = col;
  f.row = row;
  return true;
}

bool Bind_Field(int id, TextRef text, std::string_view templ) {
  FormTable* t = Table();
  if (!t || id < 1 || id > t->count || !t->fields[id - 1].defined || templ.empty() ||
      templ.size() > static_cast<std::size_t>(kMaxFieldLength))
    return false;
  FormField& f = t->fields[id - 1];
  f.text = text;
  f.templ = templ;
  return true;
}

void Dispose_fields() {
  if (FormTable* t = Table()) *t = FormTable{};
  ++gState.generation;
}

void Dispose_Tables() {
  for (FormTable& t : gState.tables) t = FormTable{};
  gState.tableCount = 0;
  ++gState.generation;
}

void Take_Over_Field() {
  if (!gState.running) return;
  if (FormField* f = Field(gState.field))
    f->text.assign(std::string_view(gState.work, static_cast<std::size_t>(gState.edit.len)));
}

bool Form_Waits_For_Key() { return gState.running && gState.waiting; }

KeyWord Run_Form(int start) {
  if (!Field(start)) return 0;
  gState.running = true;
  gState.field = start;
  unsigned generation = gState.generation;
  Enter(start);
  DrawAll();
  CallInsertHook();
  for (;;) {
    DrawCurrent();
    gState.waiting = true;
    KeyWord k = WaitKey();
    gState.waiting = false;
    if (gForm.hooks) {
      int target = gState.field;
      bool refresh = false;
      gForm.hooks->key(k, target, refresh);
      if (gState.generation != generation) {
        generation = gState.generation;
        if (!CarryOn(target)) {
          gState.running = false;
          return 0;
        }
      } else {
        if (refresh) {
          int pos = gState.edit.pos;
          Enter(gState.field);
          gState.edit.pos = std::min(pos, gState.edit.len);
          DrawAll();
        }
        if (target != gState.field) MoveTo(target);
      }
    }
    if (k == key::F10 || HasKey(gForm.exitKeys, k)) {
      Take_Over_Field();
      gState.running = false;
      return k;
    }
    if (k == key::Esc && gForm.escEnds) {
      gState.running = false;
      return k;
    }
    HandleKey(k);
  }
}

}  // namespace qz
