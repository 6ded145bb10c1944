/*
 * Drives the file commands of the quiz editor through scripted key presses and checks the screen,
 * the bank in memory and the files on disk. A test first queues keys on the machine, then hands a
 * command to RunScript, which gives true when the command ended and false when it was still
 * waiting for a key, so a false result is how a test stops at an open box and reads it. The
 * commands share one program state, reached through test::S(), so name, options and directory
 * texts carry over from one command to the next within a test. Keys left from a stopped run must
 * be cleared before the next one is scripted.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "bank/bank.h"
#include "bank/qfile.h"
#include "shell/filecmds.h"
#include "shell/startfile.h"
#include "tests/support/fixture.h"
#include "tests/support/samples.h"
#include "toolkit/draw.h"
#include "ui/program.h"

namespace qz {
namespace {

using test::MachineTest;

class FileCommands : public MachineTest {
 protected:
  // The base set-up runs first, so that the two settings made after it stand for the whole test.
  void SetUp() override {
    MachineTest::SetUp();
    // The authoring program's rules: slot 1 kept, a load asks first.
    test::S().program.releaseSlots = false;
    // With this on, a load needs a "y" among the queued keys. Tests that load only to prepare a
    // bank switch it off around the load.
    test::S().program.confirmLoad = true;
  }
  // Backspace deletes to the left, so the cursor goes to the end first. n must be at least the
  // length of the text offered: 6 for NONAME, 5 for *.QZL, 3 for *.*.
  void clearField(int n) {
    m.press(key::End);
    for (int i = 0; i < n; ++i) m.press(key::Backspace);
  }
  bool exists(std::string_view name) const { return std::filesystem::exists(dir.file(name)); }
  // GoogleTest builds a new fixture object for each test, so each gets its own directory. Names
  // typed without a path land here.
  test::TempDir dir;
};

TEST(WritePath, EntryIsTakenInsideTheDirectory) {
  // Directory and entry are joined by a single slash, whether or not the directory ends in one.
  // The extension is added only to an entry without one, so Maths.TXT stays as typed. A leading
  // slash does not escape the directory: /abs in /q becomes /q/abs.QZL.
  struct Case {
    const char* dir;
    const char* entry;
    const char* path;
  } cases[] = {
      {"/", "NAME", "/NAME.QZL"},
      {"/home/q", "MATHS", "/home/q/MATHS.QZL"},
      {"/home/q/", "Maths.TXT", "/home/q/Maths.TXT"},
      {"/q", "/abs", "/q/abs.QZL"},
      {"/q", "sub/X", "/q/sub/X.QZL"},
  };
  for (const auto& c : cases) EXPECT_EQ(WritePath(c.dir, c.entry).view(), c.path) << c.entry;
}

TEST(WritePath, EntryBeginningWithTheHomeFolderIsTakenThere) {
  // The old value is copied into a string before setenv, which may invalidate the pointer getenv
  // returned.
  std::string home = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", "/home/t", 1);
  // Both results are copied out while the test's HOME is in force, and the checks wait until the
  // old one is back.
  std::string got(WritePath("/q", "~/sub/MATHS").view());
  std::string tilde(WritePath("/q", "~name").view());
  setenv("HOME", home.c_str(), 1);
  EXPECT_EQ(got, "/home/t/sub/MATHS.QZL");
  EXPECT_EQ(tilde, "/q/~name.QZL");  // a name that merely begins with "~"
}

TEST_F(FileCommands, WriteToProposesTheNameAndSaveThenWritesThereWithoutAsking) {
  EXPECT_FALSE(test::RunScript([] { WriteToCommand(test::S()); }));
  // Seven cells are read for a six-letter name: the blank after it shows that the field leaves out
  // the .QZL of NONAME.QZL.
  EXPECT_EQ(textAt(7, 6, 7), "NONAME ") << dump();

  m.clearKeys();
  clearField(6);
  m.type("MATHS");
  m.press(key::Enter);
  ASSERT_TRUE(test::RunScript([] { WriteToCommand(test::S()); })) << dump();
  std::string path = dir.file("MATHS.QZL");
  EXPECT_EQ(test::S().bank.fileName.view(), path);
  EXPECT_FALSE(test::S().bank.unnamed);
  EXPECT_EQ(dir.read("MATHS.QZL").substr(0, 19), "Quizlantern. (c)93.");

  // A changed option makes the second write differ from the first, so finding it in the file
  // proves that Save really wrote.
  test::S().bank.options.timeLimit = 45;
  ASSERT_TRUE(test::RunScript([] { SaveCommand(test::S()); }));  // no prompt, no question
  // The length of 3 takes in the zero byte after the digits. The limit is looked for as the text
  // 45 with its end mark, so a longer number beginning with 45 would not match.
  EXPECT_NE(dir.read("MATHS.QZL").find(std::string("45\0", 3)), std::string::npos);

  // A later Write to proposes the name without its .QZL.
  m.clearKeys();
  EXPECT_FALSE(test::RunScript([] { WriteToCommand(test::S()); }));
  EXPECT_EQ(textAt(7, 6, 6), "MATHS ");
}

TEST_F(FileCommands, TypedAccentedNamesReachTheDiskInUtf8) {
  clearField(6);
  // Byte 82 is e with an acute accent in code page 437, and the file name must hold the same
  // letter as the UTF-8 pair C3 A9.
  m.type("G\x82o");  // as the keyboard gives it
  m.press(key::Enter);
  ASSERT_TRUE(test::RunScript([] { WriteToCommand(test::S()); }));
  EXPECT_TRUE(exists("G\xC3\xA9o.QZL"));

  // The literal is split because b is a hex digit: written in one piece, the escape would run on
  // into the name. Byte 9A in the typed path is the same capital U with umlaut as C3 9C here.
  std::filesystem::create_directory(dir.file("\xC3\x9C" "bung"));
  m.type(dir.path() + "/\x9A" "bung");
  m.press(key::Enter);
  ASSERT_TRUE(test::RunScript([] { ChangeDirCommand(test::S()); }));
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir.file("\xC3\x9C" "bung")));
}

TEST_F(FileCommands, WriteToKeepsAnExtensionOfItsOwn) {
  clearField(6);
  m.type("notes.txt");
  m.press(key::Enter);
  ASSERT_TRUE(test::RunScript([] { WriteToCommand(test::S()); }));
  EXPECT_TRUE(exists("notes.txt"));
  EXPECT_FALSE(exists("notes.txt.QZL"));
}

TEST_F(FileCommands, WriteToProposalNamesTheFileItCameFrom) {
  // Only ".QZL" itself is dropped: a proposal of another spelling would name another file.
  test::S().bank.fileName = dir.file("maths.qzl");
  test::S().bank.unnamed = false;
  // Enter alone accepts the proposal unchanged. Were .qzl dropped from it, WritePath would add
  // .QZL and the bank would go to maths.QZL, another file where case counts.
  m.press(key::Enter);
  ASSERT_TRUE(test::RunScript([] { WriteToCommand(test::S()); })) << dump();
  EXPECT_EQ(test::S().bank.fileName.view(), dir.file("maths.qzl"));
  EXPECT_TRUE(exists("maths.qzl"));
  EXPECT_FALSE(exists("maths.QZL"));
}

TEST_F(FileCommands, RefusedOrDeclinedWriteToSavesNothingAndKeepsTheName) {
  // Wildcards: the invalid-name box, nothing written, the name kept.
  clearField(6);
  m.type("A*");
  m.press(key::Enter);
  // Without an Esc the command stays in the box, which can then be read from the screen. The
  // second round adds the Esc to show that the command ends and leaves nothing behind.
  EXPECT_FALSE(test::RunScript([] { WriteToCommand(test::S()); }));
  EXPECT_NE(dump().find(" Invalid File Name.  Press ESC. "), std::string::npos) << dump();
  m.clearKeys();
  // Brings back the bank named NONAME.QZL and the screen, so that six Backspaces empty the field
  // again.
  test::ResetBankAndSetup();
  clearField(6);
  m.type("A?");
  m.press(key::Enter);
  m.press(key::Esc);
  ASSERT_TRUE(test::RunScript([] { WriteToCommand(test::S()); }));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_EQ(test::S().bank.fileName.view(), "NONAME.QZL");

  // An existing file, answered No: left as it was.
  dir.write("OLD.QZL", "old bytes");
  m.clearKeys();
  test::ResetBankAndSetup();
  clearField(6);
  m.type("OLD");
  m.press(key::Enter);
  m.type("n");
  ASSERT_TRUE(test::RunScript([] { WriteToCommand(test::S()); })) << dump();
  EXPECT_EQ(dir.read("OLD.QZL"), "old bytes");
  // The refusal changes neither the name nor the unnamed mark, so the next round again finds
  // NONAME in the field.
  EXPECT_EQ(test::S().bank.fileName.view(), "NONAME.QZL");
  EXPECT_TRUE(test::S().bank.unnamed);

  // Answered Yes: replaced.
  clearField(6);
  m.type("OLD");
  m.press(key::Enter);
  m.type("y");
  ASSERT_TRUE(test::RunScript([] { WriteToCommand(test::S()); }));
  EXPECT_EQ(dir.read("OLD.QZL").substr(0, 19), "Quizlantern. (c)93.");
}

TEST_F(FileCommands, WriteToSaysPathNotFoundOnlyWhenTheFileCannotBeCreated) {
  // A bank large enough to run past a small file-size limit.
  dir.write("BIG.QZL", test::QuestionFileBytes(100));
  test::S().program.confirmLoad = false;
  // Called outside a script, with no keys queued, so the question before a load has to be off
  // here.
  ASSERT_TRUE(LoadQuestions(test::S(), dir.file("BIG.QZL")));
  test::S().program.confirmLoad = true;
  // A directory in the file's place: the name exists, so the overwrite question comes, but even
  // after Yes it cannot be opened for writing.
  std::filesystem::create_directory(dir.file("TAKEN.QZL"));
  struct Case {
    const char* entry;
    bool overwrite;    // the path exists and is overwritten
    bool sizeLimit;    // writing fails part-way
    const char* first; // the file-error text
    bool pathNotFound;
  } cases[] = {
      {"nosuch/X", false, false, "Path not found.", true},
      {"TAKEN", true, false, "Access denied.", true},
      {"PART", false, true, "Disk Write Error.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    m.clearKeys();
    // A run that stopped at a box leaves its windows open. They are released and the screen wiped
    // so that the checks see only the present case.
    for (int n = 1; n <= 10; ++n) ReleaseSlot(test::Tk(), n);
    ClearScreen(7, 0);
    // Twelve is more than the names proposed here need; the spare Backspaces find an empty field.
    clearField(12);
    m.type(c.entry);
    m.press(key::Enter);
    if (c.overwrite) m.type("y");
    // This one Esc tells the cases apart. After a failed create, a second box follows and keeps
    // waiting, so the script does not end; after a failed write no second box comes and the
    // command finishes.
    m.press(key::Esc);  // closes the file-error box only
    struct rlimit keep;
    getrlimit(RLIMIT_FSIZE, &keep);
    // Writing past the size limit raises SIGXFSZ, which by default kills the process. Ignored, it
    // lets the write fail with an error that the command can report.
    auto prev = std::signal(SIGXFSZ, SIG_IGN);
    if (c.sizeLimit) {
      // Only the soft limit is lowered. The hard one stays, so the process may raise the soft one
      // again afterwards.
      struct rlimit small = keep;
      small.rlim_cur = 3000;
      setrlimit(RLIMIT_FSIZE, &small);
    }
    bool ended = test::RunScript([] { WriteToCommand(test::S()); });
    // The limit holds for the whole process, so it is lifted right after the command, before
    // anything else writes a file.
    setrlimit(RLIMIT_FSIZE, &keep);
    std::signal(SIGXFSZ, prev);
    EXPECT_EQ(ended, !c.pathNotFound) << dump();
    if (c.pathNotFound) {
      // The message is drawn with a blank before it, hence one cell more than its length: 16 cells
      // for the 15 characters of "Path not found."
      EXPECT_EQ(textAt(41, 19, static_cast<int>(std::string_view(c.first).size()) + 1), std::string(" ") + c.first);
      EXPECT_EQ(textAt(22, 12, 29), " Path not found.  Press ESC. ");
    }
  }
  // A write that fails part-way still leaves the bank under the new name, but the half-written
  // file is gone. The directory that stood in the way is untouched.
  EXPECT_EQ(test::S().bank.fileName.view(), dir.file("PART.QZL"));
  EXPECT_FALSE(exists("PART.QZL"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("TAKEN.QZL")));
}

// Write to a name that is a link to no file yet, or F2 on a bank started
// under that name: the file it names is made, unasked, and the link stays.
TEST_F(FileCommands, SavingToADanglingLinkMakesTheFileItNames) {
  std::filesystem::create_directory(dir.file("real"));
  // The relative target is resolved from the folder holding the link, so it means real/NEW.QZL
  // inside the test's directory.
  std::filesystem::create_symlink("real/NEW.QZL", dir.file("LINK.QZL"));
  for (bool started : {false, true}) {
    SCOPED_TRACE(started ? "started on it, F2" : "Write to");
    // The first round creates the target, so it is removed to leave the link dangling again for
    // the second.
    std::filesystem::remove(dir.file("real/NEW.QZL"));
    NewBank(test::S().bank);
    // Each round has its own limit, 12 or 13, so the bytes found later must come from that round's
    // save.
    test::S().bank.options.timeLimit = started ? 13 : 12;
    m.clearKeys();
    if (started) {
      ASSERT_TRUE(test::RunScript([&] { LoadStartFile(test::S(), dir.file("LINK.QZL"), true); })) << dump();
      // The bank keeps the link's own path, not the path it points to.
      EXPECT_EQ(test::S().bank.fileName.view(), dir.file("LINK.QZL"));
      ASSERT_TRUE(test::RunScript([] { SaveCommand(test::S()); })) << dump();
    } else {
      clearField(12);
      m.type("LINK");
      m.press(key::Enter);
      ASSERT_TRUE(test::RunScript([] { WriteToCommand(test::S()); })) << dump();
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("LINK.QZL")));
    EXPECT_NE(dir.read("real/NEW.QZL").find(std::string(started ? "13\0" : "12\0", 3)), std::string::npos);
    // One entry means that the save left nothing beside the finished file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("real")), {}), 1);
  }
}

TEST_F(FileCommands, ChangeDirKeepsTheTextAndReportsAMissingPath) {
  std::filesystem::create_directory(dir.file("sub"));
  m.type(dir.file("sub"));
  m.press(key::Enter);
  ASSERT_TRUE(test::RunScript([] { ChangeDirCommand(test::S()); }));
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir.file("sub")));

  // The field offers the path entered before, so it takes as many Backspaces as that path has
  // characters.
  clearField(static_cast<int>(dir.file("sub").size()));
  m.type("/no/such/place");
  m.press(key::Enter);
  EXPECT_FALSE(test::RunScript([] { ChangeDirCommand(test::S()); }));
  EXPECT_NE(dump().find(" Path not found.  Press ESC. "), std::string::npos) << dump();
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir.file("sub")));
  // The failed path stays as the text of the field although the working directory has not moved.
  EXPECT_EQ(test::S().dirs.current.view(), "/no/such/place");
}

TEST_F(FileCommands, ChangeDirHoldsTheFullPathReachedAndTakesTheHomeFolder) {
  std::filesystem::create_directory(dir.file("sub"));
  // The path is made canonical because the system reports the working directory with links
  // resolved, and the temporary directory may lie behind one.
  std::string sub = std::filesystem::canonical(dir.file("sub")).string();
  m.type("sub");
  m.press(key::Enter);
  ASSERT_TRUE(test::RunScript([] { ChangeDirCommand(test::S()); }));
  EXPECT_EQ(test::S().dirs.current.view(), sub);
  // Had the text stayed as the relative "sub", this second run would look for sub inside sub and
  // fail.
  m.press(key::Enter);  // the text offered again leads to the same folder
  ASSERT_TRUE(test::RunScript([] { ChangeDirCommand(test::S()); })) << dump();
  EXPECT_EQ(std::filesystem::current_path().string(), sub);

  std::string home = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", dir.path().c_str(), 1);
  // The order matters: "~" leads out to the directory itself, and "~/sub" then ends in sub, which
  // is what the checks after the loop expect.
  for (const char* typed : {"~", "~/sub"}) {
    clearField(static_cast<int>(test::S().dirs.current.size()));
    m.type(typed);
    m.press(key::Enter);
    EXPECT_TRUE(test::RunScript([] { ChangeDirCommand(test::S()); })) << typed << "\n" << dump();
  }
  setenv("HOME", home.c_str(), 1);
  EXPECT_EQ(test::S().dirs.current.view(), sub);
  EXPECT_EQ(std::filesystem::current_path().string(), sub);
}

TEST_F(FileCommands, EmptyMasksFallBackToTheirDefaults) {
  dir.write("ONE.QZL", test::QuestionFileBytes(1));
  dir.write("TWO.TXT", "x");
  clearField(5);
  m.press(key::Enter);
  // The run stops in the file list. ONE.QZL without TWO.TXT shows that the empty mask became *.QZL
  // and not *.*.
  EXPECT_FALSE(test::RunScript([] { LoadCommand(test::S()); }));
  EXPECT_NE(dump().find("ONE.QZL"), std::string::npos) << dump();
  EXPECT_EQ(dump().find("TWO.TXT"), std::string::npos);

  m.clearKeys();
  // Closes the windows the stopped load left open before the directory command starts.
  for (int n = 1; n <= 10; ++n) ReleaseSlot(test::Tk(), n);
  clearField(3);
  m.press(key::Enter);
  EXPECT_FALSE(test::RunScript([] { DirectoryCommand(test::S()); }));
  EXPECT_NE(dump().find("TWO.TXT"), std::string::npos) << dump();
  EXPECT_EQ(test::S().dirs.mask.view(), "*.*");
}

TEST_F(FileCommands, MaskMayNameAFolderOfAnyLength) {
  std::string folder = "a-folder-with-a-name-longer-than-the-field";
  std::filesystem::create_directory(dir.file(folder));
  dir.write(folder + "/DEEP.QZL", "x");
  // The folder name has 42 characters and the whole mask 48, so the field must take more text than
  // its name suggests it can show.
  m.type(folder + "/*.QZL");
  m.press(key::Enter);
  EXPECT_FALSE(test::RunScript([] { DirectoryCommand(test::S()); }));  // waits in the listing
  EXPECT_NE(dump().find("DEEP.QZL"), std::string::npos) << dump();
}

TEST_F(FileCommands, SaveAfterLoadWritesToTheLoadedFileFromAnyDirectory) {
  dir.write("ONE.QZL", test::QuestionFileBytes(1));
  std::filesystem::create_directory(dir.file("sub"));
  m.press(key::Enter);  // the mask
  m.press(key::Enter);  // the picker's first file
  m.type("y");          // "Are you sure"
  ASSERT_TRUE(test::RunScript([] { LoadCommand(test::S()); })) << dump();
  EXPECT_EQ(test::S().bank.fileName.view(), dir.file("ONE.QZL"));

  // Moving away after the load shows that the bank holds a full path: a bare ONE.QZL would now be
  // written into sub, which must stay empty.
  std::filesystem::current_path(dir.file("sub"));
  test::S().bank.options.timeLimit = 45;
  ASSERT_TRUE(test::RunScript([] { SaveCommand(test::S()); }));
  EXPECT_NE(dir.read("ONE.QZL").find(std::string("45\0", 3)), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("sub")));
}

// A file another program wrote since it was loaded or saved: Save, and Write
// to under the same name, ask before replacing it; No leaves the file and the
// bank as they are.  A file no one may write to is refused, for root too.
TEST_F(FileCommands, SaveOverAFileChangedOnDiskAsksAndAReadOnlyFileIsRefused) {
  test::S().program.watchesUnsavedWork = true;
  // How the file changes after the load: rewritten; rewritten in place with
  // its size and its times put back; saved, then rewritten in place at once,
  // within the tick of the file clock; rewritten in place at once after the
  // load, a field's end 0 made 255.
  enum Change { kNone, kRewritten, kTimesPutBack, kRightAfterSave, kRightAfterLoad };
  struct Case {
    const char* what;
    bool writeTo;
    Change changed;
    bool readOnly;
    const char* shows;  // the box before the answer; empty: none
    KeyWord answer;
    bool replaced;
  } cases[] = {
      {"unchanged: saved unasked", false, kNone, false, "", 0, true},
      {"Save, no", false, kRewritten, false, " File changed on disk, Overwrite  (Y/N) ? ", CharKey('n'), false},
      {"Save, yes", false, kRewritten, false, " File changed on disk, Overwrite  (Y/N) ? ", CharKey('y'), true},
      {"Write to, no", true, kRewritten, false, " File changed on disk, Overwrite  (Y/N) ? ", CharKey('n'), false},
      {"Write to, yes", true, kRewritten, false, " File changed on disk, Overwrite  (Y/N) ? ", CharKey('y'), true},
      {"times put back, no", false, kTimesPutBack, false, " File changed on disk, Overwrite  (Y/N) ? ", CharKey('n'), false},
      {"right after a save, no", false, kRightAfterSave, false, " File changed on disk, Overwrite  (Y/N) ? ",
       CharKey('n'), false},
      {"an end swapped right after the load, no", false, kRightAfterLoad, false,
       " File changed on disk, Overwrite  (Y/N) ? ", CharKey('n'), false},
      {"read-only", false, kNone, true, " Access denied.  Press ESC. ", key::Esc, false},
  };
  const std::string other = test::QuestionFileBytes(3);
  // The same size, one letter else, written into the file as it is.
  auto inPlace = [&](bool end = false) {
    std::string bytes = dir.read("Q.QZL");
    // Both edits keep the size. With end set, the first zero byte from offset 30 on becomes 255;
    // otherwise the lowest bit of the middle byte is flipped.
    if (end)
      bytes[bytes.find('\0', 30)] = '\xFF';
    else
      bytes[bytes.size() / 2] ^= 1;
    // Opened without truncating or creating, so the same file is changed in place rather than
    // replaced by a new one.
    int fd = open(dir.file("Q.QZL").c_str(), O_WRONLY);
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    close(fd);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Makes the file writable again should an earlier pass have left it read-only. On the first
    // pass there is no file yet, and the failed call does no harm.
    chmod(dir.file("Q.QZL").c_str(), 0644);
    dir.write("Q.QZL", test::QuestionFileBytes(2));
    // Made read-only before the load: a change of mode is a change on disk.
    if (c.readOnly) chmod(dir.file("Q.QZL").c_str(), 0444);
    m.clearKeys();
    m.type("y");  // "Are you sure"
    ASSERT_TRUE(LoadQuestions(test::S(), dir.file("Q.QZL")));
    if (c.changed == kRightAfterLoad) inPlace(true);
    // Gives the bank a change of its own in each case, which shows whether it was saved (45 in the
    // file) or kept in memory only.
    test::S().bank.options.timeLimit = 45;
    if (c.changed == kRewritten) dir.write("Q.QZL", other);
    if (c.changed == kTimesPutBack) {
      struct stat st;
      ASSERT_EQ(stat(dir.file("Q.QZL").c_str(), &st), 0);
      inPlace();
      // Access and modification times go back to what they were before the edit, and the size
      // never changed, so a check of size and modification time alone would miss it.
      struct timespec times[2] = {st.st_atim, st.st_mtim};
      ASSERT_EQ(utimensat(AT_FDCWD, dir.file("Q.QZL").c_str(), times, 0), 0);
    }
    if (c.changed == kRightAfterSave) {
      // Saves with 44 first, so that after the edit on disk the bank can be given 45 and again
      // have something to save.
      test::S().bank.options.timeLimit = 44;
      m.clearKeys();
      ASSERT_TRUE(test::RunScript(SaveCommand));
      inPlace();
      test::S().bank.options.timeLimit = 45;
    }
    // Read after the outside change, so a refused save must leave the other program's bytes, not
    // those first loaded.
    std::string before = dir.read("Q.QZL");
    // Without the answer the command stops at its box, which is then read; with it, the command
    // runs again from the start and ends.
    auto run = [&](bool answer) {
      m.clearKeys();
      if (c.writeTo) m.press(key::Enter);  // the name proposed: the file's own
      if (answer && c.answer) m.press(c.answer);
      return test::RunScript(c.writeTo ? WriteToCommand : SaveCommand);
    };
    if (*c.shows) {
      ASSERT_FALSE(run(false));
      EXPECT_NE(dump().find(c.shows), std::string::npos) << dump();
    }
    // The unchanged case queues no key for Save, so its ending here proves that nothing was asked.
    ASSERT_TRUE(run(true)) << dump();
    if (c.replaced) {
      EXPECT_NE(dir.read("Q.QZL").find(std::string("45\0", 3)), std::string::npos);
      EXPECT_FALSE(BankDiffersFromFile(test::S().bank));
    } else {
      EXPECT_EQ(dir.read("Q.QZL"), before);
      EXPECT_EQ(test::S().bank.options.timeLimit, 45);
      // After a No or a refusal the bank must still count as different from its file, so the
      // unsaved change is not forgotten.
      EXPECT_TRUE(BankDiffersFromFile(test::S().bank));
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  }

  // A bank named after a file that was not there yet (quizedit NEW), which
  // another program has written since: Save asks too.
  NewBank(test::S().bank);
  NoteBankFiled(test::S().bank);
  LoadStartFile(test::S(), dir.file("NEW.QZL"), true);
  // The file appears only after the bank has taken its name, so there are no loaded contents to
  // compare; its being there at all must bring the question.
  dir.write("NEW.QZL", other);
  m.clearKeys();
  ASSERT_FALSE(test::RunScript([] { SaveCommand(test::S()); }));
  EXPECT_NE(dump().find(" File changed on disk, Overwrite  (Y/N) ? "), std::string::npos) << dump();
  m.clearKeys();
  m.press(CharKey('n'));
  ASSERT_TRUE(test::RunScript([] { SaveCommand(test::S()); }));
  EXPECT_EQ(dir.read("NEW.QZL"), other);
}

TEST_F(FileCommands, NewAsksAndOnYesStartsAnUnnamedBank) {
  dir.write("SET.QZL", test::QuestionFileBytes(3));
  test::S().program.confirmLoad = false;  // no "Are you sure" on load
  ASSERT_TRUE(LoadQuestions(test::S(), dir.file("SET.QZL")));
  test::S().program.confirmLoad = true;
  ASSERT_EQ(test::S().bank.questionCount, 3);
  // Set before New to show below that the options outlive the questions.
  test::S().bank.options.hintsAllowed = 4;

  m.type("n");
  ASSERT_TRUE(test::RunScript([] { NewCommand(test::S()); }));
  EXPECT_EQ(test::S().bank.questionCount, 3);

  m.type("y");
  ASSERT_TRUE(test::RunScript([] { NewCommand(test::S()); }));
  // A new bank starts with one question, not none. Its name goes back to NONAME.QZL, while the
  // hint setting of 4 is carried over.
  EXPECT_EQ(test::S().bank.questionCount, 1);
  EXPECT_EQ(test::S().bank.fileName.view(), "NONAME.QZL");
  EXPECT_TRUE(test::S().bank.unnamed);
  EXPECT_EQ(test::S().bank.options.hintsAllowed, 4);
}

}  // namespace
}  // namespace qz
