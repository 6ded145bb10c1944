// The layer check over small planted trees: each row a file, and the
// crossings the check must find in it (none where the code keeps the rules).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/layers/layers.h"

namespace qz::layers {
namespace {

using Found = std::vector<std::pair<int, std::string_view>>;

// Keeps line and rule and drops file and detail. The views point into the findings, so a result
// made from a temporary vector must be compared in the same statement, as the tests here do.
Found Lines(const std::vector<Finding>& findings) {
  Found out;
  for (const auto& f : findings) out.push_back({f.line, f.rule});
  return out;
}

// expected holds a line and rule for each crossing, in the order they are found; an empty list
// means the text must pass.
struct SourceCase {
  std::string path;
  std::string text;
  Found expected;
};

TEST(LayerCheck, SourcesFollowTheArrows) {
  const SourceCase cases[] = {
      {"bank/a.cpp", "#include \"platform/dosfs.h\"\n#include \"ui/boxes.h\"\n", {{2, kIncludeUp}}},
      {"ui/a.h", "#include \"toolkit/draw.h\"\n#include \"bank/bank.h\"\n", {{2, kIncludeUp}}},
      {"report/a.cpp", "#include \"testrun/testrun.h\"\n", {{1, kIncludeUp}}},
      {"shell/a.cpp", "#include \"editor/editor.h\"\n#include \"tests/support/fixture.h\"\n", {{2, kIncludeUp}}},
      {"apps/quiztake/a.cpp", "#include \"shell/startup.h\"\n#include \"editor/editor.h\"\n", {{2, kIncludeUp}}},
      {"apps/quizedit/a.cpp", "#include \"editor/editor.h\"\n#include \"apps/quiztake/shell.h\"\n",
       {{2, kIncludeUp}}},
      {"tests/unit/a.cpp", "#include \"apps/quizedit/shell.h\"\n#include \"fuzz/entries.h\"\n", {}},
      {"toolkit/a.cpp", "// #include \"ui/boxes.h\"\n/* #include <unistd.h> */\n", {}},
      {"somewhere/a.cpp", "int x;\n", {{0, kNoPlace}}},
  };
  // Each row is a tree of its own, so the once-per-folder report of one row cannot hide that of
  // another.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Lines(CheckSources({{c.path, c.text}})), c.expected);
  }
}

// One text full of crossings and one full of near misses, tried in bound folders; the first is
// then repeated where system calls are allowed.
TEST(LayerCheck, SystemCallsOnlyInPlatform) {
  const std::string planted =
      "#include <unistd.h>\n"                       // 1
      "#include <sys/stat.h>\n"                     // 2
      "int fd = ::open(p, 0);\n"                    // 3
      "return stat(p, &st) == 0;\n"                 // 4
      "const char* h = std::getenv(\"HOME\");\n"    // 5
      "std::ifstream in(p);\n"                      // 6
      "if (ok && !isatty(0)) kill(pid, 9);\n"       // 7
      "std::fputs(s, stderr);\n"                    // 8
      "auto t = std::chrono::system_clock::now();\n";  // 9
  // Each line looks like a crossing but is none: members, a declaration, other scopes, a comment,
  // a string. The apostrophe in 1'000 must not open a literal, or the quotes after it would pair
  // up wrongly. In the raw string the inner quote must not end it, or unlink(p) would stand there
  // as code.
  const std::string clean =
      "#include <cstdio>\n"
      "file.open(p); x->close(); r.read(buf);\n"
      "bool read(int n);\n"
      "int Reader::write(int n) { return Other::stat(n); }\n"
      "// write(1, buf, n);\n"
      "const char* s = \"unlink(x) stat(y)\";\n"
      "int n = 1'000; char q = '(';\n"
      "std::snprintf(buf, sizeof buf, \"%d\", n);\n"
      "auto r = u8R\"x(\" unlink(p) )x\"; int fd = 0;\n";
  const Found calls = {{1, kSystemHeader}, {2, kSystemHeader}, {3, kSystemCall}, {4, kSystemCall},
                       {5, kSystemCall},   {6, kSystemCall},   {7, kSystemCall}, {7, kSystemCall},
                       {8, kSystemCall},   {8, kSystemCall},   {9, kSystemCall}};
  EXPECT_EQ(Lines(CheckSources({{"toolkit/a.cpp", planted}})), calls);
  EXPECT_EQ(Lines(CheckSources({{"apps/quizconv/main.cpp", planted}})), calls);
  EXPECT_EQ(Lines(CheckSources({{"toolkit/a.cpp", clean}})), Found{});
  // Platform and the four leaves, where the same text must give nothing.
  for (const char* path : {"platform/a.cpp", "tests/e2e/a.cpp", "bench/a.cpp", "fuzz/a.cpp", "tools/a.cpp"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Lines(CheckSources({{path, planted}})), Found{});
  }
}

TEST(LayerCheck, DataFoldersShowNothing) {
  const std::string text =
      "#include \"platform/machine.h\"\n"
      "#include \"platform/screen.h\"\n"
      "std::size_t free = M().largestFreeBlock();\n"
      "M().consoleLine(\"\");\n"
      "m.tone(440, 10);\n";
  const Found shown = {{2, kShowsNothing}, {4, kShowsNothing}, {5, kShowsNothing}};
  EXPECT_EQ(Lines(CheckSources({{"bank/a.cpp", text}})), shown);
  EXPECT_EQ(Lines(CheckSources({{"formats/a.cpp", text}})), shown);
  // toolkit may include platform and is not among the folders that show nothing, so the same text
  // passes.
  EXPECT_EQ(Lines(CheckSources({{"toolkit/a.cpp", text}})), Found{});
}

// A small build with four planted crossings. The files supply the includes and the line numbers,
// the graph supplies the links.
TEST(LayerCheck, LinksFollowTheArrowsAndAreUsed) {
  const std::vector<SourceFile> files = {
      {"platform/a.cpp", ""},
      {"ui/a.cpp", "#include \"platform/a.h\"\n"},
      {"testrun/a.cpp", "#include \"ui/a.h\"\n"},
      {"editor/a.cpp", "#include \"ui/a.h\"\n"},
      {"editor/CMakeLists.txt", "qz_library(qz_editor x)\ntarget_link_libraries(qz_editor PUBLIC qz_testrun qz_ui)\n"},
      {"shell/a.cpp", "#include \"ui/a.h\"\n"},
      {"shell/CMakeLists.txt", "target_link_libraries(qz_shell PUBLIC qz_editor)\n"},
      {"apps/quiztake/a.cpp", "#include \"shell/a.h\"\n"},
      {"apps/quiztake/CMakeLists.txt", "add_executable(quiztake a.cpp)\ntarget_link_libraries(quiztake qz_shell)\n"},
      {"tools/a.cpp", "#include \"ui/a.h\"\n"},
      {"tools/CMakeLists.txt", "foreach(x)\n  target_link_libraries(${name} PRIVATE quiztake qz_ui)\nendforeach()\n"},
  };
  const std::vector<LinkTarget> graph = {
      {"qz_platform", "platform", {}},
      {"qz_ui", "ui", {"qz_platform", "dl"}},
      {"qz_testrun", "testrun", {"qz_ui"}},
      {"qz_editor", "editor", {"qz_testrun", "qz_ui"}},
      {"qz_shell", "shell", {"qz_editor"}},
      {"quiztake", "apps/quiztake", {"qz_shell"}},
      {"makesamples", "tools", {"quiztake", "qz_ui"}},
  };
  std::vector<Finding> found = CheckLinks(graph, files);
  std::vector<std::string> shown;
  for (const auto& f : found) shown.push_back(f.file + ":" + std::to_string(f.line) + " " + f.rule);
  // In the order of the graph. quiztake names only qz_shell, which it may use and does include;
  // qz_shell brings in qz_editor, which is banned for quiztake, so the finding points at the line
  // that links qz_shell. The last row is found through the "${name}" line.
  const std::vector<std::string> expected = {
      "editor/CMakeLists.txt:2 " + std::string(kLinkUp),       // a sibling
      "shell/CMakeLists.txt:1 " + std::string(kLinkUnused),    // shell includes nothing of editor
      "apps/quiztake/CMakeLists.txt:2 " + std::string(kLinkReach),  // editor through the shell
      "tools/CMakeLists.txt:2 " + std::string(kLinkUnused),    // the whole program for what ui has
  };
  EXPECT_EQ(shown, expected);
}

// The second line ends in a tab, so its list of links is empty and must not become one link with
// an empty name.
TEST(LayerCheck, LinkGraphFile) {
  std::vector<LinkTarget> g = ReadLinkGraph("qz_ui\tui\tqz_toolkit;dl\nquiztake\tapps/quiztake\t\n");
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].links, (std::vector<std::string>{"qz_toolkit", "dl"}));
  EXPECT_EQ(g[1].folder, "apps/quiztake");
  EXPECT_TRUE(g[1].links.empty());
}

}  // namespace
}  // namespace qz::layers
