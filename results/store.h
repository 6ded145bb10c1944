// The results store: where attempts are kept, behind one interface with two
// implementations (an SQLite file, a PostgreSQL database), and the pending
// folder that keeps an attempt no store could take.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "results/attempt.h"

namespace qz {

struct StoreLocation {
  enum class Kind : std::uint8_t { SQLite, PostgreSQL } kind = Kind::SQLite;
  std::string where;   // the file's path or the connection URI
  std::string source;  // what named it: "--results", "QUIZLANTERN_RESULTS", "the settings", "the default"
};

// Where the location may come from, first given first taken.
struct LocationSources {
  std::optional<std::string> option;   // --results
  std::optional<std::string> env;      // QUIZLANTERN_RESULTS
  std::optional<std::string> setting;  // the settings key `results`
  std::optional<std::string> dataHome; // XDG_DATA_HOME
  std::optional<std::string> home;     // HOME
};
// False with the reason when the location named cannot be used (an empty
// value, a relative default, a password in a URI); never falls back to the next.
bool ResolveLocation(const LocationSources& s, StoreLocation& out, std::string& why);
// The same from `option`, the environment and the setting `results` (empty
// when it is not set): what every program that uses the store calls.
bool LocateStore(std::optional<std::string> option, std::string_view setting, StoreLocation& out, std::string& why);
// The location as it may be shown: never with a password.
std::string ShownLocation(const StoreLocation& l);

struct TestSummary {
  std::string digest, name;
  int questionCount = 0;
  int attempts = 0;
};

// How an attempt read back failed its check: the attempt's id and why.
struct LeftOut {
  std::string id, why;
};

class ResultsStore {
 public:
  virtual ~ResultsStore() = default;
  // Stores the attempt in one transaction.  `added` is false when an attempt
  // with its id was there already (nothing is stored twice).
  virtual bool put(const Attempt& a, bool& added, std::string& why) = 0;
  // The attempts, newest first; only those at the test with `digest` unless
  // it is empty.  Rows that fail their check are left out and named.
  virtual bool read(std::string_view digest, std::vector<Attempt>& out, std::vector<LeftOut>& leftOut,
                    std::string& why) = 0;
  // Each test the store holds attempts at, by name.
  virtual bool tests(std::vector<TestSummary>& out, std::string& why) = 0;
};

struct StoreSettings {
  int busyMs = 10000;  // SQLite: how long a locked store is waited for
};

// Opens (and for SQLite creates, with its folder) the store; nullptr with
// the reason when it cannot be used.  A schema newer than this program's is
// refused; an older one is brought up to date (SQLite).
std::unique_ptr<ResultsStore> OpenStore(const StoreLocation& l, std::string& why, const StoreSettings& s = {});

// What `quizresults init` prepares.
struct InitRequest {
  std::string group;          // SQLite: the group sharing the store
  std::string studentsRole;   // PostgreSQL: the role that may only store
};
bool InitStore(const StoreLocation& l, const InitRequest& r, std::string& why);

// The pending folder: $XDG_STATE_HOME/quizlantern/pending, default
// ~/.local/state/quizlantern/pending; empty when neither is set.
std::string PendingFolder(const std::optional<std::string>& stateHome, const std::optional<std::string>& home);
std::string PendingFolderFromEnvironment();

// Writes the attempt into the folder as one file (made atomically; the same
// attempt again replaces its file); its path in `where`.
bool KeepPending(std::string_view folder, const Attempt& a, std::string& where, std::string& why);

struct PendingRun {
  int stored = 0;                     // files stored (or found there already) and removed
  std::vector<std::string> problems;  // one line each for a file left in place
};
// Stores each pending attempt and removes its file; stops at the first the
// store cannot take (the rest stay for the next time).
PendingRun StorePending(ResultsStore& store, std::string_view folder);

// Opens the store, storing any pending attempts first: what every program
// that uses the store calls.
std::unique_ptr<ResultsStore> OpenWithPending(const StoreLocation& l, std::string_view pendingFolder,
                                              PendingRun& pending, std::string& why, const StoreSettings& s = {});

// What became of an attempt at the end of a run.
struct Delivery {
  enum class Kind : std::uint8_t { Stored, Kept, Lost } kind = Kind::Lost;
  std::string keptAt;  // Kept: the pending file
  std::string why;     // Kept, Lost: why the store (and the folder) could not take it
};
// Stores the attempt (pending ones first); when the store cannot take it,
// keeps it in the pending folder.
Delivery DeliverAttempt(const StoreLocation& l, const Attempt& a, std::string_view pendingFolder,
                        const StoreSettings& s = {});

}  // namespace qz
