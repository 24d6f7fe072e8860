// Where new data keys come from: the operating system's secure random source by default,
// replaceable in tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ll {

class TRandomSource {
 public:
  virtual ~TRandomSource() = default;
  // Fills `size` bytes; raises ll::Exception when the source fails.
  virtual void Fill(uint8_t* data, size_t size) = 0;
};

// getrandom(2): the kernel's cryptographic generator.
class TSystemRandomSource : public TRandomSource {
 public:
  void Fill(uint8_t* data, size_t size) override;
};

TRandomSource& SystemRandomSource();

}  // namespace ll
