/*
 * Both lookups scan one constant table by code and fall back to a fixed text when no row matches.
 * The returned views point at string literals, so they stay valid for the whole run.
 */
#include "platform/file_error.h"

#include "platform/dosfs.h"

namespace qz {

namespace {

struct FileErrorTexts {
  int code;
  std::string_view box, line;
};

constexpr FileErrorTexts kTexts[] = {
    {2, "File not found.", "no such file"},
    {3, "Path not found.", "no such folder"},
    {4, "Too many open files.", "too many open files"},
    {5, "Access denied.", "access denied"},
    {6, "Invalid handle.", "invalid handle"},
    {8, "Not enough memory.", "not enough memory"},
    {10, "Invalid environment.", "invalid environment"},
    {11, "Invalid format.", "invalid format"},
    {12, "Invalid file access code.", "invalid file access code"},
    {18, "No more files.", "no more files"},
    {100, "Disk Read Error.", "the file ended early"},
    {101, "Disk Write Error.", "the disk is full"},
    {150, "Disk is write-protected.", "the disk is read-only"},
    {152, "Drive not ready.", "no such device"},
    {156, "Disk seek error.", "disk seek error"},
    {158, "Sector not found.", "sector not found"},
    {162, "Hardware failure.", "input/output error"},
};

const FileErrorTexts* Find(int code) {
  // The first match wins, so a second row with the same code would never be reached.
  for (const auto& t : kTexts)
    if (t.code == code) return &t;
  // Code 0 has no row either, so a FileError without an error would read as "Unknown Error."; test
  // it before asking for text.
  return nullptr;
}

}  // namespace

std::string_view FileErrorBoxText(FileError e) {
  const FileErrorTexts* t = Find(e.code);
  return t ? t->box : "Unknown Error.";
}

std::string_view FileErrorLineText(FileError e) {
  const FileErrorTexts* t = Find(e.code);
  return t ? t->line : "input/output error";
}

}  // namespace qz
