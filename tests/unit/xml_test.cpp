// The XML reader's tokens and faults, one document a row: each token as
// KIND:name[attrs] or KIND:text, the fault as !message@place.
#include <gtest/gtest.h>

#include <string>

#include "formats/xml.h"

namespace qz {
namespace {

std::string Tokens(std::string_view doc) {
  XmlReader x(doc);
  std::string out;
  for (int guard = 0; guard < 100; ++guard) {
    XmlToken t = x.next();
    if (!out.empty()) out += ' ';
    switch (t.kind) {
      case XmlToken::Start: out += "S:" + std::string(t.name) + "[" + std::string(t.attrs) + "]"; break;
      case XmlToken::End: out += "E:" + std::string(t.name); break;
      case XmlToken::Text: out += (t.cdata ? "C:" : "T:") + std::string(t.text); break;
      case XmlToken::Eof: return out + "eof@" + std::to_string(t.pos);
      case XmlToken::Error: return out + "!" + x.error + "@" + std::to_string(t.pos);
    }
    out += "@" + std::to_string(t.pos);
  }
  return out;
}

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
  for (int i = 0; i <= XmlReader::kMaxDepth; ++i) deep += "<a>";
  EXPECT_NE(Tokens(deep).find("!elements nested too deeply@192"), std::string::npos);
}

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
