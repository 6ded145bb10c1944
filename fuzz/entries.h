// Entry points for the fuzz targets, and for the test that replays their
// corpus: each takes one input, runs it through the reader on the scripted
// machine and checks what must hold afterwards.  Null when everything holds,
// else what broke.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qz::fuzz {

// The bytes as a question file, loaded; the bank must stay whole.
const char* QuestionFileInput(const std::uint8_t* data, std::size_t size);
// The bytes as the configuration file, read at start-up.
const char* ConfigFileInput(const std::uint8_t* data, std::size_t size);
// The bytes as terminal input, decoded as the real machine feeds them.
const char* KeyInput(const std::uint8_t* data, std::size_t size);
// The bytes as a GIFT, Aiken, Moodle XML file or QTI package, converted into the bank.
const char* GiftInput(const std::uint8_t* data, std::size_t size);
const char* AikenInput(const std::uint8_t* data, std::size_t size);
const char* MoodleXmlInput(const std::uint8_t* data, std::size_t size);
const char* QtiInput(const std::uint8_t* data, std::size_t size);

}  // namespace qz::fuzz
