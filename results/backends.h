// The two store implementations behind OpenStore and InitStore.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "results/store.h"

namespace qz {

std::unique_ptr<ResultsStore> OpenSqliteStore(const std::string& path, std::string& why, const StoreSettings& s);
bool InitSqliteStore(const std::string& path, const InitRequest& r, std::string& why);

std::unique_ptr<ResultsStore> OpenPostgresStore(const std::string& uri, std::string& why);
bool InitPostgresStore(const std::string& uri, const InitRequest& r, std::string& why);

// A letter column read back: its one byte, 0 when empty, '?' for more.
inline char LetterOf(std::string_view s) { return s.size() == 1 ? s[0] : (s.empty() ? 0 : '?'); }

// Attempts read back whose rows fail their check (`bad[i]`, else
// CheckAttempt) move from `out` to `leftOut`.
void KeepChecked(std::vector<Attempt>& out, const std::vector<std::string>& bad, std::vector<LeftOut>& leftOut);

// Why a store whose schema version `found` is newer than `ours` is refused.
std::string NewerSchema(int found, int ours);

// The schema version this program writes and reads.
inline constexpr int kSchemaVersion = 1;

}  // namespace qz
