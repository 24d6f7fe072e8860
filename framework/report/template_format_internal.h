// Pieces of the template reader and writer that the prepared-report file shares: the
// key=value attribute lines and the object attributes. Not for use outside framework/report.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "framework/report/template_format.h"

namespace ll::report::internal {

struct Attr {
  std::string key, value;
};

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits `rest` into key=value pairs; values are barewords or double-quoted with \" \\ \n.
inline std::vector<Attr> ParseAttrs(std::string_view rest, int line) {
  std::vector<Attr> out;
  out.reserve(16);  // room for an object line's keys, so they are not moved as the list grows
  size_t i = 0;
  while (true) {
    while (i < rest.size() && IsBlank(rest[i])) ++i;
    if (i >= rest.size()) break;
    size_t k = i;
    while (i < rest.size() && rest[i] != '=' && !IsBlank(rest[i])) ++i;
    if (i >= rest.size() || rest[i] != '=' || i == k)
      throw ETemplateError(line, "expected key=value");
    Attr a;
    a.key = std::string(rest.substr(k, i - k));
    ++i;
    if (i < rest.size() && rest[i] == '"') {
      ++i;
      // A value without escapes (nearly all) is taken whole.
      size_t close = rest.find_first_of("\"\\", i);
      if (close != std::string_view::npos && rest[close] == '"') {
        a.value.assign(rest.substr(i, close - i));
        i = close;
      }
      bool closed = false;
      while (i < rest.size()) {
        char c = rest[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\') {
          if (i >= rest.size()) break;
          char e = rest[i++];
          if (e == 'n') a.value += '\n';
          else if (e == '"' || e == '\\') a.value += e;
          else throw ETemplateError(line, "unknown escape \\" + std::string(1, e));
        } else {
          a.value += c;
        }
      }
      if (!closed) throw ETemplateError(line, "unterminated quoted value");
      if (i < rest.size() && !IsBlank(rest[i]))
        throw ETemplateError(line, "expected a blank after a quoted value");
    } else {
      size_t v = i;
      while (i < rest.size() && !IsBlank(rest[i])) {
        if (rest[i] == '"') throw ETemplateError(line, "stray quote");
        ++i;
      }
      a.value = std::string(rest.substr(v, i - v));
    }
    for (const Attr& seen : out)
      if (seen.key == a.key) throw ETemplateError(line, "repeated key " + a.key);
    out.push_back(std::move(a));
  }
  return out;
}

class Attrs {
 public:
  Attrs(std::vector<Attr> attrs, int line) : attrs_(std::move(attrs)), line_(line) {}

  bool Has(const char* key) const { return Find(key) != nullptr; }
  std::string Str(const char* key, std::string_view def = {}) {
    const Attr* a = Take(key);
    return a ? a->value : std::string(def);
  }
  int Int(const char* key, int def, int lo = -kMaxCoordinate, int hi = kMaxCoordinate) {
    const Attr* a = Take(key);
    if (!a) return def;
    return ToInt(a->value, key, lo, hi);
  }
  double Num(const char* key, double def, double lo, double hi) {
    const Attr* a = Take(key);
    if (!a) return def;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(a->value.c_str(), &end);
    if (a->value.empty() || *end != 0 || !std::isfinite(v) || v < lo || v > hi)
      throw ETemplateError(line_, std::string("bad number for ") + key);
    return v;
  }
  bool Bool(const char* key, bool def) {
    const Attr* a = Take(key);
    if (!a) return def;
    if (a->value == "yes") return true;
    if (a->value == "no") return false;
    throw ETemplateError(line_, std::string(key) + " must be yes or no");
  }
  TfrColor Color(const char* key, TfrColor def) {
    const Attr* a = Take(key);
    if (!a) return def;
    if (a->value == "none") return kfrNoColor;
    if (a->value.size() != 7 || a->value[0] != '#')
      throw ETemplateError(line_, std::string(key) + " must be #RRGGBB or none");
    unsigned rgb = 0;
    for (size_t i = 1; i < 7; ++i) {
      char c = a->value[i];
      int d = (c >= '0' && c <= '9') ? c - '0'
              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
      if (d < 0) throw ETemplateError(line_, std::string(key) + " must be #RRGGBB or none");
      rgb = rgb * 16 + static_cast<unsigned>(d);
    }
    // #RRGGBB in the file, 0x00BBGGRR in memory.
    return static_cast<TfrColor>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
  }
  int ToInt(const std::string& s, const char* key, int lo, int hi) const {
    if (s.empty() || s.size() > 12) throw ETemplateError(line_, std::string("bad number for ") + key);
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) throw ETemplateError(line_, std::string("bad number for ") + key);
    long long v = 0;
    for (; i < s.size(); ++i) {
      if (s[i] < '0' || s[i] > '9') throw ETemplateError(line_, std::string("bad number for ") + key);
      v = v * 10 + (s[i] - '0');
    }
    if (s[0] == '-') v = -v;
    if (v < lo || v > hi) throw ETemplateError(line_, std::string(key) + " out of range");
    return static_cast<int>(v);
  }
  // Every key must have been used.
  void Done() const {
    for (size_t i = 0; i < attrs_.size(); ++i)
      if (i >= used_.size() || !used_[i])  // a statement that takes no key has none marked
        throw ETemplateError(line_, "unknown key " + attrs_[i].key);
  }
  int LineNo() const { return line_; }

 private:
  // Every object line asks for each of its kind's keys: the lengths are compared first.
  const Attr* Find(const char* key) const {
    const std::string_view k(key);
    for (const Attr& a : attrs_)
      if (a.key.size() == k.size() && std::string_view(a.key) == k) return &a;
    return nullptr;
  }
  const Attr* Take(const char* key) {
    if (used_.size() != attrs_.size()) used_.resize(attrs_.size());
    const std::string_view k(key);
    for (size_t i = 0; i < attrs_.size(); ++i)
      if (attrs_[i].key.size() == k.size() && std::string_view(attrs_[i].key) == k) {
        used_[i] = true;
        return &attrs_[i];
      }
    return nullptr;
  }

  std::vector<Attr> attrs_;
  std::vector<bool> used_;
  int line_;
};

// The object kind's attributes of `a` (the keys the template format gives it); raises
// ETemplateError for a bad or unknown key.
TfrView ParseView(TfrObjectKind kind, Attrs a);
// " x=.. y=.. w=.. h=.." and every attribute that differs from its default, for ParseView.
std::string WriteViewAttrs(const TfrView& v);
// A double-quoted value with \" \\ and \n escapes.
std::string QuoteValue(const std::string& s);

}  // namespace ll::report::internal
