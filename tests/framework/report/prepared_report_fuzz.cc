// Fuzz target: the prepared-report loader over arbitrary bytes, and a loaded report written out
// and read back to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/report/prepared_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    ll::report::TfrPreparedReport r = ll::report::ParsePreparedReport(text);
    std::string once = ll::report::WritePreparedReport(r);
    if (ll::report::WritePreparedReport(ll::report::ParsePreparedReport(once)) != once) std::abort();
  } catch (const ll::report::EPreparedError&) {
  }
  return 0;
}
