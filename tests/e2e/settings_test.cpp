// The settings files as the programs read them at start-up.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/fixture.h"
#include "tests/support/pty.h"

namespace qz::test {
namespace {

// A line that cannot be used is named on standard error, on the normal
// screen before the program's own, and the program starts all the same.
TEST(SettingsE2E, WarningsWithFileAndLineBeforeTheScreenThenStarts) {
  for (const char* program : {"quiztake", "quizedit"}) {
    TempDir dir, config;
    ASSERT_EQ(mkdir(config.file("quizlantern").c_str(), 0755), 0);
    config.write("quizlantern/quizlantern.conf", "# mine\nno_such_setting = yes\n");
    dir.write("extra.conf", "\r\nwithout an equals sign\r\n");
    PtyOptions o;
    o.program = std::string(QZ_BUILD_DIR "/") + program;
    o.dir = dir.path();
    o.env = {{"XDG_CONFIG_HOME", config.path()}, {"QUIZLANTERN_CONF", "extra.conf"}};
    PtySession s(o);
    ASSERT_TRUE(PastMissingConfigAndAbout(s)) << program << s.dump();
    std::string out(s.output());
    std::size_t user = out.find(config.file("quizlantern/quizlantern.conf") + ":2: unknown setting 'no_such_setting'\r\n");
    std::size_t named = out.find("extra.conf:2: missing '=' in 'without an equals sign'\r\n");
    ASSERT_NE(user, std::string::npos) << program << out;
    EXPECT_LT(user, named) << program;
    EXPECT_LT(named, out.find("\x1b[?1049h")) << program;
  }
}

}  // namespace
}  // namespace qz::test
