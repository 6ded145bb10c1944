// The real speaker played into ALSA's file sink: a temporary HOME holds an
// .asoundrc that sends the "default" PCM into a WAV file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/speaker.h"

namespace {

struct Segment {
  double hz;
  double ms;
};

std::string MakeHome(const std::string& asoundrc) {
  // mkdtemp writes the final name over the Xs, so the template has to be a writable array. The
  // caller removes the directory.
  char tmpl[] = "/tmp/qzsnd-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::ofstream(dir + "/.asoundrc") << asoundrc;
  return dir;
}

// Samples of the WAV's data chunk (16-bit mono).
std::vector<int16_t> ReadWav(const std::string& path, unsigned& rate) {
  std::ifstream f(path, std::ios::binary);
  std::vector<char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<int16_t> out;
  // A plain WAV header takes 44 bytes. A shorter file gives no samples and leaves rate as the
  // caller set it, which the test catches by starting from 0.
  if (b.size() < 44) return out;
  rate = static_cast<unsigned char>(b[24]) | static_cast<unsigned char>(b[25]) << 8 |
         static_cast<unsigned char>(b[26]) << 16;
  // Chunks follow the 12-byte RIFF header, each with a four-letter id and a four-byte length,
  // lowest byte first.
  size_t p = 12;
  while (p + 8 <= b.size()) {
    std::string id(b.data() + p, 4);
    uint32_t len = 0;
    for (int i = 0; i < 4; ++i) len |= static_cast<uint32_t>(static_cast<unsigned char>(b[p + 4 + i])) << (8 * i);
    p += 8;
    if (id == "data") {
      // A length of zero, or one that runs past the file, is taken to mean that the samples go on
      // to the end of the file.
      size_t end = (len == 0 || p + len > b.size()) ? b.size() : p + len;
      for (size_t i = p; i + 1 < end; i += 2)
        out.push_back(static_cast<int16_t>(static_cast<unsigned char>(b[i]) | b[i + 1] << 8));
      break;
    }
    p += len;
  }
  return out;
}

// Splits the signal where the half-period length changes and measures each
// stretch by its sign changes.
std::vector<Segment> Segments(const std::vector<int16_t>& s, unsigned rate) {
  // Each flip is the index of the first sample on the other side of zero; zero itself counts as
  // positive.
  std::vector<size_t> flips;
  for (size_t i = 1; i < s.size(); ++i)
    if ((s[i] >= 0) != (s[i - 1] >= 0)) flips.push_back(i);
  std::vector<Segment> out;
  size_t start = 0, first = 0;
  for (size_t k = 1; k <= flips.size(); ++k) {
    bool split = k == flips.size();
    // Two half periods of the current stretch are needed before they can be compared. At 48000
    // samples a second, 800 Hz has halves of 30 samples and 600 Hz of 40, a ratio of 1.33, while
    // rounding by one sample stays below 1.15.
    if (!split && k >= first + 2) {
      double half = flips[k] - flips[k - 1], before = flips[k - 1] - flips[k - 2];
      split = half > before * 1.15 || before > half * 1.15;
    }
    if (!split) continue;
    // The flip before the odd half period is where the new tone begins; the last stretch takes all
    // samples that remain.
    size_t end = k == flips.size() ? s.size() : flips[k - 1];
    int halves = static_cast<int>(k - 1 - first);
    if (halves > 0) {
      // The frequency is measured from flip to flip, so cut-off half periods at the edges do not
      // disturb it: 40 halves over 1200 samples at 48000 give 20 / 0.025 = 800 Hz. The length uses
      // the whole stretch instead.
      double span = flips[k - 1] - flips[first];
      out.push_back({halves / 2.0 / (span / rate), (end - start) * 1000.0 / rate});
    }
    start = end;
    first = k - 1;
  }
  return out;
}

void Bell() {}

TEST(Speaker, TonesLandInTheSoundDeviceWithTheirFrequencyAndLength) {
  // The directory is made with an empty configuration first, because the real one has to name a
  // path inside it.
  std::string home = MakeHome("");
  std::string wav = home + "/out.wav";
  std::ofstream(home + "/.asoundrc")
      << "pcm.!default { type file slave.pcm \"null\" file \"" << wav << "\" format \"wav\" }\n";
  // HOME has to be set before the first tone, since ALSA looks there for its configuration when it
  // opens a device.
  setenv("HOME", home.c_str(), 1);

  auto t0 = std::chrono::steady_clock::now();
  qz::PlayTone(800, 150, Bell);
  qz::PlayTone(600, 100, Bell);
  qz::PlayTone(200, 250, Bell);
  auto took = std::chrono::steady_clock::now() - t0;
  qz::SpeakerOff();
  // The null sink does not run in real time: the tones wait for their length.
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 500);

  unsigned rate = 0;
  std::vector<int16_t> samples = ReadWav(wav, rate);
  ASSERT_GT(rate, 0u);
  std::vector<Segment> seg = Segments(samples, rate);
  ASSERT_EQ(seg.size(), 3u);
  const Segment want[] = {{800, 150}, {600, 100}, {200, 250}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(seg[i].hz, want[i].hz, want[i].hz * 0.02) << i;
    EXPECT_NEAR(seg[i].ms, want[i].ms, 3) << i;
  }
  std::filesystem::remove_all(home);
}

// Run apart from the test above: the device that failed stays failed.
TEST(Speaker, NoDeviceRingsTheBellAndStillTakesTheTime) {
  std::string home = MakeHome("pcm.!default { type nosuchplugin }\n");
  // The child process keeps the failed device to itself, and its verdict comes back as the exit
  // status.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("HOME", home.c_str(), 1);
    // A static can be counted up by a lambda without a capture, the only kind that converts to a
    // plain function pointer.
    static int rings = 0;
    auto t0 = std::chrono::steady_clock::now();
    qz::PlayTone(1500, 100, [] { ++rings; });
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    // _exit leaves out the exit handlers and buffered output inherited from the parent, which
    // would otherwise run twice.
    _exit(rings == 1 && ms >= 100 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::filesystem::remove_all(home);
}

}  // namespace
