// A test as it goes on paper: its questions taken out of the bank, and the
// shuffled versions of it made from a seed.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bank/bank.h"

namespace qz {

// A present choice: its letter in the file (the present choices lettered A
// onwards) and its two lines as CP437 bytes, blanks at the end cut.
struct PaperChoice {
  char letter = 'A';
  std::string line1, line2;
};

struct PaperQuestion {
  int number = 0;                  // in the file, from 1
  std::vector<std::string> lines;  // the non-blank question lines, CP437, blanks at the end cut
  std::vector<PaperChoice> choices;
  char answer = 0;  // the file's right letter; 0 when it names no present choice
};

struct PaperTest {
  std::string name;    // the question file's name
  std::string header;  // the report header, trimmed, CP437
  std::string digest;  // SHA-256 of the file's bytes
  bool randomQuestions = false, randomChoices = false;
  std::vector<PaperQuestion> questions;
};

// The test in the question file's bytes, read through `b` (its storage
// obtained); false with the reason when they are no question file.
bool PaperTestFromBytes(QuestionBank& b, std::string_view bytes, std::string_view name, PaperTest& t,
                        std::string& why);

enum class Shuffle : std::uint8_t { None, Questions, Choices, Both };
std::string_view ShuffleName(Shuffle s);  // "none", "questions", "choices", "both"
bool ShuffleFromName(std::string_view name, Shuffle& s);
// What the bank's options say.
Shuffle DefaultShuffle(const PaperTest& t);

inline constexpr int kMaxVersions = 26;

// A question of a version: the file's question and the file's letters in
// the order printed ("CAB").
struct VersionQuestion {
  int number = 0;
  std::string order;
  bool operator==(const VersionQuestion&) const = default;
};
struct PaperVersion {
  char letter = 'A';
  std::vector<VersionQuestion> questions;  // in the order printed
  bool operator==(const PaperVersion&) const = default;
};

// The generator of the shuffles: splitmix64 from the seed; a number below m
// by rejection (a draw below 2^64 mod m is drawn again), then the draw mod m.
class PaperRandom {
 public:
  explicit PaperRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  std::uint64_t below(std::uint64_t m);

 private:
  std::uint64_t state_;
};

// `count` versions lettered A onwards from one generator seeded with `seed`:
// for each version in turn, the questions by Fisher-Yates (from the last
// place down, place i swapped with below(i + 1)) when they are shuffled, then
// each question's choices the same way in the version's order when those are.
std::vector<PaperVersion> MakeVersions(const PaperTest& t, int count, std::uint64_t seed, Shuffle s);

// The file's question of number `n` (from 1); the printed letter of the right
// answer of a version's question, '-' when the file has none.
const PaperQuestion& FileQuestion(const PaperTest& t, int n);
char PrintedKey(const PaperTest& t, const VersionQuestion& q);
// The file's letter of a printed letter of the question; 0 when it has none.
char FileLetter(const VersionQuestion& q, char printed);

// Every version's question and choice orders as one text, a line a version:
// its letter, then for each question "3:CAB" (the file's number and letters).
std::string EncodeOrders(const std::vector<PaperVersion>& versions);

}  // namespace qz
