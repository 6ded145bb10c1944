// The XML reader's tokens and faults, one document a row: each token as
// KIND:name[attrs] or KIND:text, the fault as !message@place.
#include <gtest/gtest.h>

#include <string>

#include "formats/xml.h"

namespace qz {
namespace {

// Reads `doc` up to its end or first fault and joins the tokens with blanks. Each place has
// `shift` taken off, so a document pushed along by leading blanks gives the same string as the
// document alone.
std::string Tokens(std::string_view doc, int width = XmlCompareWidth(), std::size_t shift = 0) {
  XmlReader x(doc);
  x.width = width;
  std::string out;
  // The cap turns a reader that never finishes into a failed comparison instead of a test that
  // hangs. It must stay above the 64 start tags that the nesting test reads before its fault.
  for (int guard = 0; guard < 100; ++guard) {
    XmlToken t = x.next();
    if (!out.empty()) out += ' ';
    switch (t.kind) {
      case XmlToken::Start: out += "S:" + std::string(t.name) + "[" + std::string(t.attrs) + "]"; break;
      case XmlToken::End: out += "E:" + std::string(t.name); break;
      // The text goes in as the reader hands it over, with its entities still undecoded: "x &amp;
      // y" comes out as `T&:x &amp; y`.
      case XmlToken::Text: out += (t.cdata ? "C:" : t.entities ? "T&:" : "T:") + std::string(t.text); break;
      case XmlToken::Eof: return out + "eof@" + std::to_string(t.pos - shift);
      case XmlToken::Error: return out + "!" + x.error + "@" + std::to_string(t.pos - shift);
    }
    out += "@" + std::to_string(t.pos - shift);
  }
  return out;
}

// Places are byte offsets of where a token starts. In the first row the declaration takes 21 bytes
// and the newline one, which puts `<q` at 22. An empty element such as `<b/>` gives a start and an
// end token at the same place.
TEST(XmlReader, TokensAndFaults) {
  const struct {
    std::string_view doc;
    std::string_view tokens;
  } cases[] = {
      {"<?xml version=\"1.0\"?>\n<q a='1>2'>x<!-- c --><b/></q>\n",
       "S:q[ a='1>2']@22 T:x@33 S:b[]@44 E:b@44 E:q@48 eof@53"},
      {"<!DOCTYPE q [<!ENTITY e \"x\">]><q><![CDATA[<a>]]></q >",
       "S:q[]@30 C:<a>@33 E:q@48 eof@53"},
      {"<q><b x=\"1\"/></q>", "S:q[]@0 S:b[ x=\"1\"]@3 E:b@3 E:q@13 eof@17"},
      {"", "!no element in the document@0"},
      {"  text<q/>", "!text outside the document's element@0"},
      {"<q>", "S:q[]@0 !the document ends inside an element@3"},
      {"<q>a]]>b</q>", "S:q[]@0 !\"]]>\" in text@3"},
      {"<q><!-- open", "S:q[]@0 !a comment that is not closed@3"},
      {"<q><![CDATA[x", "S:q[]@0 !a CDATA section that is not closed@3"},
      {"<![CDATA[x]]><q/>", "!text outside the document's element@0"},
      {"<q><?pi", "S:q[]@0 !a processing instruction that is not closed@3"},
      {"<q><!DOCTYPE q></q>", "S:q[]@0 !a document type inside the document@3"},
      {"<!DOCTYPE q [ >", "!a document type that is not closed@0"},
      {"<q>< q/></q>", "S:q[]@0 !\"<\" that starts no tag@3"},
      {"<q a=\"<\"/>", "!\"<\" in an attribute value@6"},
      {"<q a=\"x\"", "!a tag that is not closed@0"},
      {"<q></q a=\"1\">", "S:q[]@0 !an end tag with attributes@3"},
      {"<q></b>", "S:q[]@0 !an end tag that matches no start tag@3"},
      {"<q/><r/>", "S:q[]@0 E:q@0 !a second element after the document's element@4"},
      {"<q/>", "S:q[]@0 E:q@0 eof@4"},
  };
  for (const auto& c : cases) EXPECT_EQ(Tokens(c.doc), c.tokens) << c.doc;

  std::string deep;
  // Builds one tag more than the depth limit. At three bytes a tag, a fault at 192 means that 64
  // open elements are accepted and the 65th is refused.
  for (int i = 0; i <= XmlReader::kMaxDepth; ++i) deep += "<a>";
  EXPECT_NE(Tokens(deep).find("!elements nested too deeply@192"), std::string::npos);
}

// The reader finds markup 64 bytes at a time: every token, wherever it falls
// in those blocks and however wide the compares, reads as it does alone.
TEST(XmlReader, TokensWhereverTheyFall) {
  const std::string_view docs[] = {
      "<q a='1>2' b=\"x'>y\">x &amp; y > z<!-- c --><b/><![CDATA[<a>]]></q >",
      "<?xml version=\"1.0\"?><root_element_whose_name_is_longer_than_one_block_of_sixty_four_bytes_at_all "
      "attribute_name_as_long=\"a value that runs on and on past the end of its block, > and ' too\">"
      "a text that runs on and on past the end of its block, with &lt;entities&gt; and > in it"
      "</root_element_whose_name_is_longer_than_one_block_of_sixty_four_bytes_at_all>",
      // Names end at the first byte that is none of theirs.
      "<ns:el-1.x_Z9\xC3\xA9 a:b='1'><a@b/><a`b/><a[b/><a{b/><a;b/><a,b/><a/b/><a\x7F/></ns:el-1.x_Z9\xC3\xA9>",
      "<q>a]]>b</q>",
      "<q a=\"x\" b='<'/>",
      "<q a=\"a long value without its closing quote, <b>",
      "<q><r a=\"1\"",
      "<q></q a>",
      "<q></qq>",
      "<q>< q/></q>",
      "<q><![CDATA[x",
  };
  for (std::string_view doc : docs) {
    // The unshifted reading with 16-byte compares is the reference for the other widths and
    // shifts.
    const std::string alone = Tokens(doc, 16);
    for (int width : {16, 32, 64}) {
      // A width above the one XmlCompareWidth() reports is skipped, so where it reports 32 only 16
      // and 32 are tried.
      if (width > XmlCompareWidth()) continue;
      // 130 shifts are two whole blocks of 64 and two more, so each byte of a document falls on
      // every place of a block at least twice.
      for (std::size_t shift = 0; shift < 130; ++shift)
        EXPECT_EQ(Tokens(std::string(shift, ' ') + std::string(doc), width, shift), alone)
            << doc << " shifted by " << shift << ", " << width << " bytes at a time";
    }
  }
  // The loop above shows only that the readings agree with one another, and a mistake common to
  // them all would pass it. These two spell out the tokens themselves.
  EXPECT_EQ(Tokens(docs[0], 16),
            "S:q[ a='1>2' b=\"x'>y\"]@0 T&:x &amp; y > z@20 S:b[]@43 E:b@43 C:<a>@47 E:q@62 eof@67");
  // A byte that cannot belong to a name ends it and opens the attributes, so `<a@b/>` is element
  // `a` with attributes `@b`. The accented letter counts as two bytes, which puts the first `<a`
  // at 24.
  EXPECT_EQ(Tokens(docs[2], 16),
            "S:ns:el-1.x_Z9\xC3\xA9[ a:b='1']@0 S:a[@b]@24 E:a@24 S:a[`b]@30 E:a@30 S:a[[b]@36 E:a@36 S:a[{b]@42 "
            "E:a@42 S:a[;b]@48 E:a@48 S:a[,b]@54 E:a@54 S:a[/b]@60 E:a@60 S:a[\x7F]@66 E:a@66 E:ns:el-1.x_Z9\xC3\xA9@71 "
            "eof@88");
}

// An attribute's raw value, or "-" when it is absent or a malformed one
// comes first.
TEST(XmlReader, Attributes) {
  // The rows with `titles`, `title.x` and `ti` make sure that whole names are compared, not
  // beginnings. In ` a b="1" title="x"` the search ends at `a`, which has no value, although
  // `title` itself is well formed.
  const struct {
    std::string_view attrs, name, value;
  } cases[] = {
      {" title=\"Q 1\"", "title", "Q 1"},
      {" a='1' title = 'x\"y' b=\"2\"", "title", "x\"y"},
      {" titles=\"no\" title=\"yes\"", "title", "yes"},
      {" title.x=\"no\" title=\"yes\"", "title", "yes"},
      {" ti=\"no\" title=\"\"", "title", ""},
      {"\n\ttitle\n=\n\"a\"", "title", "a"},
      {" a=\"1\"", "title", "-"},
      {" a b=\"1\" title=\"x\"", "title", "-"},
      {" a=1 title=\"x\"", "title", "-"},
      {" a=\"1 title=\"x\"", "title", "-"},
      {" a=\"1' title='x", "title", "-"},
      {" title", "title", "-"},
      {" title=", "title", "-"},
      {"", "title", "-"},
  };
  for (const auto& c : cases) {
    // Set before the call, so the comparison below also checks that a failed search leaves the
    // caller's value alone.
    std::string_view value = "-";
    bool found = XmlReader::attribute(c.attrs, c.name, value);
    EXPECT_EQ(value, c.value) << c.attrs;
    EXPECT_EQ(found, c.value != "-") << c.attrs;
  }
}

// The first next() takes `<q>` and the second meets the `</b>` at 3. The third must report that
// same place again and not read on to the `<q>` behind it.
TEST(XmlReader, AFaultStays) {
  XmlReader x("<q></b><q>");
  x.next();
  EXPECT_EQ(x.next().kind, XmlToken::Error);
  XmlToken again = x.next();
  EXPECT_EQ(again.kind, XmlToken::Error);
  EXPECT_EQ(again.pos, 3u);
}

}  // namespace
}  // namespace qz
