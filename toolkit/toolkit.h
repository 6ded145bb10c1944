// The toolkit's state: made once for a program's run (by its main, or by a
// test) and passed by reference to the routines that use it.
#pragma once
#include <functional>
#include <memory>

#include "platform/keys.h"
#include "platform/screen.h"
#include "toolkit/editfield.h"
#include "toolkit/form.h"
#include "toolkit/widgets.h"

namespace qz {

// The file picker's listing of a folder (names packed in one pool), defined
// with the picker.
struct FileListing;

// A notice on part of a row: the cells it covers as they were and as the
// notice drew them.  Plain data, so setting one allocates nothing.
struct RowNotice {
  bool active = false;
  int row = 0, width = 0;
  Cell saved[kCols], shown[kCols];
};
// Puts the row back unless something has drawn over the notice since.
void TakeAwayNotice(const RowNotice& n, Screen& s);

struct Toolkit {
  Toolkit();
  ~Toolkit();
  Toolkit(const Toolkit&) = delete;
  Toolkit& operator=(const Toolkit&) = delete;

  ScreenSlot slots[10];  // the whole-screen slots 1 to 10
  // Runs while the key reads wait (the program's lock indicators); none when empty.
  std::function<void()> idle;
  // Sounds the program's tone for a typed character that has no place in the
  // character set (key::Unplaced), where text is typed; none when empty.
  std::function<void()> unplacedTone;
  // A notice that the next key read by WaitKey takes away, before the key is
  // returned (none while not active).  A caller that keeps a copy of the
  // screen across the wait takes it away there too (TakeAwayNotice).
  RowNotice nextKeyNotice;
  KeyWord lastKey = 0;                    // the key that ended the last prompt or choice
  const EditField* waitingField = nullptr;  // the field a prompt or the form waits in
  InputSettings input;
  PickerSettings picker;
  std::unique_ptr<FileListing> listing;  // obtained once, with the toolkit
  Form_Settings form;
  FormInput formInput;
  // The cursor follows the focus (menu, picker, options, boxes, test run).
  bool screenReader = false;
};

}  // namespace qz
