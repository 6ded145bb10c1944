// The two store implementations behind OpenStore and InitStore.
#pragma once
#include <memory>
#include <string>

#include "results/store.h"

namespace qz {

std::unique_ptr<ResultsStore> OpenSqliteStore(const std::string& path, std::string& why, const StoreSettings& s);
bool InitSqliteStore(const std::string& path, const InitRequest& r, std::string& why);

std::unique_ptr<ResultsStore> OpenPostgresStore(const std::string& uri, std::string& why);
bool InitPostgresStore(const std::string& uri, const InitRequest& r, std::string& why);

// The schema version this program writes and reads.
inline constexpr int kSchemaVersion = 1;

}  // namespace qz
