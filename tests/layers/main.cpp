// Checks the tree against the layer rules; prints each crossing as
// FILE:LINE: RULE: DETAIL and fails when there is one.
// Run as: layers_check SOURCE_DIR LINK_GRAPH_FILE
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/layers/layers.h"

namespace {

using namespace qz::layers;

// Crossings known and being mended elsewhere: a file (or CMakeLists.txt) and
// the rule it breaks there.  Each must go once its crossing has gone; an
// entry that matches nothing fails the check too.  (A vector: the list may
// become empty.)
struct Known {
  std::string_view file;
  std::string_view rule;
  std::string_view why;
};
const std::vector<Known> kKnown = {};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: layers_check SOURCE_DIR LINK_GRAPH_FILE\n");
    return 2;
  }
  std::vector<SourceFile> files = ReadTree(argv[1]);
  std::ifstream graph(argv[2]);
  if (!graph) {
    std::fprintf(stderr, "layers_check: %s: cannot be read\n", argv[2]);
    return 2;
  }
  std::ostringstream text;
  text << graph.rdbuf();
  std::vector<LinkTarget> targets = ReadLinkGraph(text.str());
  // A wrong folder or an empty graph would pass with nothing looked at.
  bool platformSeen = false, platformLinked = false;
  for (const auto& f : files) platformSeen = platformSeen || f.path.starts_with("platform/");
  for (const auto& t : targets) platformLinked = platformLinked || t.folder == "platform";
  if (!platformSeen || !platformLinked) {
    std::fprintf(stderr, "layers_check: no %s\n", platformSeen ? "link graph of platform/" : "sources of platform/");
    return 2;
  }

  std::vector<Finding> found = CheckSources(files);
  for (auto& f : CheckLinks(targets, files)) found.push_back(std::move(f));

  std::vector<bool> used(kKnown.size());
  int crossings = 0;
  for (const auto& f : found) {
    std::string_view why;
    for (std::size_t k = 0; k < kKnown.size(); ++k)
      if (f.file == kKnown[k].file && f.rule == kKnown[k].rule) {
        used[k] = true;
        why = kKnown[k].why;
      }
    bool known = !why.empty();
    if (known) std::printf("(known: %s) ", std::string(why).c_str());
    std::printf("%s\n", Show(f).c_str());
    if (!known) ++crossings;
  }
  for (std::size_t k = 0; k < kKnown.size(); ++k) {
    if (used[k]) continue;
    std::printf("tests/layers/main.cpp: known crossing gone, remove its entry: %s: %s\n",
                std::string(kKnown[k].file).c_str(), std::string(kKnown[k].rule).c_str());
    ++crossings;
  }
  if (crossings > 0) std::printf("%d crossing(s) of the layers\n", crossings);
  return crossings > 0 ? 1 : 0;
}
