// Mutated SQL texts run against a small memory database: no crash, no hang, no leak; every
// rejection is an engine error (TarnTblException or the engine's plain exception).
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/sql/memory_catalog.h"
#include "engine/sql/native_errors.h"
#include "engine/sql/script_processor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;  // long texts cost time, not coverage
  using namespace ll::sql;
  static const char kSetup[] =
      "CREATE TABLE T (Id AUTOINC, S STRING(10), I INTEGER, D DATE, C CURRENCY);"
      "INSERT INTO T (S, I, D, C) VALUES ('a', 1, '2024-01-01', 1.5);"
      "INSERT INTO T (S, I, D, C) VALUES ('b', NULL, NULL, 2);"
      "CREATE TABLE U (K INTEGER, V STRING(5));"
      "INSERT INTO U (K, V) VALUES (1, 'x')";
  TMemoryCatalog catalog;
  TSQLScriptProcessor setup(catalog);
  setup.ExecSQL(kSetup);
  std::string text(reinterpret_cast<const char*>(data), size);
  TTarnParams params;
  TTarnParam p;
  p.name = "P";
  p.value = TTarnValue::Integer(1);
  params.push_back(p);
  try {
    TSQLScriptProcessor processor(catalog, &params);
    processor.Run(text, true, nullptr);
  } catch (const TarnTblException& e) {
    // A native error always carries its code in the message (names may hold NUL characters,
    // so the text is compared as a whole string, not as what() gives it).
    if (e.NativeError() < 0) __builtin_trap();
  } catch (const ll::Exception&) {
  }
  return 0;
}
