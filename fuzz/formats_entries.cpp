// Entry points for the readers of the other systems' formats.  Every question
// a reader hands on and the bank takes must fit the bank's fields; given out
// again in the same format and read back, it must come back as it was.
#include <string>

#include "formats/bankmap.h"
#include "formats/formats.h"
#include "formats/text.h"
#include "fuzz/entries.h"

namespace qz::fuzz {

namespace {

QuestionBank& Bank() {
  static QuestionBank b;
  static bool ready = ObtainBankStorage(b);
  (void)ready;
  return b;
}

std::string Words(std::string_view s) {
  std::string out;
  bool blank = true;
  for (char c : s) {
    if (c == ' ' || c == '\n') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

struct Mapped {
  bool ok;
  BankQuestion q;
};

struct Checker : SourceSink {
  Format format;
  QuestionBank& bank;
  const char* broken = nullptr;
  bool inner = false;  // reading back one question
  Mapped back{};
  ConversionTally tally;

  Checker(Format f, QuestionBank& b) : format(f), bank(b) {}

  // A stray line in the input is passed over; one in the writer's own output is a fault.
  void stray(int, std::string_view) override {
    if (inner) broken = "the writer's output reads with a stray line";
  }

  void question(const SourceQuestion& s) override {
    BankQuestion q;
    LeftOut why;
    bool ok = MapQuestion(s, q, tally, why);
    if (inner) {
      back = {ok, q};
      return;
    }
    if (!ok) {
      if (why.reason[0] == 0) broken = "a question left out without a reason";
      return;
    }
    // The texts cannot outgrow their fields; the answer could be any byte.
    if (q.answer < 'A' || q.answer > 'E') broken = "a mapped question whose answer is no letter A to E";
    if (bank.questionCount == kMaxQuestions) StartFilling(bank);
    AddQuestion(bank, q);
    FinishFilling(bank);
    if (!BankConsistent(bank)) broken = "the bank after adding a question";
    if (!broken) RoundTrip(q);
  }

  // The question given out in this format and read back.
  void RoundTrip(const BankQuestion& q) {
    int slots[kMaxQuestions];
    int n = BankOrder(bank, slots);
    ExportQuestion e;
    LeftOut why;
    if (!ExportFromBank(bank, slots[n - 1], n, e, why)) {
      broken = "a converted question that cannot be given out";
      return;
    }
    if (format == Format::Aiken && AikenCannotCarry(e)) return;
    DocBytes doc;
    std::string out;
    if (format == Format::Gift) WriteGift(e, doc);
    if (format == Format::Aiken) WriteAiken(e, doc);
    if (format == Format::MoodleXml) {
      StartMoodleXml(doc, "");
      WriteMoodleXml(e, false, doc);
      EndMoodleXml(doc);
    }
    if (format == Format::Qti) {
      StartQti(doc, "Fuzz");
      WriteQti(e, false, doc);
      EndQti(doc);
      if (!QtiPackage(doc.view(), out)) {
        broken = "the package could not be made";
        return;
      }
    } else {
      out = doc.view();
    }
    ReadOutcome o;
    inner = true;
    back.ok = false;
    ReadFormat(format, out, *this, o);
    inner = false;
    if (!o.ok) {
      broken = "the writer's output does not read back";
      return;
    }
    if (!back.ok) {
      broken = "a question given out does not convert again";
      return;
    }
    const BankQuestion& b = back.q;
    std::string t1, t2;
    for (int i = 0; i < 5; ++i) {
      t1 += std::string(q.lines[i].view()) + "\n";
      t2 += std::string(b.lines[i].view()) + "\n";
    }
    if (format == Format::Aiken ? Words(t1) != Words(t2) : t1 != t2) broken = "the question text changed on the way back";
    for (int k = 0; k < 5; ++k)
      if (Words(std::string(q.choices[k][0].view()) + " " + std::string(q.choices[k][1].view())) !=
          Words(std::string(b.choices[k][0].view()) + " " + std::string(b.choices[k][1].view())))
        broken = "a choice changed on the way back";
    if (q.answer != b.answer) broken = "the answer changed on the way back";
    if (format == Format::MoodleXml && !(q.hint == b.hint.view())) broken = "the hint changed on the way back";
  }
};

const char* Run(Format f, const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  ReadOutcome o;
  // A package is read as its bytes are; its documents are prepared inside.
  if (f != Format::Qti && !PrepareInput(bytes, o)) return o.message[0] ? nullptr : "a refused input without a message";
  QuestionBank& bank = Bank();
  StartFilling(bank);
  Checker c(f, bank);
  ReadFormat(f, bytes, c, o);
  // A fault of a package has no line; one of a document has its line.
  bool package = f == Format::Qti && bytes.starts_with("PK");
  if (!o.ok && (o.message[0] == 0 || (package ? o.line != 0 : o.line < 1)))
    return "a syntax error without its message or line";
  return c.broken;
}

}  // namespace

const char* GiftInput(const std::uint8_t* data, std::size_t size) { return Run(Format::Gift, data, size); }
const char* AikenInput(const std::uint8_t* data, std::size_t size) { return Run(Format::Aiken, data, size); }
const char* MoodleXmlInput(const std::uint8_t* data, std::size_t size) { return Run(Format::MoodleXml, data, size); }
const char* QtiInput(const std::uint8_t* data, std::size_t size) { return Run(Format::Qti, data, size); }

}  // namespace qz::fuzz
