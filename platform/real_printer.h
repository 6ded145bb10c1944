// The printing system's default destination through libcups: found as every
// Unix program finds it (LPDEST, PRINTER, the user's and the system's
// lpoptions default).  One job at a time.
#pragma once
#include <cstddef>

#include "platform/printer.h"

struct cups_dest_s;  // cups_dest_t of the printing library

namespace qz {

PrinterFacts CupsPrinterFacts();

// One report sent to the default destination as one job.
class CupsJob {
 public:
  CupsJob() = default;
  ~CupsJob() { forget(); }
  CupsJob(const CupsJob&) = delete;
  CupsJob& operator=(const CupsJob&) = delete;

  JobStart start();
  bool write(const char* bytes, std::size_t n);
  bool end();
  void abandon();

 private:
  void forget();
  ::cups_dest_s* dest_ = nullptr;
  int id_ = 0;
  bool started_ = false;  // the document is open
};

}  // namespace qz
