// The printing system's default destination through libcups: found as every
// Unix program finds it (LPDEST, PRINTER, the user's and the system's
// lpoptions default).  One job at a time.
#pragma once
#include <cstddef>

#include "platform/printer.h"

namespace qz {

PrinterFacts CupsPrinterFacts();
bool CupsJobStart();
bool CupsJobWrite(const char* bytes, std::size_t n);
bool CupsJobEnd();
void CupsJobAbandon();

}  // namespace qz
