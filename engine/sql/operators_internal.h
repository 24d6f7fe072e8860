// Helpers the relational operators share (operators.cc, join_operator.cc); not for other users.
#pragma once

#include <string>
#include <vector>

#include "engine/sql/native_errors.h"
#include "engine/sql/row_keys.h"

namespace ll::sql::internal {

// Runs `fn`, re-raising comparison errors 25 and 28 under the operator's own codes.
template <typename Fn>
void WithComparisonCodes(int code25, int code28, Fn fn) {
  try {
    fn();
  } catch (const TarnTblException& e) {
    if (e.NativeError() == 25 && code25 != 25) RaiseNative(code25, {std::string(), std::string()});
    if (e.NativeError() == 28 && code28 != 28) RaiseNative(code28, {std::string(), std::string()});
    throw;
  }
}

// Key numbers first .. first + count - 1 in stable key order.
inline std::vector<size_t> SortedOrder(const TRowKeys& keys, size_t first, size_t count) {
  return keys.Order(first, count);
}

inline std::vector<size_t> SortedOrder(const TRowKeys& keys) {
  return SortedOrder(keys, 0, keys.Size());
}

}  // namespace ll::sql::internal
