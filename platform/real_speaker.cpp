// Tones through ALSA's "default" PCM: a mono 16-bit square wave.  The device
// is opened by the first tone and stays open for the run (so tones allocate
// nothing and consecutive ones land in one stream); it is closed at exit.
// Where no device opens, the bell stands in.  The sound library is loaded by
// the first tone, not at every start of the programs.
#include "platform/speaker.h"

#include <alsa/asoundlib.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "platform/lazy_library.h"

namespace qz {
namespace {

constexpr unsigned kRate = 44100;
constexpr int16_t kLevel = 8000;
constexpr int kChunk = 1024;

// A library is loaded once for the whole process, so its table of entry
// points is the process's too.
struct Alsa : LazyLibrary {
  decltype(&snd_lib_error_set_handler) setErrorHandler;
  decltype(&snd_pcm_open) open;
  decltype(&snd_pcm_nonblock) nonblock;
  decltype(&snd_pcm_set_params) setParams;
  decltype(&snd_pcm_close) close;
  decltype(&snd_pcm_prepare) prepare;
  decltype(&snd_pcm_writei) writei;
  decltype(&snd_pcm_recover) recover;
  decltype(&snd_pcm_drain) drain;
  decltype(&snd_pcm_drop) drop;
  decltype(&snd_config_update_free_global) freeConfig;
};
constinit Alsa gAlsa{};

// False when the library is not there: then no device opens.
bool LoadAlsa() {
  return LoadOnce(gAlsa, "libasound.so.2", [](void* lib) {
    Alsa& a = gAlsa;
    return FindSymbol(lib, "snd_lib_error_set_handler", a.setErrorHandler) && FindSymbol(lib, "snd_pcm_open", a.open) &&
           FindSymbol(lib, "snd_pcm_nonblock", a.nonblock) && FindSymbol(lib, "snd_pcm_set_params", a.setParams) &&
           FindSymbol(lib, "snd_pcm_close", a.close) && FindSymbol(lib, "snd_pcm_prepare", a.prepare) &&
           FindSymbol(lib, "snd_pcm_writei", a.writei) && FindSymbol(lib, "snd_pcm_recover", a.recover) &&
           FindSymbol(lib, "snd_pcm_drain", a.drain) && FindSymbol(lib, "snd_pcm_drop", a.drop) &&
           FindSymbol(lib, "snd_config_update_free_global", a.freeConfig);
  });
}

// The sound device, opened at the first tone: std::atexit, which closes it on
// every way out, takes a plain function, so the device is reached from here.
snd_pcm_t* gPcm = nullptr;
bool gOpenFailed = false;
bool gAtExit = false;

// ALSA reports failures on stderr, which would land on the program's screen.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

long long NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

void SleepUntil(long long endNs) {
  for (;;) {
    long long left = endNs - NowNs();
    if (left <= 0) return;
    timespec d{static_cast<time_t>(left / 1000000000LL), static_cast<long>(left % 1000000000LL)};
    nanosleep(&d, nullptr);
  }
}

void CloseAtExit() { SpeakerOff(); }

bool OpenPcm() {
  if (gPcm) return true;
  if (gOpenFailed) return false;
  if (!LoadAlsa()) {
    gOpenFailed = true;
    return false;
  }
  gAlsa.setErrorHandler(QuietAlsa);
  // Opened without blocking, so a device held by another program fails at
  // once instead of stalling the test; writes then block as usual.
  if (gAlsa.open(&gPcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
    gPcm = nullptr;
    gOpenFailed = true;
    return false;
  }
  gAlsa.nonblock(gPcm, 0);
  if (gAlsa.setParams(gPcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1,
                         100000) < 0) {
    gAlsa.close(gPcm);
    gPcm = nullptr;
    gOpenFailed = true;
    return false;
  }
  if (!gAtExit) {
    gAtExit = true;
    std::atexit(CloseAtExit);
  }
  return true;
}

// Writes `frames` frames of the square wave; false when the device gives up.
bool WriteSquare(int hz, long long frames) {
  int16_t chunk[kChunk];
  long long done = 0;
  while (done < frames) {
    int n = static_cast<int>(frames - done < kChunk ? frames - done : kChunk);
    for (int i = 0; i < n; ++i) {
      // Half periods counted in whole samples: high in even halves.
      long long halves = (done + i) * 2LL * hz / kRate;
      chunk[i] = (halves % 2 == 0) ? kLevel : static_cast<int16_t>(-kLevel);
    }
    int off = 0;
    while (off < n) {
      snd_pcm_sframes_t w = gAlsa.writei(gPcm, chunk + off, static_cast<snd_pcm_uframes_t>(n - off));
      if (w < 0) {
        if (gAlsa.recover(gPcm, static_cast<int>(w), 1) < 0) return false;
        continue;
      }
      off += static_cast<int>(w);
    }
    done += n;
  }
  return true;
}

}  // namespace

bool StartTone(int hz, int ms) {
  if (ms <= 0 || hz <= 0 || !OpenPcm()) return false;
  gAlsa.prepare(gPcm);
  long long frames = static_cast<long long>(kRate) * ms / 1000;
  if (WriteSquare(hz, frames)) return true;
  gAlsa.close(gPcm);
  gPcm = nullptr;
  gOpenFailed = true;
  return false;
}

void EndTone(bool cut) {
  if (!gPcm) return;
  if (cut)
    gAlsa.drop(gPcm);
  else
    gAlsa.drain(gPcm);
}

bool PlayTone(int hz, int ms, void (*bell)()) {
  if (ms <= 0) return false;
  long long end = NowNs() + static_cast<long long>(ms) * 1000000LL;
  bool sounded = StartTone(hz, ms);
  if (sounded)
    EndTone(false);
  else if (hz > 0 && bell)
    bell();
  SleepUntil(end);
  return sounded;
}

void SpeakerOff() {
  if (gPcm) {
    gAlsa.drain(gPcm);
    gAlsa.close(gPcm);
    gPcm = nullptr;
  }
  if (gAlsa.loaded) gAlsa.freeConfig();
  gOpenFailed = false;
}

}  // namespace qz
