// An ordered list of text lines that tells its owner when it changes (a query's SQL text).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ll {

class TStrings {
 public:
  TStrings() = default;
  TStrings(std::initializer_list<std::string> lines) : lines_(lines) {}
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& operator[](int i) const { return lines_.at(i); }
  void Add(const std::string& line) { lines_.push_back(line); Changed(); }
  void Clear() { lines_.clear(); Changed(); }
  void Assign(const std::vector<std::string>& lines) { lines_ = lines; Changed(); }
  // The lines joined, each followed by CR LF.
  std::string Text() const;
  // Splits at CR LF, LF or CR.
  void SetText(std::string_view text);
  const std::vector<std::string>& Lines() const { return lines_; }
  std::function<void()> OnChange;

 private:
  void Changed() { if (OnChange) OnChange(); }
  std::vector<std::string> lines_;
};

}  // namespace ll
