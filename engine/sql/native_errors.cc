/*
 * Builds, on first use, a lookup from the raw error table: one message per entry, each code mapped
 * to the index of its entry, and every code in ascending order. Callers get a code's format, fill
 * its "%s" and "%d" slots in order with FormatNativeMessage, and wrap the result in the error text
 * or in TarnTblException.
 */
#include "engine/sql/native_errors.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string_view>

#include "engine/sql/native_error_table.h"

namespace ll::sql {
namespace {

// If a code appears in two entries, the later entry wins in codeToMessage, but `codes` lists that
// code twice.
struct Lookup {
  std::vector<std::string> messages;
  std::map<int, int> codeToMessage;
  std::vector<int> codes;

  Lookup() {
    for (int i = 0; i < kNativeErrorEntryCount; ++i) {
      messages.emplace_back(kNativeErrorEntries[i].message);
      std::string_view list = kNativeErrorEntries[i].codes;
      // Splits on commas and expands dashes: "8,18-19" gives 8, 18 and 19. std::stoi throws on a
      // part that is not a number.
      while (!list.empty()) {
        size_t comma = list.find(',');
        std::string_view part = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        size_t dash = part.find('-');
        int lo = std::stoi(std::string(part.substr(0, dash)));
        int hi = dash == std::string_view::npos ? lo : std::stoi(std::string(part.substr(dash + 1)));
        for (int c = lo; c <= hi; ++c) {
          codeToMessage[c] = i;
          codes.push_back(c);
        }
      }
    }
    std::sort(codes.begin(), codes.end());
  }
};

const Lookup& Table() {
  // Built once on the first call, and the local static's initialisation is thread-safe.
  static const Lookup lookup;
  return lookup;
}

}  // namespace

int NativeErrorMessageIndex(int code) {
  const auto& t = Table();
  auto it = t.codeToMessage.find(code);
  return it == t.codeToMessage.end() ? 0 : it->second;
}

const std::string& NativeErrorFormat(int code) {
  return Table().messages[NativeErrorMessageIndex(code)];
}

const std::vector<int>& NativeErrorCodes() { return Table().codes; }

int NativeErrorMessageCount() { return static_cast<int>(Table().messages.size()); }

std::string FormatNativeMessage(const std::string& format, const std::vector<NativeArg>& args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    // Only "%s" and "%d" take arguments; any other '%', including a trailing one, is copied as it
    // stands.
    if (c == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == 'd')) {
      if (next < args.size()) {
        const NativeArg& a = args[next];
        if (std::holds_alternative<std::string>(a))
          out += std::get<std::string>(a);
        else
          out += std::to_string(std::get<int64_t>(a));
      } else if (format[i + 1] == 'd') {
        out += '0';
      }
      ++next;
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

std::string NativeErrorText(int code, const std::vector<NativeArg>& args,
                            const std::string& component) {
  char digits[16];
  // The code is written zero-padded to five digits: 84 gives "00084".
  std::snprintf(digits, sizeof digits, "%05d", code);
  std::string text = FormatNativeMessage(NativeErrorFormat(code), args);
  std::string prefix = component.empty() ? std::string() : component + ": ";
  return prefix + text + " - Native error: " + digits;
}

TarnTblException::TarnTblException(int code, const std::vector<NativeArg>& args,
                                   const std::string& component)
    : ll::TarnTblException(code, FormatNativeMessage(NativeErrorFormat(code), args), component),
      reason_(FormatNativeMessage(NativeErrorFormat(code), args)) {}

void RaiseNative(int code, const std::vector<NativeArg>& args) {
  throw TarnTblException(code, args);
}

}  // namespace ll::sql
