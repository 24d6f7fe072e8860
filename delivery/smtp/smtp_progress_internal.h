// Progress counting shared by the encoder and the sender of TSmtpMailer.
#pragma once

#include <cstdint>

namespace ll::smtp_internal {

// round(done x 100 / total) with halves to even; 0 when total is 0.
inline std::uint16_t RoundPercent(std::int64_t done, std::int64_t total) {
  if (total <= 0) return 0;
  std::int64_t scaled = done * 100;
  std::int64_t q = scaled / total;
  std::int64_t r2 = (scaled % total) * 2;
  if (r2 > total || (r2 == total && (q & 1) != 0)) ++q;
  return static_cast<std::uint16_t>(q);
}

// Thresholds of progress events: the first at `step`, each later one `step` above the one
// before (a step of 0 lets every percentage through).
class TProgressThresholds {
 public:
  explicit TProgressThresholds(int step) : step_(step), next_(step) {}
  // True when `percent` reaches the next threshold; the threshold then moves on by one step.
  bool Reached(std::uint16_t percent) {
    if (percent < next_) return false;
    next_ += step_;
    return true;
  }

 private:
  int step_;
  int next_;
};

}  // namespace ll::smtp_internal
