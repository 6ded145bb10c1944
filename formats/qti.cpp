/*
 * Writes questions as a QTI 1.2 assessment, packs that into a zip with a manifest, and reads
 * either form back. Writing goes through StartQti, WriteQti for each question and EndQti, in that
 * order, before QtiPackage takes the finished text. For a package, ReadQti finds the assessment
 * files through the manifest and runs a new QtiReader on each; a bare document gets one reader.
 * The reader keeps an El for each open depth, acts on gathered text at end tags, and judges an
 * item only when it closes, since its type, responses and scoring stand in separate parts.
 */
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "formats/formats.h"
#include "formats/text.h"
#include "formats/xml.h"
#include "formats/zip.h"

namespace qz {

namespace {

// Names the file in the archive and in both hrefs of the manifest; they must agree, since ReadQti
// finds the assessment through the manifest.
constexpr std::string_view kAssessmentFile = "assessment.xml";

// Room: six bytes a byte of the text, and 80 more.
template <class Copy>
char* PutMattext(char* p, std::string_view indent, std::string_view text) {
  // With the widest indent used here, 16 blanks, the fixed parts take 16 + 41 + 22 = 79 bytes,
  // just inside the 80 named above.
  p = Put(p, indent);
  p = Put(p, "<material><mattext texttype=\"text/plain\">");
  p = Copy::template Text<Escaping<XmlEscapes>>(p, text);
  return Put(p, "</mattext></material>\n");
}

}  // namespace

// Leaves the questestinterop, assessment and section elements open; EndQti closes them.
void StartQti(DocBytes& out, std::string_view title) {
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<questestinterop xmlns=\"http://www.imsglobal.org/xsd/ims_qtiasiv1p2\">\n"
         "  <assessment ident=\"assessment1\" title=\"";
  AppendXmlEscaped(out, title);
  out += "\">\n    <section ident=\"root_section\">\n";
}

namespace {

struct QtiItem {
  template <class Copy>
  static void With(const ExportQuestion& q, const bool& shuffle, DocBytes& out) {
    char number[16];
    std::string_view n(number, static_cast<std::size_t>(std::to_chars(number, number + sizeof number, q.number).ptr - number));
    // Six bytes at most for each byte of a text, and the elements around them.
    std::size_t texts = q.text.len;
    for (int i = 0; i < q.choiceCount; ++i) texts += q.choices[i].len;
    // The writes below go through a bare pointer, so the room must cover them all in advance. Each
    // choice takes about 150 bytes of tags from its 192. Texts of 300 bytes in all with four
    // choices ask for 1800 + 1280 + 768 = 3848.
    char* p = out.room(kXmlEscapeBytes * texts + 1280 + 192 * static_cast<std::size_t>(q.choiceCount));
    p = Put(p, "      <item ident=\"item");
    p = Put(p, n);
    p = Put(p, "\" title=\"Question ");
    p = Put(p, n);
    p = Put(p, "\">\n"
               "        <itemmetadata><qtimetadata>\n"
               "          <qtimetadatafield><fieldlabel>question_type</fieldlabel>"
               "<fieldentry>multiple_choice_question</fieldentry></qtimetadatafield>\n"
               "          <qtimetadatafield><fieldlabel>points_possible</fieldlabel>"
               "<fieldentry>1</fieldentry></qtimetadatafield>\n"
               "        </qtimetadata></itemmetadata>\n"
               "        <presentation>\n");
    p = PutMattext<Copy>(p, "          ", q.text.view());
    p = Put(p, "          <response_lid ident=\"response1\" rcardinality=\"Single\">\n            <render_choice shuffle=\"");
    p = shuffle ? Put(p, "Yes\">\n") : Put(p, "No\">\n");
    // Idents are letters by position, A for the first choice. The scoring part below names the
    // right one the same way, so q.right = 2 asks for C.
    for (int i = 0; i < q.choiceCount; ++i) {
      p = Put(p, "              <response_label ident=\"");
      *p++ = static_cast<char>('A' + i);
      p = Put(p, "\">\n");
      p = PutMattext<Copy>(p, "                ", q.choices[i].view());
      p = Put(p, "              </response_label>\n");
    }
    // Score and maximum are both 100: on reading, a condition marks its choice right only if the
    // score it sets reaches the maximum.
    p = Put(p, "            </render_choice>\n          </response_lid>\n        </presentation>\n"
               "        <resprocessing>\n"
               "          <outcomes><decvar maxvalue=\"100\" minvalue=\"0\" varname=\"SCORE\" vartype=\"Decimal\"/></outcomes>\n"
               "          <respcondition continue=\"No\">\n"
               "            <conditionvar><varequal respident=\"response1\">");
    *p++ = static_cast<char>('A' + q.right);
    p = Put(p, "</varequal></conditionvar>\n"
               "            <setvar action=\"Set\" varname=\"SCORE\">100</setvar>\n"
               "          </respcondition>\n        </resprocessing>\n      </item>\n");
    out.took(p);
  }
};

}  // namespace

void WriteQti(const ExportQuestion& q, bool shuffle, DocBytes& out) { WithCopy<QtiItem>(q, shuffle, out); }

void EndQti(DocBytes& out) { out += "    </section>\n  </assessment>\n</questestinterop>\n"; }

bool QtiPackage(std::string_view assessment, std::string& zip) {
  std::string manifest =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<manifest identifier=\"manifest1\" xmlns=\"http://www.imsglobal.org/xsd/imscp_v1p1\">\n"
      "  <metadata><schema>IMS Content</schema><schemaversion>1.1.3</schemaversion></metadata>\n"
      "  <organizations/>\n"
      "  <resources>\n"
      "    <resource identifier=\"resource1\" type=\"imsqti_xmlv1p2\" href=\"";
  manifest += kAssessmentFile;
  manifest += "\">\n      <file href=\"";
  manifest += kAssessmentFile;
  manifest += "\"/>\n    </resource>\n  </resources>\n</manifest>\n";
  ZipWriter z(zip);
  // Stops at the first step that fails, so after a false result `zip` must not be taken for a
  // complete archive.
  return z.add("imsmanifest.xml", std::move(manifest)) && z.addView(kAssessmentFile, assessment) && z.finish();
}

// ---- reading ----

namespace {

// The elements the reader acts on, told apart once at their start tag.
enum class El : unsigned char {
  // Other covers elements without a meaning here. They still take their place in els, so the
  // depths of the rest stay right.
  Other, Questestinterop, Assessment, Item, Mattext, ResponseLid, OtherResponse, RenderChoice, ResponseLabel,
  Decvar, Qtimetadatafield, Respcondition, Varequal, Not, Setvar, Media, Itemfeedback, Presentation, Fieldlabel,
  Fieldentry,
};

// Compares only as many bytes as the literal has and ignores the size of the name. The switch in
// ElementOf makes the sizes equal first, so a new element must go under the case of its exact
// length: with a shorter name this would read past its end, with a longer one it would match on
// the beginning alone.
template <std::size_t N>
inline bool Is(std::string_view name, const char (&literal)[N]) {
  return std::memcmp(name.data(), literal, N - 1) == 0;
}

// The element of that name; the length picks the few it may be.
El ElementOf(std::string_view n) {
  switch (n.size()) {
    case 3: return Is(n, "not") ? El::Not : El::Other;
    case 4: return Is(n, "item") ? El::Item : El::Other;
    case 6: return Is(n, "decvar") ? El::Decvar : Is(n, "setvar") ? El::Setvar : El::Other;
    case 7: return Is(n, "mattext") ? El::Mattext : El::Other;
    case 8:
      return Is(n, "varequal") ? El::Varequal
             : Is(n, "matimage") || Is(n, "mataudio") || Is(n, "matvideo") ? El::Media
                                                                             : El::Other;
    case 9: return Is(n, "matapplet") ? El::Media : El::Other;
    case 10:
      return Is(n, "fieldentry")   ? El::Fieldentry
             : Is(n, "fieldlabel") ? El::Fieldlabel
             : Is(n, "assessment") ? El::Assessment
                                   : El::Other;
    case 11: return Is(n, "response_xy") ? El::OtherResponse : El::Other;
    case 12:
      return Is(n, "response_lid")   ? El::ResponseLid
             : Is(n, "presentation") ? El::Presentation
             : Is(n, "itemfeedback") ? El::Itemfeedback
             : Is(n, "response_str") || Is(n, "response_num") || Is(n, "response_grp") ? El::OtherResponse
                                                                                        : El::Other;
    case 13:
      return Is(n, "render_choice") ? El::RenderChoice : Is(n, "respcondition") ? El::Respcondition : El::Other;
    case 14:
      return Is(n, "response_label") ? El::ResponseLabel : Is(n, "matapplication") ? El::Media : El::Other;
    case 15: return Is(n, "questestinterop") ? El::Questestinterop : El::Other;
    case 16: return Is(n, "qtimetadatafield") ? El::Qtimetadatafield : El::Other;
    default: return El::Other;
  }
}

// The text of the element being read, entities decoded: a view into the
// document while it is one run without entities, else copied.
struct ElementText {
  static constexpr std::size_t kRoom = 16384;
  Utf8Buf<kRoom> buf;
  // Both hold a value only while `viewed` is set, which is why clear leaves them alone. The
  // document must outlive the view.
  std::string_view run;
  bool viewed = false, runOverflow = false;

  void clear() {
    buf.clear();
    viewed = false;
  }
  // False on an entity XML does not know.
  bool add(const XmlToken& t) {
    // The first run, if it needs no decoding, is only pointed at. It is held to the room of buf,
    // as a copy would be: of 20000 bytes 16384 stay and runOverflow is set.
    if (buf.len == 0 && !viewed && (t.cdata || !t.entities)) {
      run = t.text.substr(0, kRoom);
      runOverflow = t.text.size() > kRoom;
      viewed = true;
      return true;
    }
    // Another run has arrived, so the first moves into buf ahead of it. Its overflow mark is
    // carried over by hand, since a run already cut to size fits the buffer and would not raise
    // one.
    if (viewed) {
      buf.append(run);
      buf.overflow = runOverflow;
      viewed = false;
    }
    if (t.cdata || !t.entities) {
      buf.append(t.text);
      return true;
    }
    return XmlReader::decode(t.text, buf.ref());
  }
  std::string_view view() const { return viewed ? run : buf.view(); }
  bool overflow() const { return viewed ? runOverflow : buf.overflow; }
};

struct QtiReader {
  SourceSink& sink;
  ReadOutcome& o;
  bool lines;  // the document is the input itself, so its lines are the input's
  XmlReader x;
  SourceQuestion q;
  ElementText raw;  // the text of the element being read
  El els[XmlReader::kMaxDepth];  // the element at each depth of the reader's stack
  bool inItem = false;
  char kind[80] = {};
  std::string_view questionType, textType;
  // The choices' idents, in order, as far as they are kept.
  std::string_view idents[64];
  int lids = 0;
  bool single = true, otherResponse = false;
  std::string_view decvarMax;  // maxvalue of the score, "100" when not said
  // Each condition: the idents it asks for and the score it sets.
  int condEquals = 0;
  bool condNegated = false;
  int condChoice = -1;  // the choice the condition asks for
  std::string_view setAction;
  double setScore = 0;
  bool setFull = false;
  int rightMarks[64] = {};
  SourceChoice* choice = nullptr;
  // Stays true even when addChoice gave no choice, so that such a label's text is dropped and not
  // added to the question.
  bool inLabel = false;

  QtiReader(SourceSink& s, ReadOutcome& out, bool l, std::string_view data) : sink(s), o(out), lines(l), x(data) {}

  // At an end tag the closed element is already off the stack, so Parent(0) is the element around
  // it; during text it is the one being read.
  El Parent(int up) const { return x.depth - 1 - up >= 0 ? els[x.depth - 1 - up] : El::Other; }

  const char* KindName(std::string_view type) {
    static constexpr std::string_view kNames[][2] = {
        {"essay_question", "an essay question"},
        {"short_answer_question", "a short-answer question"},
        {"fill_in_multiple_blanks_question", "a fill-in-the-blanks question"},
        {"multiple_answers_question", "a multiple-answers question"},
        {"multiple_dropdowns_question", "a multiple-dropdowns question"},
        {"matching_question", "a matching question"},
        {"numerical_question", "a numerical question"},
        {"calculated_question", "a calculated question"},
        {"file_upload_question", "a file-upload question"},
        {"text_only_question", "a description"},
    };
    return KindWords(type, kNames, kind, 40);
  }

  void StartItem(const XmlToken& t) {
    q.reset(lines ? x.lineOf(t.pos) : 0);
    inItem = true;
    questionType = {};
    lids = 0;
    single = true;
    otherResponse = false;
    decvarMax = "100";
    for (int& m : rightMarks) m = 0;
    choice = nullptr;
    inLabel = false;
    std::string_view title;
    if (XmlReader::attribute(t.attrs, "title", title) && !TrimSpace(title).empty()) ++q.titles;
  }

  // Gives the first choice with that ident, or -1. The limit of 64 is the size of idents, whatever
  // the count of choices.
  int IdentIndex(std::string_view id) const {
    for (int i = 0; i < q.choiceCount && i < 64; ++i)
      if (idents[i] == id) return i;
    return -1;
  }

  void EndItem() {
    inItem = false;
    bool known = questionType.empty() || questionType == "multiple_choice_question" ||
                 questionType == "true_false_question";
    if (!known) {
      q.kind = SourceKind::Other;
      q.otherKind = KindName(questionType);
    } else if (otherResponse || lids != 1) {
      // One response_lid is the only shape read as a choice question; none, several or another
      // kind of response make the item Other even if its type claims a choice.
      q.kind = SourceKind::Other;
      q.otherKind = lids == 0 && !otherResponse ? "an item without a choice to pick" : "an item with other or several responses";
    } else if (!single) {
      q.multipleResponse = true;
    } else {
      for (int i = 0; i < q.choiceCount && i < kSourceChoicesKept; ++i) q.choices[i].percent = rightMarks[i] ? 100 : 0;
    }
    sink.question(q);
  }

  void EndCondition() {
    // Only a condition that by itself gives the full score for one known choice proves that choice
    // right. One asking for A and B has condEquals 2 and is passed over, as is one with a not, a
    // part score or an ident no choice has (condChoice -1).
    if (condEquals == 1 && !condNegated && setFull && condChoice >= 0) rightMarks[condChoice] = 1;
  }

  void Start(El e, const XmlToken& t) {
    std::string_view v;
    if (e == El::Assessment) {
      if (XmlReader::attribute(t.attrs, "title", v) && !TrimSpace(v).empty()) {
        // The title in full, as a category path of one part.
        Utf8Buf<512> title;
        if (XmlReader::decode(v, title.ref())) {
          std::string path;
          AppendCategoryPath(path, TrimSpace(title.view()));
          sink.category(lines ? x.lineOf(t.pos) : 0, path);
        }
      }
      return;
    }
    if (e == El::Item) return StartItem(t);
    if (!inItem) return;
    switch (e) {
      case El::Mattext:
        textType = XmlReader::attribute(t.attrs, "texttype", v) ? v : std::string_view("text/plain");
        break;
      case El::ResponseLid:
        ++lids;
        if (XmlReader::attribute(t.attrs, "rcardinality", v) && v != "Single") single = false;
        break;
      case El::OtherResponse: otherResponse = true; break;
      case El::RenderChoice:
        if (XmlReader::attribute(t.attrs, "shuffle", v)) q.shuffle = v == "Yes" || v == "yes" ? 1 : 0;
        break;
      case El::ResponseLabel:
        inLabel = true;
        // The ident goes to the index the new choice is about to get, so it must be stored before
        // addChoice raises the count.
        if (q.choiceCount < 64) XmlReader::attribute(t.attrs, "ident", idents[q.choiceCount]);
        choice = q.addChoice();
        break;
      case El::Decvar:
        // A variable other than SCORE has its own maximum, which must not replace the one the
        // conditions are measured by. Without a varname it is taken as the score.
        if (XmlReader::attribute(t.attrs, "varname", v) && v != "SCORE") return;
        if (XmlReader::attribute(t.attrs, "maxvalue", v)) decvarMax = v;
        break;
      case El::Qtimetadatafield:
        // Cleared for each field, so an entry is not matched with the label of the field before.
        label = {};
        entry = {};
        break;
      case El::Respcondition:
        // These four describe one condition and EndCondition judges them together, so none may
        // carry over from the last.
        condEquals = 0;
        condNegated = false;
        setFull = false;
        condChoice = -1;
        break;
      case El::Varequal: ++condEquals; break;
      case El::Not: condNegated = true; break;
      case El::Setvar:
        setAction = XmlReader::attribute(t.attrs, "action", v) ? v : std::string_view("Set");
        break;
      case El::Media: q.media = true; break;
      case El::Itemfeedback: ++q.feedback; break;
      default: break;
    }
  }

  void End(El e) {
    if (e == El::Item && inItem) return EndItem();
    if (!inItem) return;
    std::string_view text = raw.view();
    switch (e) {
      // Around a closed mattext stands its material, then what holds that. Parent(1) is the
      // presentation when the material is directly in it, Parent(2) when one wrapper lies between.
      // Material elsewhere, such as directly in an itemfeedback, is left out.
      case El::Mattext: {
        // The question's text is the presentation's own material; a choice's its label's.
        bool own = Parent(1) == El::Presentation || Parent(2) == El::Presentation;
        if (inLabel && choice) TakeText(choice->text, text);
        else if (!inLabel && own) TakeText(q.text, text);
        break;
      }
      case El::ResponseLabel:
        inLabel = false;
        choice = nullptr;
        break;
      case El::Fieldentry:
        if (label == "question_type") questionType = entry;
        break;
      case El::Varequal: condChoice = IdentIndex(TrimSpace(text)); break;
      case El::Setvar: {
        // Measured against the declared maximum and not a fixed 100: with maxvalue 1 a score of 1
        // is full, with 100 a score of 50 is not. The maximum must be above 0, or a score of 0
        // would count as full.
        double score = ParseDecimal(text);
        double max = ParseDecimal(decvarMax);
        setFull = (setAction == "Set" || setAction == "Add") && score >= max && max > 0;
        break;
      }
      case El::Respcondition: EndCondition(); break;
      default: break;
    }
  }

  template <std::size_t N>
  void TakeText(Utf8Buf<N>& out, std::string_view text) {
    // A text may be spread over several mattexts; each starts on a line of its own.
    if (out.len > 0) out.push('\n');
    if (textType == "text/html") HtmlToText(text, out.ref(), q.media);
    else out.append(TrimSpace(text));
    if (raw.overflow()) out.overflow = true;
  }

  // The metadata field's label and entry, as they stand in the document.
  std::string_view label, entry;

  void Run() {
    bool first = true;
    XmlToken t;
    for (;;) {
      // Taken before the token is read, since afterwards the depth has grown for an ordinary
      // element but not for an empty one. With questestinterop, assessment and section open it is
      // 3: an item goes to els[3], and at its end tag the depth is 3 again.
      const int depth = x.depth;
      x.next(t);
      if (t.kind == XmlToken::Text) {
        if (!inItem) continue;
        El in = Parent(0);
        // Kept as views of the token and not of raw, whose buffer is used again for the next
        // element.
        if (in == El::Fieldlabel) label = TrimSpace(t.text);
        if (in == El::Fieldentry) entry = TrimSpace(t.text);
        if (!raw.add(t)) return Fail(o, lines ? x.lineOf(t.pos) : 0, "an entity XML does not know");
      } else if (t.kind == XmlToken::Start) {
        if (first) {
          first = false;
          if (t.name != "questestinterop")
            return Fail(o, lines ? x.lineOf(t.pos) : 0, "the document is no QTI assessment: its element is <%.*s>",
                        static_cast<int>(t.name.size() > 40 ? 40 : t.name.size()), t.name.data());
        }
        // An empty element is not on the reader's stack, but its end finds it here too.
        const El e = ElementOf(t.name);
        els[depth] = e;
        raw.clear();
        Start(e, t);
      } else if (t.kind == XmlToken::End) {
        End(els[x.depth]);
        raw.clear();
      } else if (t.kind == XmlToken::Error) {
        return Fail(o, lines ? x.lineOf(x.errorPos) : 0, "%s", x.error);
      } else {
        break;
      }
    }
  }
};

// The assessment files a manifest names: the href of each QTI resource (or
// its first file).
void ManifestFiles(std::string_view manifest, std::string (&names)[16], int& count, ReadOutcome& o) {
  XmlReader x(manifest);
  bool inQti = false, took = false;
  count = 0;
  auto take = [&](std::string_view href) {
    Utf8Buf<512> name;
    // An href that cannot be decoded adds no name. The callers check count against 16, the size of
    // names, before they come here.
    if (XmlReader::decode(href, name.ref())) names[count++] = std::string(name.view());
  };
  for (;;) {
    XmlToken t = x.next();
    if (t.kind == XmlToken::Error) return Fail(o, 0, "imsmanifest.xml: %s", x.error);
    if (t.kind == XmlToken::Eof) return;
    std::string_view v;
    if (t.kind == XmlToken::Start && t.name == "resource") {
      inQti = XmlReader::attribute(t.attrs, "type", v) && v.starts_with("imsqti_xmlv1p2");
      took = false;
      // The href of the resource wins; took then keeps its file elements from adding further
      // names.
      if (inQti && XmlReader::attribute(t.attrs, "href", v) && count < 16) {
        take(v);
        took = true;
      }
    } else if (t.kind == XmlToken::Start && t.name == "file" && inQti && !took) {
      if (XmlReader::attribute(t.attrs, "href", v) && count < 16) take(v);
      took = true;
    } else if (t.kind == XmlToken::End && t.name == "resource") {
      inQti = false;
    }
  }
}

}  // namespace

void ReadQti(std::string_view data, SourceSink& sink, ReadOutcome& o) {
  if (!data.starts_with("PK")) {
    // An assessment document on its own.
    std::string text(data);
    if (!PrepareInput(text, o)) return;
    QtiReader r(sink, o, true, text);
    r.Run();
    return;
  }
  ZipReader zip(data);
  if (zip.error()) return Fail(o, 0, "%s", zip.error());
  std::string manifest;
  ZipReader::Bytes doc;
  const char* why = nullptr;
  if (!zip.read("imsmanifest.xml", manifest, why))
    return Fail(o, 0, "imsmanifest.xml: %s", why);
  // An outcome of its own, so that its message can be passed on with the name of the file in
  // front.
  ReadOutcome prepared;
  if (!PrepareInput(manifest, prepared)) return Fail(o, 0, "imsmanifest.xml: %s", prepared.message);
  std::string names[16];
  int count = 0;
  ManifestFiles(manifest, names, count, o);
  if (!o.ok) return;
  if (count == 0) return Fail(o, 0, "imsmanifest.xml names no QTI assessment");
  // Documents go to the sink one after another, so when a later one fails the questions of the
  // earlier ones have already been delivered.
  for (int i = 0; i < count && o.ok; ++i) {
    if (!zip.read(names[i], doc, why)) return Fail(o, 0, "%.60s: %s", names[i].c_str(), why);
    ReadOutcome inner;
    if (!PrepareInput(doc.data.get(), doc.size, inner)) return Fail(o, 0, "%.60s: %s", names[i].c_str(), inner.message);
    // doc is filled anew each time round and the reader's views point into it, so a reader must
    // not outlive its turn.
    QtiReader r(sink, inner, false, doc.view());
    r.Run();
    if (!inner.ok) return Fail(o, 0, "%.60s: %s", names[i].c_str(), inner.message);
  }
}

}  // namespace qz
