/*
 * Decides where quiz attempts are stored, opens the matching backend and makes sure an attempt
 * survives when the store fails. A location is resolved first, its kind then picks SQLite or
 * PostgreSQL, and errors from either backend come back prefixed with the location. Delivery opens
 * the store, empties the pending folder into it, puts the new attempt, and writes that attempt to
 * the folder if opening or putting failed. Pending files are therefore retried at each later
 * opening.
 */
#include "results/store.h"

#include "platform/folder.h"
#include "platform/dosfs.h"
#include "platform/host.h"
#include "platform/wholefile.h"
#include "results/backends.h"

namespace qz {

namespace {

// Far above any attempt (100 questions take a few kilobytes).
constexpr std::size_t kPendingFileLimit = std::size_t{1} << 20;

// Decides the backend: text without one of these prefixes is taken as the path of an SQLite file.
bool IsUri(std::string_view s) { return s.starts_with("postgresql://") || s.starts_with("postgres://"); }

// A password written into the URI, in its user part or as a parameter.
bool HasPassword(std::string_view uri) {
  // Needs a URI that IsUri accepted, since the offset counts on "://" being there.
  std::string_view rest = uri.substr(uri.find("://") + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?"));
  std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos && authority.substr(0, at).find(':') != std::string_view::npos) return true;
  std::size_t q = rest.find('?');
  if (q == std::string_view::npos) return false;
  std::string_view params = rest.substr(q + 1);
  while (!params.empty()) {
    std::string_view p = params.substr(0, params.find('&'));
    if (p.starts_with("password=")) return true;
    // Skips the parameter and its '&'. The last one has no '&', so the minimum keeps the step from
    // running past the end.
    params.remove_prefix(std::min(params.size(), p.size() + 1));
  }
  return false;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

bool ResolveLocation(const LocationSources& s, StoreLocation& out, std::string& why) {
  const std::optional<std::string>* given[] = {&s.option, &s.env, &s.setting};
  const char* names[] = {"--results", "QUIZLANTERN_RESULTS", "the settings"};
  for (int i = 0; i < 3; ++i) {
    // Only an absent source is passed over. One that is present but blank ends the search with an
    // error below.
    if (!given[i]->has_value()) continue;
    std::string_view v = Trimmed(**given[i]);
    out.source = names[i];
    if (v.empty()) {
      why = std::string(names[i]) + ": no results location given";
      return false;
    }
    out.where = std::string(v);
    out.kind = IsUri(v) ? StoreLocation::Kind::PostgreSQL : StoreLocation::Kind::SQLite;
    if (out.kind == StoreLocation::Kind::PostgreSQL && HasPassword(v)) {
      // The message names the source and not the location, so the password isn't repeated in it.
      why = std::string(names[i]) +
            ": a password in the results location is refused; give it in ~/.pgpass or the file PGPASSFILE names";
      return false;
    }
    return true;
  }
  out.source = "the default";
  out.kind = StoreLocation::Kind::SQLite;
  // A relative XDG_DATA_HOME counts as unset.
  if (s.dataHome && s.dataHome->starts_with('/')) {
    out.where = *s.dataHome + "/quizlantern/results.sqlite";
    return true;
  }
  if (s.home && s.home->starts_with('/')) {
    out.where = *s.home + "/.local/share/quizlantern/results.sqlite";
    return true;
  }
  why = "no results location: neither XDG_DATA_HOME nor HOME is set";
  return false;
}

bool LocateStore(std::optional<std::string> option, std::string_view setting, StoreLocation& out, std::string& why) {
  LocationSources s;
  s.option = std::move(option);
  s.env = Environment("QUIZLANTERN_RESULTS");
  // An empty setting means not set, so it stays absent here; passed on as an empty string it would
  // be refused instead of leading to the default.
  if (!setting.empty()) s.setting = std::string(setting);
  s.dataHome = Environment("XDG_DATA_HOME");
  s.home = Environment("HOME");
  return ResolveLocation(s, out, why);
}

std::string ShownLocation(const StoreLocation& l) { return l.where; }

// Compacts the rows in place, keeping their order. `bad` runs parallel to `out` and must be at
// least as long; a reason already in it stands, and only rows without one go through CheckAttempt.
// With three rows and the second one bad, row 2 moves to slot 1 and the size becomes 2.
void KeepChecked(std::vector<Attempt>& out, const std::vector<std::string>& bad, std::vector<LeftOut>& leftOut) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    std::string why = bad[i].empty() ? CheckAttempt(out[i]) : bad[i];
    if (!why.empty()) {
      leftOut.push_back({out[i].id, why});
      continue;
    }
    // Until a row is left out both indexes are equal, and the test avoids moving an attempt onto
    // itself.
    if (kept != i) out[kept] = std::move(out[i]);
    ++kept;
  }
  out.resize(kept);
}

std::unique_ptr<ResultsStore> OpenStore(const StoreLocation& l, std::string& why, const StoreSettings& s) {
  // The settings reach only the SQLite backend.
  std::unique_ptr<ResultsStore> store = l.kind == StoreLocation::Kind::PostgreSQL ? OpenPostgresStore(l.where, why)
                                                                                   : OpenSqliteStore(l.where, why, s);
  if (!store) why = ShownLocation(l) + ": " + why;
  return store;
}

bool InitStore(const StoreLocation& l, const InitRequest& r, std::string& why) {
  bool ok = l.kind == StoreLocation::Kind::PostgreSQL ? InitPostgresStore(l.where, r, why)
                                                       : InitSqliteStore(l.where, r, why);
  if (!ok) why = ShownLocation(l) + ": " + why;
  return ok;
}

std::string PendingFolder(const std::optional<std::string>& stateHome, const std::optional<std::string>& home) {
  if (stateHome && stateHome->starts_with('/')) return *stateHome + "/quizlantern/pending";
  if (home && home->starts_with('/')) return *home + "/.local/state/quizlantern/pending";
  // An empty result means no folder: KeepPending reports that as an error, while StorePending
  // takes it as nothing to do.
  return {};
}

std::string PendingFolderFromEnvironment() {
  return PendingFolder(Environment("XDG_STATE_HOME"), Environment("HOME"));
}

bool KeepPending(std::string_view folder, const Attempt& a, std::string& where, std::string& why) {
  if (folder.empty()) {
    why = "no folder for pending results: neither XDG_STATE_HOME nor HOME is set";
    return false;
  }
  if (!MakeFolders(folder, why)) return false;
  // The suffix must stay the one StorePending lists, or kept attempts would never be picked up
  // again.
  std::string name = a.id + ".attempt";
  if (!WriteFileAtomically(folder, name, EncodeAttempt(a), why)) return false;
  where = std::string(folder) + "/" + name;
  return true;
}

PendingRun StorePending(ResultsStore& store, std::string_view folder) {
  PendingRun run;
  if (folder.empty()) return run;
  for (const std::string& name : FilesIn(folder, ".attempt")) {
    std::string path = std::string(folder) + "/" + name;
    std::string bytes, why;
    Attempt a;
    if (WholeFileResult r = ReadWholeFile(ProgramName(path), kPendingFileLimit, bytes); !r.ok()) {
      run.problems.push_back(path + ": " + WholeFileMessage(r, kPendingFileLimit));
      // A file that can't be read or decoded concerns that file alone, so the run goes on with the
      // next one. A failed put ends the run.
      continue;
    }
    if (!DecodeAttempt(bytes, a)) {
      run.problems.push_back(path + ": not a pending attempt; left in place");
      continue;
    }
    // `added` is not looked at: an attempt that was there already also makes put succeed, and its
    // file can go.
    bool added = false;
    if (!store.put(a, added, why)) {
      run.problems.push_back(path + ": " + why);
      break;
    }
    // Removal comes only after a successful put, so the attempt is always in at least one place.
    // If removal fails, the file isn't counted, and the next run's put finds the id already
    // stored.
    if (!RemoveFile(path, why)) {
      run.problems.push_back(why);
      continue;
    }
    ++run.stored;
  }
  return run;
}

std::unique_ptr<ResultsStore> OpenWithPending(const StoreLocation& l, std::string_view pendingFolder,
                                              PendingRun& pending, std::string& why, const StoreSettings& s) {
  std::unique_ptr<ResultsStore> store = OpenStore(l, why, s);
  // When the store doesn't open, `pending` is left as the caller passed it.
  if (store) pending = StorePending(*store, pendingFolder);
  return store;
}

Delivery DeliverAttempt(const StoreLocation& l, const Attempt& a, std::string_view pendingFolder,
                        const StoreSettings& s) {
  Delivery d;
  PendingRun pending;
  std::unique_ptr<ResultsStore> store = OpenWithPending(l, pendingFolder, pending, d.why, s);
  bool added = false;
  // The new attempt is tried even if a pending one was refused just before. When opening fails,
  // `d.why` already holds that reason and put is skipped.
  if (store && store->put(a, added, d.why)) {
    d.kind = Delivery::Kind::Stored;
    return d;
  }
  // A separate string keeps the store's reason in `d.why` from being overwritten; if the folder
  // fails too, both are joined with "; ".
  std::string keepWhy;
  if (KeepPending(pendingFolder, a, d.keptAt, keepWhy)) {
    d.kind = Delivery::Kind::Kept;
  } else {
    d.kind = Delivery::Kind::Lost;
    d.why += "; " + keepWhy;
  }
  return d;
}

}  // namespace qz
