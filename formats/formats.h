// The other systems' question formats: readers into SourceQuestions, writers
// from ExportQuestions.  Nothing here shows anything or touches a file.
#pragma once
#include <string>
#include <string_view>

#include "bank/bank.h"
#include "formats/bankmap.h"
#include "formats/docbytes.h"
#include "formats/source.h"

namespace qz {

enum class Format { Unknown, Qzl, Gift, Aiken, MoodleXml, Qti };

// "qzl", "gift", "aiken", "moodlexml", "qti" (any case).
Format FormatFromName(std::string_view name);
// .QZL .gift (and .gift.txt) .txt .xml .zip, without regard to case.
Format FormatFromExtension(std::string_view path);
// The format's name in messages: "GIFT", "Aiken", "Moodle XML" ...
const char* FormatTitle(Format f);
bool CanRead(Format f);
bool CarriesHints(Format f);
bool CarriesShuffle(Format f);

// Readers: `data` is prepared input (PrepareInput), but for QTI.  Each question goes to
// the sink; a syntax error stops the reader and is in the outcome.
void ReadGift(std::string_view data, SourceSink& sink, ReadOutcome& o);
void ReadAiken(std::string_view data, SourceSink& sink, ReadOutcome& o);
void ReadMoodleXml(std::string_view data, SourceSink& sink, ReadOutcome& o);
// A QTI 1.2 package (the zip's bytes as they are) or one assessment document:
// single-choice items; a fault of the package has no line (0).
void ReadQti(std::string_view data, SourceSink& sink, ReadOutcome& o);
// The reader of `f` (GIFT, Aiken, Moodle XML or QTI); any other format reads nothing.
void ReadFormat(Format f, std::string_view data, SourceSink& sink, ReadOutcome& o);
// Whether a line begins with "ANSWER:" (Aiken's answer line).
bool HasAnswerLine(std::string_view data);
// Whether the text holds an answer block in braces (GIFT's).
bool HasAnswerBlock(std::string_view data);

// Writers append one question, or the start and end of a document.
void WriteGift(const ExportQuestion& q, DocBytes& out);
// The bank's header as the file's category, before its questions.
void WriteGiftCategory(std::string_view name, DocBytes& out);
void WriteAiken(const ExportQuestion& q, DocBytes& out);
// Why Aiken cannot hold the question (its text would read as another line
// kind), or nullptr.
const char* AikenCannotCarry(const ExportQuestion& q);
// `category` (the bank's header, when not empty) as the file's category.
void StartMoodleXml(DocBytes& out, std::string_view category);
void WriteMoodleXml(const ExportQuestion& q, bool shuffle, DocBytes& out);
void EndMoodleXml(DocBytes& out);
void StartQti(DocBytes& out, std::string_view title);
void WriteQti(const ExportQuestion& q, bool shuffle, DocBytes& out);
void EndQti(DocBytes& out);
// The package: the manifest and the assessment, as a zip of stored entries
// appended to `zip`; false when it could not be made.
bool QtiPackage(std::string_view assessment, std::string& zip);

}  // namespace qz
