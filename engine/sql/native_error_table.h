// The raw rows of the native error table: a list of codes ("4,50" or "8,18-19") and the
// printf-style message ("%s" and "%d" arguments) they share. native_errors.h builds the lookup.
#pragma once

namespace ll::sql {

struct NativeErrorEntry {
  const char* codes;    // comma-separated codes and inclusive ranges
  const char* message;  // format with %s / %d
};

extern const NativeErrorEntry kNativeErrorEntries[];
extern const int kNativeErrorEntryCount;

}  // namespace ll::sql
