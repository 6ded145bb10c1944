/*
 * Runs a form of linked fields that are bound to the caller's texts. Only the current field is
 * being edited, in one work buffer shared by all, and Take_Over_Field copies it to the bound text
 * when the field is left or the form ends by an exit key. Setting up goes in order: Create_Tables,
 * Create_Fields, then Add_Field before Bind_Field for each field, then Run_Form. The key hook may
 * rebuild the form during the run, which the loop notices by the generation counter.
 */
#include "toolkit/form.h"

#include <algorithm>

#include "platform/machine.h"
#include "toolkit/draw.h"
#include "toolkit/keyboard.h"
#include "toolkit/toolkit.h"

namespace qz {

namespace {

FormTable* Table(Toolkit& tk) { return tk.formInput.tableCount > 0 ? &tk.formInput.tables[tk.formInput.table] : nullptr; }

// Gives a field only if its number is in range and it has been both added and bound to a buffer.
// Callers take null as "no such field", so a link of 0 leads nowhere.
FormField* Field(Toolkit& tk, int id) {
  FormTable* t = Table(tk);
  if (!t || id < 1 || id > t->count) return nullptr;
  FormField& f = t->fields[id - 1];
  return f.defined && f.text.buf ? &f : nullptr;
}

int Length(const FormField& f) {
  // The shortest limit wins: a template of 20 places on a text with room for 12 gives a field of
  // 12.
  return std::min({static_cast<int>(f.templ.size()), static_cast<int>(f.text.cap), kMaxFieldLength});
}

// The bound text as the field shows it: cut to the field, blanks after it.
void DrawBound(Toolkit& tk, const FormField& f) {
  int n = Length(f);
  Text<kMaxFieldLength> shown{f.text.view().substr(0, static_cast<std::size_t>(n))};
  shown.append(Repeat(' ', n - static_cast<int>(shown.size())));
  WriteAt(f.col, f.row, tk.form.fieldFg, tk.form.fieldBg, shown);
}

void DrawCurrent(Toolkit& tk) { DrawField(tk.formInput.edit, tk.form.editFg, tk.form.editBg, ' '); }

// The current field is left out of the loop because its bound text can lag behind the work copy.
// It is drawn last, which also leaves the cursor in it.
void DrawAll(Toolkit& tk) {
  FormTable* t = Table(tk);
  for (int id = 1; t && id <= t->count; ++id)
    if (FormField* f = Field(tk, id); f && id != tk.formInput.field) DrawBound(tk, *f);
  if (Field(tk, tk.formInput.field)) DrawCurrent(tk);
}

// Starts editing field `id` on a copy of its text, the cursor after its end.
void Enter(Toolkit& tk, int id) {
  // Not checked here: the caller must know that the field exists.
  FormField& f = *Field(tk, id);
  EditField& e = tk.formInput.edit;
  e = EditField{};
  e.buf = tk.formInput.work;
  e.cap = Length(f);
  e.len = std::min(static_cast<int>(f.text.view().size()), e.cap);
  f.text.view().copy(tk.formInput.work, static_cast<std::size_t>(e.len));
  e.pos = e.len;
  e.col = f.col;
  e.row = f.row;
  e.width = std::max(1, e.cap);
  // The editor's state is made anew for each field, so the insert mode has to be carried over from
  // the form.
  e.insert = tk.formInput.insert;
  e.fresh = false;
  e.scrolls = false;
  tk.formInput.field = id;
}

void MoveTo(Toolkit& tk, int id) {
  if (!Field(tk, id)) return;
  // Must come before Enter, which overwrites the shared work buffer. The field left behind is then
  // redrawn from its bound text, which by now holds the edits.
  Take_Over_Field(tk);
  int left = tk.formInput.field;
  Enter(tk, id);
  if (FormField* f = Field(tk, left); f && left != id) DrawBound(tk, *f);
}

void ClickField(Toolkit& tk, int col, int row) {
  FormTable* t = Table(tk);
  for (int id = 1; t && id <= t->count; ++id) {
    FormField* f = Field(tk, id);
    // The column past the field is excluded: a field of 5 at column 10 takes clicks from 10 to 14.
    if (!f || f->row != row || col < f->col || col >= f->col + std::max(1, Length(*f))) continue;
    MoveTo(tk, id);
    EditField& e = tk.formInput.edit;
    // The text never scrolls here, so the column gives the position directly. In a field at column
    // 10, a click at 13 means position 3, or 2 if the text has only two characters.
    e.pos = std::min(col - f->col, e.len);
    return;
  }
}

void CallInsertHook(Toolkit& tk) {
  if (tk.form.hooks) tk.form.hooks->insertMode(tk.formInput.insert);
}

// Carries on after the key hook built a new form: the same field if the new
// form has it, else its first.
bool CarryOn(Toolkit& tk, int id) {
  if (!Field(tk, id)) {
    FormTable* t = Table(tk);
    id = 0;
    for (int n = 1; t && n <= t->count && id == 0; ++n)
      if (Field(tk, n)) id = n;
    if (id == 0) return false;
  }
  // Enter and not MoveTo, because the work buffer still holds text of the old form, which MoveTo
  // would store in a field of the new one.
  Enter(tk, id);
  DrawAll(tk);
  CallInsertHook(tk);
  return true;
}

void Refused(Toolkit& tk) {
  if (!tk.form.beepOnRefused) return;
  M().tone(880, 40);
  M().tone(440, 40);
  M().silence();
}

void EraseAll(Toolkit& tk) {
  FormTable* t = Table(tk);
  // Clearing the bound texts is not enough: the work copy still has the old entry, and without the
  // Enter below the next takeover would write it back.
  for (int id = 1; t && id <= t->count; ++id)
    if (FormField* f = Field(tk, id)) f->text.assign("");
  Enter(tk, Field(tk, 1) ? 1 : tk.formInput.field);  // on an empty work copy
  DrawAll(tk);
}

// The keys of the input itself, after the key hook.
void HandleKey(Toolkit& tk, KeyWord k) {
  const FormField& f = *Field(tk, tk.formInput.field);
  EditField& e = tk.formInput.edit;
  std::uint8_t c = 0;
  switch (k) {
    case 0: return;
    case key::Unplaced:
      if (tk.unplacedTone) tk.unplacedTone();
      return;
    case key::Up: MoveTo(tk, f.up); return;
    case key::Down: MoveTo(tk, f.down); return;
    case key::Enter:
    case key::Tab: MoveTo(tk, f.next); return;
    case key::ShiftTab: MoveTo(tk, f.previous); return;
    case key::Insert:
      EditKey(e, k);
      // EditKey switched the mode for this field alone; the copy makes it hold for the fields
      // entered later.
      tk.formInput.insert = e.insert;
      CallInsertHook(tk);
      return;
    default: break;
  }
  if (k == AltKey('L')) {
    // The emptied text is stored at once, unlike typed changes, which wait until the field is
    // left.
    e.len = e.pos = 0;
    Take_Over_Field(tk);
    return;
  }
  if (k == AltKey('C')) {
    // Nothing has changed yet while the question waits: the input's own wait.
    tk.formInput.waiting = true;
    KeyWord answer = ShowRowMessage(tk, tk.form.messageRow, tk.form.messageFg, tk.form.messageBg,
                                    "Erase all entries!  Are you sure? (Y/N)");
    tk.formInput.waiting = false;
    if (CharOf(answer) == 'Y' || CharOf(answer) == 'y') EraseAll(tk);
    return;
  }
  if (TypedChar(k, c)) {
    // Foresees when EditKey would drop the character, since it reports such a key as used. With 5
    // of 5 places filled and the cursor at 2, inserting is refused but overwriting goes through;
    // at position 5 both are refused. A one-place field replaces its character and is never full.
    bool full = e.cap != 1 && e.len >= e.cap && (e.insert || e.pos == e.len);
    if (full) {
      Refused(tk);
      return;
    }
    // A `!` in the template at the cursor's place folds the case of the character typed there. In
    // a one-place field the cursor may already stand at 1, past the template, so place 0 is looked
    // at instead.
    e.upper = e.pos < static_cast<int>(f.templ.size()) && f.templ[static_cast<std::size_t>(e.pos)] == '!';
    if (e.cap == 1) e.upper = f.templ[0] == '!';
  }
  if (!EditKey(e, k)) Refused(tk);
}

}  // namespace

bool Add_Exit_Key(Toolkit& tk, KeyWord k) {
  int used = 0;
  for (KeyWord e : tk.form.exitKeys.keys) used += e != 0;
  // A key already listed counts as a success even when the list is full.
  if (HasKey(tk.form.exitKeys, k)) return true;
  return used < kMaxExitKeys && AddKey(tk.form.exitKeys, k);
}

bool Create_Tables(Toolkit& tk, int count) {
  // Comes before the check, so a refused count still leaves the toolkit without tables.
  Dispose_Tables(tk);
  if (count < 1 || count > kMaxFormTables) return false;
  tk.formInput.tableCount = count;
  tk.formInput.table = 0;
  tk.formInput.insert = true;
  return true;
}

bool Create_Fields(Toolkit& tk, int count) {
  FormTable* t = Table(tk);
  if (!t || count < 1 || count > kMaxFormFields) return false;
  *t = FormTable{};
  t->count = count;
  // Tells a running Run_Form that its fields have been replaced under it.
  ++tk.formInput.generation;
  return true;
}

bool Add_Field(Toolkit& tk, int id, int up, int down, int previous, int next, int col, int row) {
  FormTable* t = Table(tk);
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

bool Bind_Field(Toolkit& tk, int id, TextRef text, std::string_view templ) {
  FormTable* t = Table(tk);
  if (!t || id < 1 || id > t->count || !t->fields[id - 1].defined || templ.empty() ||
      templ.size() > static_cast<std::size_t>(kMaxFieldLength))
    return false;
  FormField& f = t->fields[id - 1];
  f.text = text;
  f.templ = templ;
  return true;
}

void Dispose_fields(Toolkit& tk) {
  if (FormTable* t = Table(tk)) *t = FormTable{};
  ++tk.formInput.generation;
}

void Dispose_Tables(Toolkit& tk) {
  for (FormTable& t : tk.formInput.tables) t = FormTable{};
  tk.formInput.tableCount = 0;
  ++tk.formInput.generation;
}

void Take_Over_Field(Toolkit& tk) {
  // Outside a run the work buffer belongs to no field and must not be stored.
  if (!tk.formInput.running) return;
  if (FormField* f = Field(tk, tk.formInput.field))
    f->text.assign(std::string_view(tk.formInput.work, static_cast<std::size_t>(tk.formInput.edit.len)));
}

bool Form_Waits_For_Key(const Toolkit& tk) { return tk.formInput.running && tk.formInput.waiting; }

KeyWord Run_Form(Toolkit& tk, int start) {
  if (!Field(tk, start)) return 0;
  tk.formInput.running = true;
  tk.formInput.field = start;
  unsigned generation = tk.formInput.generation;
  Enter(tk, start);
  DrawAll(tk);
  CallInsertHook(tk);
  for (;;) {
    DrawCurrent(tk);
    tk.formInput.waiting = true;
    MouseClick click;
    KeyWord k = WaitKeyOrClick(tk, click);
    tk.formInput.waiting = false;
    if (k == key::Mouse) {
      // The wheel as Ctrl-Left and Ctrl-Right; a click in a field edits it
      // from the clicked column, or from its end when the click is past it.
      if (click.button == MouseClick::kWheelUp) k = key::CtrlLeft;
      else if (click.button == MouseClick::kWheelDown) k = key::CtrlRight;
      else {
        if (click.button == MouseClick::kLeft) ClickField(tk, click.col, click.row);
        continue;
      }
    }
    if (tk.form.hooks) {
      int target = tk.formInput.field;
      bool refresh = false;
      tk.form.hooks->key(k, target, refresh);
      // After a rebuild `target` is the field to carry on in, and `refresh` is not needed since
      // CarryOn draws everything. The key itself is still handled below, now by the new form.
      if (tk.formInput.generation != generation) {
        generation = tk.formInput.generation;
        if (!CarryOn(tk, target)) {
          tk.formInput.running = false;
          return 0;
        }
      } else {
        if (refresh) {
          // Reloads the current field from its bound text, which drops edits not yet taken over.
          // The cursor keeps its place, or goes to the end if the new text is shorter.
          int pos = tk.formInput.edit.pos;
          Enter(tk, tk.formInput.field);
          tk.formInput.edit.pos = std::min(pos, tk.formInput.edit.len);
          DrawAll(tk);
        }
        if (target != tk.formInput.field) MoveTo(tk, target);
      }
    }
    if (k == key::F10 || HasKey(tk.form.exitKeys, k)) {
      Take_Over_Field(tk);
      tk.formInput.running = false;
      return k;
    }
    // Nothing is taken over here, so edits still in the work copy are lost, while fields left
    // earlier keep theirs. If Esc is also a listed exit key, the test above catches it first and
    // the edits are stored.
    if (k == key::Esc && tk.form.escEnds) {
      tk.formInput.running = false;
      return k;
    }
    HandleKey(tk, k);
  }
}

}  // namespace qz
