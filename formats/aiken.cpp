/*
 * Turns text in the Aiken layout into questions and writes questions out in it. The reader keeps
 * one question open: a plain line opens it, lettered lines add choices, and an ANSWER line closes
 * it and hands it to the sink, with an error if the letter is of no use. The check before export
 * uses the same line tests, so a text that would read back as a choice or an answer is refused.
 */
#include "formats/formats.h"
#include "formats/text.h"

namespace qz {

namespace {

// "A) text" or "A. text" (the blank optional): the letter, and the text in `rest`.
char ChoiceLetter(std::string_view line, std::string_view& rest) {
  if (line.size() < 2 || line[0] < 'A' || line[0] > 'Z' || (line[1] != ')' && line[1] != '.')) return 0;
  rest = TrimSpace(line.substr(2));
  return line[0];
}

// "ANSWER: X": the letter (or '?' when what follows is no single letter).
char AnswerLetter(std::string_view line) {
  if (line.size() < 7) return 0;
  // Clearing bit 0x20 folds lower case to upper, so "Answer: b" gives 'B'. Zero means no ANSWER
  // line, while "ANSWER: AB" gives '?' and still closes the question.
  for (std::size_t i = 0; i < 6; ++i)
    if ((line[i] & ~0x20) != "ANSWER"[i]) return 0;
  if (line[6] != ':') return 0;
  std::string_view a = TrimSpace(line.substr(7));
  if (a.size() != 1) return '?';
  char c = static_cast<char>(a[0] & ~0x20);
  return c >= 'A' && c <= 'Z' ? c : '?';
}

}  // namespace

void ReadAiken(std::string_view data, SourceSink& sink, ReadOutcome& o) {
  (void)o;  // every fault of Aiken's lines is one question's or one line's
  SourceQuestion q;
  char letters[64];
  bool open = false;
  std::size_t begin = 0;
  LineCursor cur(data);
  for (std::string_view raw; cur.next(raw);) {
    std::string_view l = TrimSpace(raw);
    const int line = cur.line;
    const std::size_t pos = cur.start;
    std::string_view rest;
    if (!l.empty()) {
      if (char a = AnswerLetter(l)) {
        if (!open) {
          sink.stray(line, "an ANSWER line with no question open");
        } else {
          q.span = data.substr(begin, pos + raw.size() - begin);
          int found = -1;
          // The loop runs on after a match, so of two choices with the same letter the later one
          // counts.
          for (int i = 0; i < q.choiceCount && i < 64; ++i)
            if (letters[i] == a) found = i;
          if (a == '?') {
            q.error = "the ANSWER line names no letter";
            q.errorLine = line;
          } else if (found < 0) {
            q.error = "the ANSWER letter names no choice";
            q.errorLine = line;
          } else if (found < kSourceChoicesKept) {
            q.choices[found].percent = 100;
          }
          sink.question(q);
          open = false;
        }
      } else if (char c = ChoiceLetter(l, rest); c && open) {
        // The letter is stored before addChoice raises the count, so letters[i] belongs to choice
        // i.
        if (q.choiceCount < 64) letters[q.choiceCount] = c;
        if (SourceChoice* ch = q.addChoice()) ch->text.append(rest);
      } else if (c && !open) {
        sink.stray(line, "a choice line with no question open");
      } else {
        // A question's text is one line, so a second plain line ends the open question with an
        // error and starts another.
        if (open) {
          q.span = data.substr(begin, pos - begin);
          q.error = q.choiceCount ? "no ANSWER line before the next question" : "no choices before the next question";
          sink.question(q);
        }
        q.reset(line);
        q.text.append(l);
        begin = pos;
        open = true;
      }
    }
  }
  if (open) {
    q.span = data.substr(begin);
    q.error = "no ANSWER line at the end of the file";
    sink.question(q);
  }
}

bool HasAnswerLine(std::string_view data) {
  LineCursor c(data);
  for (std::string_view raw; c.next(raw);)
    if (AnswerLetter(TrimSpace(raw))) return true;
  return false;
}

const char* AikenCannotCarry(const ExportQuestion& q) {
  // The first line is enough to test, as WriteAiken begins its output with it: "B. subtilis is"
  // would be refused.
  std::string_view first = TrimSpace(q.text.view());
  std::size_t nl = first.find('\n');
  first = TrimSpace(first.substr(0, nl));
  std::string_view rest;
  if (first.empty()) return "Aiken needs a question text";
  if (ChoiceLetter(first, rest) || AnswerLetter(first)) return "its text would read as a choice or ANSWER line in Aiken";
  return nullptr;
}

// The text's lines are joined with single blanks, since ReadAiken would take a second line as
// another question.
void WriteAiken(const ExportQuestion& q, DocBytes& out) {
  std::string_view text = q.text.view();
  bool first = true;
  for (;;) {
    std::size_t nl = text.find('\n');
    std::string_view l = TrimSpace(text.substr(0, nl));
    if (!l.empty()) {
      if (!first) out += ' ';
      out += l;
      first = false;
    }
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  out += '\n';
  for (int i = 0; i < q.choiceCount; ++i) {
    out += static_cast<char>('A' + i);
    out += ") ";
    out += q.choices[i].view();
    out += '\n';
  }
  out += "ANSWER: ";
  // Needs a right index of 0 or more, e.g. 2 for 'C'; ExportFromBank returns false when it sets
  // -1.
  out += static_cast<char>('A' + q.right);
  out += "\n\n";
}

}  // namespace qz
