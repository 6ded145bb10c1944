// Each program's command table against its menu worked as a user works it:
// every line is reached by its keys and carries out its own entry, hot
// letters and shortcuts do not clash, and each shortcut is the key the
// screen names for it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "apps/quizedit/shell.h"
#include "apps/quiztake/shell.h"
#include "platform/keys.h"
#include "shell/commands.h"
#include "tests/support/fixture.h"
#include "toolkit/widgets.h"
#include "ui/frame.h"
#include "ui/program.h"

namespace qz {
namespace {

struct Program {
  const char* name;
  CommandTable table;
  ProgramDescription description;
  std::span<const MenuKey> menuKeys;
  int gap;
  // Lines whose hot letter an earlier line of the same pull-down has: the
  // menu picks the earlier one, these are reached with the arrow keys.
  std::set<std::string> shadowed;
};

std::vector<Program> Programs() {
  return {
      {"quizedit", EditCommands(), EditProgram(), EditMenuKeys(), 6, {"Answer Sheet       ", "Form Feed        "}},
      {"quiztake", TakeCommands(), TakeProgram(), {}, 7, {"Form Feed        "}},
  };
}

// A menu text titled with a key bar label: "Load      F3" by "Load".
bool Titled(const std::string& name, const std::string& label) {
  return name == label || name.starts_with(label + " ");
}

std::string Named(KeyWord k) { return std::string(KeyName(k).view()); }

// Entry i as the menu shows it: a main pick's name, a pull-down's line.
std::string Shown(const MenuTable& menu, std::size_t i) {
  std::string_view t = menu[i].view();
  return std::string(t.starts_with('\\') ? t.substr(1) : t);
}

KeyWord Letter(char c) { return CharKey(static_cast<std::uint8_t>(c - 'A' + 'a')); }

class CommandTableTest : public test::MachineTest {
 protected:
  // Runs the menu from the bar with File highlighted over the keys.
  std::pair<int, int> pick(const MenuTable& menu, int gap, const std::vector<KeyWord>& keys) {
    MenuSettings s;
    s.gap = gap;
    m.clearKeys();
    for (KeyWord k : keys) m.press(k);
    int mainPick = 1, subPick = 0;
    EXPECT_TRUE(test::RunScript([&] { RunMenu(test::Tk(), menu, s, mainPick, subPick); }));
    return {mainPick, subPick};
  }
};

TEST_F(CommandTableTest, EveryMenuLineReachesItsOwnCommand) {
  for (const Program& p : Programs()) {
    SCOPED_TRACE(p.name);
    MenuTable menu;
    FillMenu(menu, p.table);
    std::set<char> barLetters;
    std::set<std::string> shadowed;
    int bar = 0;  // the main picks so far
    for (std::size_t i = 0; i < p.table.size(); ++i) {
      const Command& c = p.table[i];
      SCOPED_TRACE(Shown(menu, i));
      ASSERT_NE(HotLetter(c), 0);
      if (IsMainPick(c)) {
        ++bar;
        EXPECT_TRUE(barLetters.insert(HotLetter(c)).second) << "hot letter taken on the bar";
        bool pullDown = i + 1 < p.table.size() && !IsMainPick(p.table[i + 1]);
        // A main pick with a pull-down only opens it.
        EXPECT_EQ(c.run == nullptr, pullDown);
        if (!pullDown) {
          EXPECT_EQ(pick(menu, p.gap, {Letter(HotLetter(c)), key::Enter}), std::make_pair(bar, 0));
        }
        continue;
      }
      ASSERT_NE(c.run, nullptr);
      // The pull-down this line is in, and the line's place in it.
      std::size_t head = i;
      while (!IsMainPick(p.table[head])) --head;
      int line = static_cast<int>(i - head);
      bool taken = false;
      for (std::size_t j = head + 1; j < i; ++j) taken |= HotLetter(p.table[j]) == HotLetter(c);
      std::vector<KeyWord> keys = {Letter(HotLetter(p.table[head]))};
      if (taken) {
        shadowed.insert(Shown(menu, i));
        keys.insert(keys.end(), static_cast<std::size_t>(line - 1), key::Down);
        keys.push_back(key::Enter);
      } else {
        keys.push_back(Letter(HotLetter(c)));
      }
      auto [mainPick, subPick] = pick(menu, p.gap, keys);
      EXPECT_EQ(CommandAt(p.table, mainPick, subPick), &c) << mainPick << "," << subPick;
    }
    EXPECT_EQ(shadowed, p.shadowed);
  }
}

TEST_F(CommandTableTest, ShortcutsAreTheKeysTheScreenNames) {
  for (const Program& p : Programs()) {
    SCOPED_TRACE(p.name);
    std::set<KeyWord> keys;
    for (const MenuKey& k : p.menuKeys) EXPECT_TRUE(keys.insert(k.key).second) << Named(k.key);

    // The key bar's "F2-Save": the key of the command of that name.
    std::vector<std::pair<std::string, std::string>> named;
    std::string_view bar = p.description.bottomRow->text;
    for (std::size_t at = 0; at < bar.size();) {
      std::size_t end = bar.find("  ", at);
      std::string_view item = Trim(bar.substr(at, end == std::string_view::npos ? end : end - at));
      if (std::size_t dash = item.find('-'); dash != std::string_view::npos)
        named.emplace_back(item.substr(0, dash), item.substr(dash + 1));
      at = end == std::string_view::npos ? bar.size() : end + 2;
    }

    MenuTable menu;
    FillMenu(menu, p.table);
    for (std::size_t i = 0; i < p.table.size(); ++i) {
      const Command& c = p.table[i];
      std::string name(Trim(Shown(menu, i)));
      for (const auto& [key, label] : named) {
        if (Titled(name, label)) {
          EXPECT_EQ(Named(c.shortcut), key) << name;
        }
      }
      if (!c.shortcut) continue;
      std::string shown = Named(c.shortcut);
      bool onLine = name.size() > shown.size() && name.substr(name.size() - shown.size()) == shown;
      bool onBar = false;
      for (const auto& [key, label] : named) onBar |= key == shown && Titled(name, label);
      EXPECT_TRUE(onLine || onBar) << name << " does not show " << shown;
    }
  }
}

// The menu texts the tables give, each pull-down's lines one width, a
// shortcut's name at a line's end.
TEST(CommandTable, MenuTextsAreTheProgramsOwn) {
  struct Case {
    CommandTable table;
    std::vector<std::string> texts;
  } cases[] = {
      {EditCommands(),
       {"\\File", "Load      F3", "New         ", "Save      F2", "Write to    ", "Directory   ",
        "Change dir  ", "Quit   Alt-X", "\\Edit", "\\Options", "Time limit          ",
        "Questions Randomized", "Choices Randomized  ", "Number of Hints     ", "Inform Right/Wrong  ",
        "Display Correct     ", "Verify Test         ", "\\Run Test", "\\Printing", "Current Question   ",
        "Test               ", "Questions & Answers", "Answers            ", "Hints              ",
        "Answer Sheet       ", "Report Header      ", "\\Setup", "Test Colours     ", "Data directory   ",
        "Sound            ", "Form length      ", "Form Feed        ", "Printer Output   ",
        "Update Config    ", "\\\\"}},
      {TakeCommands(),
       {"\\File", "Load        ", "Directory   ", "Change dir  ", "Quit        ", "\\Run Test", "\\Printing",
        "Test               ", "Hints              ", "Answer Sheet       ", "Results            ", "\\Setup",
        "Sound            ", "Data directory   ", "Form length      ", "Form Feed        ",
        "Printer Output   ", "\\\\"}},
  };
  for (const Case& c : cases) {
    MenuTable menu;
    FillMenu(menu, c.table);
    std::vector<std::string> texts;
    for (const auto& t : menu)
      if (!t.empty()) texts.emplace_back(t.view());
    EXPECT_EQ(texts, c.texts);
  }
}

}  // namespace
}  // namespace qz
