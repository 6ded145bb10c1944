// The layer rules of the source tree, checked over every folder: which folder
// may include and link which, where operating-system calls may stand, and
// which folders show nothing.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qz::layers {

struct SourceFile {
  std::string path;  // relative to the tree, with '/'
  std::string text;
};

// One target of the build: its folder (relative, "apps/quiztake") and the
// targets and libraries it names in target_link_libraries.
struct LinkTarget {
  std::string name;
  std::string folder;
  std::vector<std::string> links;
};

struct Finding {
  std::string file;
  int line = 0;  // 0: the file as a whole
  std::string rule;
  std::string detail;
};

// The rules' names, as the findings carry them.
inline constexpr std::string_view kNoPlace = "folder has no place in the layers";
inline constexpr std::string_view kIncludeUp = "include of a folder it may not use";
inline constexpr std::string_view kSystemHeader = "operating-system header outside platform/";
inline constexpr std::string_view kSystemCall = "operating-system call outside platform/";
inline constexpr std::string_view kShowsNothing = "screen, keys or sound in a folder that shows nothing";
inline constexpr std::string_view kLinkUp = "link to a folder it may not use";
inline constexpr std::string_view kLinkUnused = "link to a library it does not use";
inline constexpr std::string_view kLinkReach = "links in, through others, a folder it may not use";

// The layer a file or folder belongs to: its top folder, "apps/NAME" for a
// program, "tests" for everything under tests/.
std::string UnitOf(std::string_view path);

// Includes, operating-system calls and screen use of every file.
std::vector<Finding> CheckSources(const std::vector<SourceFile>& files);

// The link graph against the same arrows; a direct link must also be used
// (some file of the folder includes a header of the linked folder).
std::vector<Finding> CheckLinks(const std::vector<LinkTarget>& targets, const std::vector<SourceFile>& files);

// Every C++ source and CMakeLists.txt of the tree, build folders left out.
std::vector<SourceFile> ReadTree(const std::filesystem::path& root);

// Lines "NAME<TAB>FOLDER<TAB>LINK;LINK;...", as tests/layers/linkgraph.cmake writes them.
std::vector<LinkTarget> ReadLinkGraph(const std::string& text);

std::string Show(const Finding& f);

}  // namespace qz::layers
