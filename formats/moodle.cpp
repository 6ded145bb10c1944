/*
 * Reads Moodle XML into questions for a sink, and writes questions out in the same format. The
 * reader is one pull loop: start tags open a question or one of its parts, text is gathered for
 * the innermost element, and end tags file it by the name of the enclosing element. A question
 * reaches the sink only at its end tag, so when a document fails halfway its earlier questions
 * have already been delivered. Writing takes three steps in fixed order: open the quiz element,
 * append the questions, close it.
 */
#include <cstdio>

#include "formats/formats.h"
#include "formats/text.h"
#include "formats/xml.h"

namespace qz {

namespace {

// HTML unless the text says otherwise (plain_text, moodle_auto_format and
// markdown keep their line breaks).
bool IsHtml(std::string_view format) { return format.empty() || format == "html"; }

struct MoodleReader {
  SourceSink& sink;
  ReadOutcome& o;
  XmlReader x;
  SourceQuestion q;
  Utf8Buf<16384> raw;   // the text of the element being read, entities decoded
  bool inQuestion = false;
  bool skip = false;    // a category or another kind: only counted
  char kind[64] = {};
  std::string_view textFormat;  // format of the element whose <text> is read
  bool hintTaken = false;
  // Choice that receives the text of the answer being read. Null for a true/false question, whose
  // answers go to tfPercent and tfSays, or when addChoice gives none.
  SourceChoice* answer = nullptr;
  double answerPercent = 0;
  // A true/false question's answers: their credit and what their texts say
  // (1 true, 0 false, -1 neither).
  double tfPercent[2] = {};
  int tfSays[2] = {-1, -1};
  // Counts past two as well, so that a third answer ends in an error; only the first two have
  // slots in the arrays.
  int tfAnswers = 0;
  bool category = false;

  // Names the open element `up` levels above the innermost one. Past the root it gives an empty
  // view, which equals no element name, so callers need not check the depth.
  std::string_view Parent(int up) const { return x.depth - 1 - up >= 0 ? x.stack[x.depth - 1 - up] : std::string_view(); }

  void Error(const char* what, std::size_t at) { Fail(o, x.lineOf(at), "%s", what); }

  const char* KindName(std::string_view type) {
    static constexpr std::string_view kNames[][2] = {
        {"essay", "an essay question"},          {"shortanswer", "a short-answer question"},
        {"numerical", "a numerical question"},   {"matching", "a matching question"},
        {"description", "a description"},        {"multianswer", "an embedded-answers question"},
        {"calculated", "a calculated question"}, {"calculatedmulti", "a calculated question"},
        {"ddwtos", "a drag-and-drop question"},  {"gapselect", "a select-missing-words question"},
    };
    return KindWords(type, kNames, kind, 32);
  }

  void StartQuestion(const XmlToken& t) {
    std::string_view type;
    XmlReader::attribute(t.attrs, "type", type);
    q.reset(x.lineOf(t.pos));
    inQuestion = true;
    skip = false;
    hintTaken = false;
    answer = nullptr;
    // tfPercent needs no reset: TrueFalseAnswer looks only at slots below this count, and each of
    // those was written when its answer was counted.
    tfAnswers = 0;
    tfSays[0] = tfSays[1] = -1;
    category = type == "category";
    if (category) {
      skip = true;
    } else if (type == "truefalse") {
      q.kind = SourceKind::TrueFalse;
    } else if (type != "multichoice") {
      q.kind = SourceKind::Other;
      q.otherKind = KindName(type);
    }
  }

  // The text of a finished element, as plain text.
  void TakeText(Utf8Ref out) {
    if (IsHtml(textFormat)) {
      HtmlToText(raw.view(), out, q.media);
    } else {
      if (textFormat == "markdown" && MarkdownMedia(raw.view())) q.media = true;
      std::string_view t = TrimSpace(raw.view());
      out.append(t);
      // What the writer kept of leading blanks (AppendKeepingBlanks).
      while (t.starts_with("\xC2\xA0")) {
        // Stripping the view t only counts the no-break spaces; `out` keeps them. Each is two
        // bytes in UTF-8, so three in front add 3 and move t on by 6 bytes.
        ++q.keptBlanks;
        t.remove_prefix(2);
      }
    }
    if (raw.overflow) *out.overflow = true;
  }

  // Called when a text element has closed, so Parent(0) is the element that held it. Blank names
  // and feedback are not counted. The first hint with any text is kept and later ones only
  // counted; a blank hint does not use up that place.
  void EndText() {
    std::string_view owner = Parent(0);
    if (owner == "questiontext") {
      TakeText(q.text.ref());
    } else if (owner == "answer") {
      if (q.kind == SourceKind::TrueFalse) {
        // Only an answer of the question itself was counted.
        if (x.depth == 3 && tfAnswers >= 1 && tfAnswers <= 2) {
          // Depth 3 means quiz, question and answer are open, the level at which Run counts
          // answers, so tfAnswers - 1 is the slot of this very answer.
          std::string_view t = TrimSpace(raw.view());
          tfSays[tfAnswers - 1] = SameNoCase(t, "true") ? 1 : SameNoCase(t, "false") ? 0 : -1;
        }
      } else if (answer) {
        TakeText(answer->text.ref());
      }
    } else if (owner == "name") {
      if (!TrimSpace(raw.view()).empty()) ++q.titles;
    } else if (owner == "generalfeedback") {
      if (!TrimSpace(raw.view()).empty()) ++q.generalFeedback;
    } else if (owner == "feedback" && Parent(1) == "answer") {
      if (!TrimSpace(raw.view()).empty()) ++q.feedback;
    } else if (owner == "hint") {
      if (TrimSpace(raw.view()).empty()) return;
      if (hintTaken) {
        ++q.extraHints;
      } else {
        TakeText(q.hint.ref());
        hintTaken = true;
      }
    }
  }

  // The right answer from the credit, as the learning system decides: the
  // answer whose text says true (or, when neither says, the first) is True.
  void TrueFalseAnswer() {
    int n = tfAnswers < 2 ? tfAnswers : 2;
    // Index of the answer that stands for True. Texts "False" and "True" make tfSays {0, 1} and
    // trueOne 1; if the second has 100 percent, right is 1 too and the answer is true. One
    // readable text is enough: {-1, 0} gives 0.
    int trueOne = tfSays[0] == 1 || tfSays[1] == 0 ? 0 : tfSays[1] == 1 || tfSays[0] == 0 ? 1 : 0;
    int right = -1;
    for (int i = 0; i < n; ++i)
      if (tfPercent[i] >= 100) right = i;
    if (tfAnswers != 2) q.error = "a true/false question needs its two answers";
    else if (right < 0) q.error = "no choice is right";
    else q.trueFalseAnswer = right == trueOne;
  }

  void Run() {
    bool first = true;
    for (;;) {
      XmlToken t = x.next();
      if (t.kind == XmlToken::Error) return Error(x.error, x.errorPos);
      if (t.kind == XmlToken::Eof) break;
      if (t.kind == XmlToken::Start) {
        if (first) {
          first = false;
          if (t.name != "quiz") return Fail(o, x.lineOf(t.pos), "the document is no quiz: its element is <%.*s>",
                                            static_cast<int>(t.name.size() > 40 ? 40 : t.name.size()), t.name.data());
        }
        // Text belongs to the innermost element: what stood before a child's start tag is dropped,
        // and the child begins with an empty buffer.
        raw.clear();
        if (x.depth == 2 && t.name == "question") {
          StartQuestion(t);
        } else if (inQuestion && !skip) {
          std::string_view fmt;
          if (t.name == "questiontext" || t.name == "answer" || t.name == "hint" || t.name == "generalfeedback" ||
              t.name == "feedback") {
            // Without the attribute, answers and hints count as plain text; the others get an
            // empty format, which IsHtml takes as HTML. It is noted at the owner's tag because the
            // text element inside it comes later.
            textFormat = XmlReader::attribute(t.attrs, "format", fmt) ? fmt
                         : t.name == "answer" || t.name == "hint" ? std::string_view("plain_text")
                                                                  : std::string_view();
          }
          // Only an answer directly in the question makes a choice or is counted. A missing
          // fraction is worth 0.
          if (t.name == "answer" && x.depth == 3) {
            std::string_view fr;
            answerPercent = XmlReader::attribute(t.attrs, "fraction", fr) ? ParseDecimal(fr) : 0;
            answer = nullptr;
            if (q.kind == SourceKind::TrueFalse) {
              if (++tfAnswers <= 2) tfPercent[tfAnswers - 1] = answerPercent;
            } else {
              answer = q.addChoice();
              if (answer) answer->percent = answerPercent;
            }
          }
          if (t.name == "file" || t.name == "img" || t.name == "image" || t.name == "image_base64") q.media = true;
        }
      } else if (t.kind == XmlToken::Text) {
        // A category sets skip too, but its text is needed for sink.category, so it is still
        // gathered.
        if (!inQuestion || (skip && !category)) continue;
        if (t.cdata) {
          raw.append(t.text);
        } else if (!XmlReader::decode(t.text, raw.ref())) {
          return Fail(o, x.lineOf(t.pos), "an entity XML does not know");
        }
      } else if (t.kind == XmlToken::End) {
        // An end token comes after the element has left the stack, so a question opened at depth 2
        // closes at depth 1.
        if (inQuestion && x.depth == 1 && t.name == "question") {
          inQuestion = false;
          if (q.kind == SourceKind::TrueFalse) TrueFalseAnswer();
          if (!skip) sink.question(q);
          continue;
        }
        if (category && t.name == "text" && Parent(0) == "category") {
          sink.category(q.line, raw.view());
          raw.clear();
          continue;
        }
        if (!inQuestion || skip) continue;
        // The depth is already the owner's: stack[depth - 1] holds the closed element's parent.
        std::string_view closed = t.name;
        if (closed == "text") {
          EndText();
        } else if (x.depth == 2 && (closed == "single" || closed == "shuffleanswers")) {
          std::string_view v = TrimSpace(raw.view());
          bool yes = v == "true" || v == "1";
          if (closed == "single") q.multipleResponse = !yes && (v == "false" || v == "0");
          else q.shuffle = yes ? 1 : 0;
        }
        raw.clear();
      }
    }
  }

};

}  // namespace

void ReadMoodleXml(std::string_view data, SourceSink& sink, ReadOutcome& o) {
  // The values fill the first three fields in declared order, so sink, o and x must stay at the
  // front of the struct.
  MoodleReader r{sink, o, XmlReader(data)};
  r.Run();
}

void StartMoodleXml(DocBytes& out, std::string_view category) {
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n";
  if (category.empty()) return;
  std::string path;
  AppendCategoryPath(path, category);
  out += "  <question type=\"category\">\n    <category><text>";
  AppendXmlEscaped(out, path);
  out += "</text></category>\n  </question>\n";
}

namespace {

// `s` escaped, its leading blanks as no-break spaces: a reader trims blanks
// around a text, and the text is to come back as it went.  Room: six bytes
// a byte.
template <class Copy>
char* PutKeepingBlanks(char* p, std::string_view s) {
  // The entity spends the full six bytes allowed for one byte. On reading it decodes to the
  // no-break space that TakeText counts in keptBlanks.
  for (; !s.empty() && s.front() == ' '; s.remove_prefix(1)) p = Put(p, "&#160;");
  return Copy::template Text<Escaping<XmlEscapes>>(p, s);
}

struct MoodleQuestion {
  template <class Copy>
  static void With(const ExportQuestion& q, const bool& shuffle, DocBytes& out) {
    Utf8Buf<64> name;
    QuestionName(q, name.ref());
    // Six bytes at most for each byte of a text, and the elements around them.
    std::size_t texts = name.len + q.text.len + q.hint.len;
    for (int i = 0; i < q.choiceCount; ++i) texts += q.choices[i].len;
    // Put gets no end to check against, so all that is written below must fit: 512 bytes for the
    // fixed parts, 96 for the tags of one choice. Texts of 160 bytes in all with four choices ask
    // for 960 + 512 + 384 = 1856. Longer tags need larger numbers.
    char* p = out.room(kXmlEscapeBytes * texts + 512 + 96 * static_cast<std::size_t>(q.choiceCount));
    p = Put(p, "  <question type=\"multichoice\">\n    <name><text>");
    p = Copy::template Text<Escaping<XmlEscapes>>(p, name.view());
    p = Put(p, "</text></name>\n    <questiontext format=\"plain_text\"><text>");
    p = PutKeepingBlanks<Copy>(p, q.text.view());
    p = Put(p, "</text></questiontext>\n    <defaultgrade>1</defaultgrade>\n    <single>true</single>\n"
               "    <shuffleanswers>");
    *p++ = shuffle ? '1' : '0';
    p = Put(p, "</shuffleanswers>\n    <answernumbering>ABCD</answernumbering>\n");
    for (int i = 0; i < q.choiceCount; ++i) {
      p = Put(p, "    <answer fraction=\"");
      p = i == q.right ? Put(p, "100") : Put(p, "0");
      p = Put(p, "\" format=\"plain_text\"><text>");
      p = PutKeepingBlanks<Copy>(p, q.choices[i].view());
      p = Put(p, "</text></answer>\n");
    }
    if (!q.hint.empty()) {
      p = Put(p, "    <hint format=\"plain_text\"><text>");
      p = PutKeepingBlanks<Copy>(p, q.hint.view());
      p = Put(p, "</text></hint>\n");
    }
    out.took(Put(p, "  </question>\n"));
  }
};

}  // namespace

void WriteMoodleXml(const ExportQuestion& q, bool shuffle, DocBytes& out) { WithCopy<MoodleQuestion>(q, shuffle, out); }

void EndMoodleXml(DocBytes& out) { out += "</quiz>\n"; }

}  // namespace qz
