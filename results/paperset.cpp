#include "results/paperset.h"

namespace qz {

std::unique_ptr<PaperSets> OpenSqlitePaperSets(const std::string& path, std::string& why);
std::unique_ptr<PaperSets> OpenPostgresPaperSets(const std::string& uri, std::string& why);

std::unique_ptr<PaperSets> OpenPaperSets(const StoreLocation& l, std::string& why) {
  if (l.kind == StoreLocation::Kind::PostgreSQL) return OpenPostgresPaperSets(l.where, why);
  // The store's file, its folder and its schema as for the attempts.
  if (!OpenStore(l, why)) return nullptr;
  return OpenSqlitePaperSets(l.where, why);
}

}  // namespace qz
