// The question file (".QZL"): writer and reader through the one file buffer.
#pragma once
#include <string_view>

namespace qz {

inline constexpr std::string_view kQuestionSignature = "Quizlantern. (c)93.";

void SaveQuestions(std::string_view path);
// Replaces the bank with the file after checking the signature; reports all
// failures itself.  Returns true when the bank was replaced by the file.
bool LoadQuestions(std::string_view path);

}  // namespace qz
