/*
 * Writes multiple-choice questions as an IMS QTI 1.2 assessment and packs it into a zip with its
 * manifest. The assessment is built up in one string by StartQti, then WriteQti per question, then
 * EndQti, which closes the elements StartQti left open. QtiPackage takes that finished text, so it
 * comes last.
 */
#include <cstdio>

#include "formats/formats.h"
#include "formats/text.h"
#include "formats/zip.h"

namespace qz {

namespace {

// The manifest and the zip entry both take the name from here, since the manifest's href must
// match the entry. It goes into the XML unescaped, so it may hold no characters that need
// escaping.
constexpr std::string_view kAssessmentFile = "assessment.xml";

void Mattext(std::string& out, const char* indent, std::string_view text) {
  out += indent;
  out += "<material><mattext texttype=\"text/plain\">";
  AppendXmlEscaped(out, text);
  out += "</mattext></material>\n";
}

}  // namespace

void StartQti(std::string& out, std::string_view title) {
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<questestinterop xmlns=\"http://www.imsglobal.org/xsd/ims_qtiasiv1p2\">\n"
         "  <assessment ident=\"assessment1\" title=\"";
  AppendXmlEscaped(out, title);
  out += "\">\n    <section ident=\"root_section\">\n";
}

// Each choice is known by a letter made from its index, and the scoring part names the right one
// by the same letter, so shuffling on display does not disturb it. The ident response1 likewise
// ties the condition to its choices. The hint is not written.
void WriteQti(const ExportQuestion& q, bool shuffle, std::string& out) {
  char head[160];
  std::snprintf(head, sizeof head, "      <item ident=\"item%d\" title=\"Question %d\">\n", q.number, q.number);
  out += head;
  out += "        <itemmetadata><qtimetadata>\n"
         "          <qtimetadatafield><fieldlabel>question_type</fieldlabel>"
         "<fieldentry>multiple_choice_question</fieldentry></qtimetadatafield>\n"
         "          <qtimetadatafield><fieldlabel>points_possible</fieldlabel>"
         "<fieldentry>1</fieldentry></qtimetadatafield>\n"
         "        </qtimetadata></itemmetadata>\n"
         "        <presentation>\n";
  Mattext(out, "          ", q.text.view());
  out += "          <response_lid ident=\"response1\" rcardinality=\"Single\">\n            <render_choice shuffle=\"";
  out += shuffle ? "Yes" : "No";
  out += "\">\n";
  for (int i = 0; i < q.choiceCount; ++i) {
    std::snprintf(head, sizeof head, "              <response_label ident=\"%c\">\n", 'A' + i);
    out += head;
    Mattext(out, "                ", q.choices[i].view());
    out += "              </response_label>\n";
  }
  out += "            </render_choice>\n          </response_lid>\n        </presentation>\n"
         "        <resprocessing>\n"
         "          <outcomes><decvar maxvalue=\"100\" minvalue=\"0\" varname=\"SCORE\" vartype=\"Decimal\"/></outcomes>\n"
         "          <respcondition continue=\"No\">\n";
  // The letter must come out as in the loop above: q.right 2 gives C, the ident of the third
  // choice.
  std::snprintf(head, sizeof head, "            <conditionvar><varequal respident=\"response1\">%c</varequal></conditionvar>\n",
                'A' + q.right);
  out += head;
  out += "            <setvar action=\"Set\" varname=\"SCORE\">100</setvar>\n"
         "          </respcondition>\n        </resprocessing>\n      </item>\n";
}

void EndQti(std::string& out) { out += "    </section>\n  </assessment>\n</questestinterop>\n"; }

void QtiPackage(std::string_view assessment, std::string& zip) {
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
  ZipWriter z{zip, {}, 0};
  z.add("imsmanifest.xml", manifest);
  z.add(kAssessmentFile, assessment);
  // Finishing comes after both entries, because a zip's central directory lists them and stands
  // behind them.
  z.finish();
}

}  // namespace qz
