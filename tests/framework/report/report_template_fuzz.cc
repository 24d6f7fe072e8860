// Fuzz target: the template loader over arbitrary bytes, and a loaded template written out and
// read back to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/report/template_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    ll::report::TfrTemplate t = ll::report::ParseTemplate(text);
    std::string once = ll::report::WriteTemplate(t);
    if (ll::report::WriteTemplate(ll::report::ParseTemplate(once)) != once) std::abort();
  } catch (const ll::report::ETemplateError&) {
  }
  return 0;
}
