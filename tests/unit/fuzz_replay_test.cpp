// The fuzz targets' corpus, and the sample files they are seeded with, run
// through the same entry points: an input that once broke a reader stays a
// test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/entries.h"

namespace qz {
namespace {

namespace fs = std::filesystem;
using Entry = const char* (*)(const std::uint8_t*, std::size_t);

// Folders that don't exist are passed over, so a target without a corpus of its own still runs on
// the other folders named. Subfolders are not entered, and the order of the files is whatever the
// file system gives.
std::vector<fs::path> Inputs(std::initializer_list<const char*> dirs) {
  std::vector<fs::path> files;
  for (const char* d : dirs) {
    fs::path dir = fs::path(QZ_SOURCE_DIR) / d;
    if (!fs::is_directory(dir)) continue;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file()) files.push_back(e.path());
  }
  return files;
}

void Replay(Entry entry, std::initializer_list<const char*> dirs) {
  std::vector<fs::path> files = Inputs(dirs);
  // With no files the loop below would check nothing and the test would pass, so an empty list is
  // a failure. Where two folders are named, files in either one are enough.
  ASSERT_FALSE(files.empty());
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An entry point answers null when its checks held, or else a text naming what broke, which
    // goes into the failure message with the file's path. EXPECT rather than ASSERT lets the
    // remaining files run after a failure.
    const char* broken = entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(broken, nullptr) << f << ": " << broken;
  }
}

TEST(FuzzCorpus, QuestionFilesKeepTheBankWhole) { Replay(fuzz::QuestionFileInput, {"fuzz/corpus/questions", "examples"}); }
TEST(FuzzCorpus, ConfigurationFilesKeepTheBankWhole) { Replay(fuzz::ConfigFileInput, {"fuzz/corpus/config", "examples"}); }
TEST(FuzzCorpus, TerminalInputDecodesToKeys) { Replay(fuzz::KeyInput, {"fuzz/corpus/keys", "examples"}); }
TEST(FuzzCorpus, GiftConvertsIntoTheBankAndBack) { Replay(fuzz::GiftInput, {"fuzz/corpus/gift"}); }
TEST(FuzzCorpus, AikenConvertsIntoTheBankAndBack) { Replay(fuzz::AikenInput, {"fuzz/corpus/aiken"}); }
TEST(FuzzCorpus, MoodleXmlConvertsIntoTheBankAndBack) { Replay(fuzz::MoodleXmlInput, {"fuzz/corpus/moodlexml"}); }
TEST(FuzzCorpus, QtiConvertsIntoTheBankAndBack) { Replay(fuzz::QtiInput, {"fuzz/corpus/qti"}); }

}  // namespace
}  // namespace qz
