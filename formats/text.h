// Text handling shared by the formats: preparing the input bytes, XML and
// HTML entities, HTML to plain text, trimming.
#pragma once
#include <string>
#include <string_view>

#include "formats/source.h"

namespace qz {

// Drops a byte-order mark and turns CR LF and CR line ends into LF, in place.
// False (with the line) when the bytes are no UTF-8 text.
bool PrepareInput(std::string& data, ReadOutcome& o);

// Line of byte `pos` in `data` (1-based), counting LF.
int LineAt(std::string_view data, std::size_t pos);

// Blanks, tabs and line ends off both ends.
std::string_view TrimSpace(std::string_view s);
inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The character of an entity body ("amp", "#233", "#xE9"), or 0 when unknown.
// `html` also knows the common HTML names.
char32_t EntityValue(std::string_view name, bool html);
void AppendUtf8(Utf8Ref out, char32_t u);

// HTML to plain text: tags dropped, entities decoded, blanks folded, <br>, <p>,
// <div>, <li> and the headings as line breaks.  `media` is set when the HTML
// holds an image, sound, video or embedded object.
void HtmlToText(std::string_view html, Utf8Ref out, bool& media);

// Text for XML content and attribute values: & < > " escaped.
void AppendXmlEscaped(std::string& out, std::string_view s);

}  // namespace qz
