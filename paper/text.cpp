/*
 * Lays out a test's shuffled versions and their keys as text, appending line by line to one string
 * that the caller gets whole. Test text stays CP437 until it is written, while padding counts
 * bytes and so is put only on ASCII pieces made here. The version pages and the keys both walk a
 * version in printed order and count from 1, so their numbers agree.
 */
#include "paper/text.h"

#include "platform/cp437.h"

namespace qz {
namespace {

std::string Padded(std::string s, std::size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}
std::string RightIn(std::string s, std::size_t width) {
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

void Line(std::string& out, std::string_view s) {
  out += s;
  out += '\n';
}

// "Version A" has 9 characters, so 11 blanks follow and the set's name starts in the same column
// as after "Keys". An empty header gives no line at all.
void Heading(std::string& out, const PaperTest& t, const SetHeading& h, std::string_view what) {
  if (!t.header.empty()) Line(out, Cp437ToUtf8(t.header));
  Line(out, Padded(std::string(what), 20) + SetName(h) + ", made " + h.date);
}

}  // namespace

std::string SetName(const SetHeading& h) {
  std::string s = "seed " + std::to_string(h.seed);
  return h.number > 0 ? "set " + std::to_string(h.number) + ", " + s : s;
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const Utf8Glyph& g = Cp437Glyph(static_cast<std::uint8_t>(c));
    // A glyph may fill the whole 3-byte array with no NUL after it, so the length must be passed.
    out.append(g.bytes, g.len);
  }
  return out;
}

std::string VersionText(const PaperTest& t, const PaperVersion& v, const SetHeading& h) {
  std::string out;
  std::string version = std::string("Version ") + v.letter;
  Heading(out, t, h, version);
  Line(out, "");
  Line(out, "Name:  ________________________________________");
  Line(out, "Class: ____________________   Date: ____________");
  int n = 0;
  for (const VersionQuestion& vq : v.questions) {
    const PaperQuestion& q = FileQuestion(t, vq.number);
    Line(out, "");
    Line(out, std::to_string(++n) + ".");
    for (const std::string& l : q.lines) Line(out, Cp437ToUtf8(l));
    char printed = 'A';
    for (char fileLetter : vq.order) {
      // Present choices are lettered without gaps from A, so the letter gives the place: 'C' is
      // choices[2]. The printed letter counts apart from it: order "CAB" prints the file's C as
      // "A.".
      const PaperChoice& c = q.choices[static_cast<std::size_t>(fileLetter - 'A')];
      Line(out, std::string(1, printed++) + ". " + Cp437ToUtf8(c.line1));
      if (!c.line2.empty()) Line(out, "   " + Cp437ToUtf8(c.line2));
    }
  }
  Line(out, "");
  Line(out, "Answer sheet            " + version + ", " + SetName(h));
  Line(out, "Name:  ________________________________________");
  Line(out, "Class: ____________________   " + version);
  Line(out, "");
  n = 0;
  for (const VersionQuestion& vq : v.questions) {
    std::string row = RightIn(std::to_string(++n), 3) + ".";
    for (std::size_t i = 0; i < vq.order.size(); ++i) row += std::string("  ") + static_cast<char>('A' + i);
    Line(out, row);
  }
  return out;
}

std::string KeysText(const PaperTest& t, const std::vector<PaperVersion>& versions, const SetHeading& h) {
  std::string out;
  Heading(out, t, h, "Keys");
  Line(out, std::string("Shuffled: ") + std::string(ShuffleName(h.shuffle)));
  for (const PaperVersion& v : versions) {
    Line(out, "");
    Line(out, std::string("Version ") + v.letter);
    int n = 0;
    for (const VersionQuestion& vq : v.questions)
      Line(out, std::to_string(++n) + ". " + std::string(1, PrintedKey(t, vq)));
  }
  Line(out, "");
  Line(out, "Version  Question  File's question  File's letter");
  for (const PaperVersion& v : versions) {
    int n = 0;
    for (const VersionQuestion& vq : v.questions) {
      char key = FileQuestion(t, vq.number).answer;
      // Widths 9, 8 and 17 follow the header row: 17 is two blanks and the 15 characters of
      // "File's question".
      Line(out, Padded(std::string(1, v.letter), 9) + RightIn(std::to_string(++n), 8) +
                    RightIn(std::to_string(vq.number), 17) + "  " + std::string(1, key ? key : '-'));
    }
  }
  return out;
}

}  // namespace qz
