// Message boxes, the file-name check and the file-error report.  No box
// saves or restores the screen under it.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/file_error.h"
#include "platform/keys.h"

namespace qz {

// What a box waits with in place of the toolkit's key wait: the next key, or
// 0 when the box is to close unanswered (a question box then answers no).
class BoxWait {
 public:
  virtual KeyWord nextKey() = 0;

 protected:
  ~BoxWait() = default;
};

struct Ui;

void ErrorBox(Ui& ui, int x, int y, std::string_view message);      // closed with Esc
// The same with a second line under the message (a reason, say).
void ErrorBox(Ui& ui, int x, int y, std::string_view message, std::string_view detail);
bool QuestionBox(Ui& ui, int x, int y, std::string_view question);  // Y/y yes; N/n/Esc no
// The question box where Esc is an answer of its own.
enum class Answer : std::uint8_t { kYes, kNo, kBack };
Answer QuestionBoxWithBack(Ui& ui, int x, int y, std::string_view question, BoxWait* wait = nullptr);
void NoticeBox(Ui& ui, int x, int y, std::string_view message);     // closed with Enter
// The same with a line under the message (a path, say), or two.
void NoticeBox(Ui& ui, int x, int y, std::string_view message, std::string_view detail);
void NoticeBox(Ui& ui, int x, int y, std::string_view message, std::string_view detail, std::string_view detail2);

// True (after showing "Invalid File Name.") when the path is refused.
bool FileNameInvalid(Ui& ui, std::string_view path);

// Shows the text of a file-error code at column 40, row 18; true when there
// was one (code not 0).
bool FileErrorBox(Ui& ui, FileError code);

}  // namespace qz
