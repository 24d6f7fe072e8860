// The engine's cipher: AES-256 (Rijndael, 16-byte blocks) keyed from a key text, in the engine's
// own chaining mode.
//
// Key: the RIPEMD-256 digest of the key text's bytes. Chaining value F starts as the block of
// sixteen 0xFF bytes encrypted once with the key; every buffer starts from that same state.
//   encrypt full block P:  C = E(P xor F); F = C xor F
//   decrypt full block C:  P = D(C) xor F; F = C xor F
//   final partial block of n < 16 bytes (both ways): B = E(F); out = in xor B[0..n); F = B xor F
//
// `TTarnKey` holds a derived key (digest, both key schedules, initial F); deriving costs one
// RIPEMD-256 and two key schedules, so callers that process many buffers with the same key text
// take keys from `KeyForText`, which caches them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ll {

inline constexpr size_t kCipherBlockSize = 16;
inline constexpr size_t kCipherKeySize = 32;

class TTarnKey {
 public:
  explicit TTarnKey(std::string_view keyText);
  ~TTarnKey();
  TTarnKey(const TTarnKey&) = delete;
  TTarnKey& operator=(const TTarnKey&) = delete;

  // Encrypts or decrypts `size` bytes in place, starting from the initial chaining value.
  // Thread-safe: the key holds no per-call state.
  void Encrypt(uint8_t* data, size_t size) const;
  void Decrypt(uint8_t* data, size_t size) const;

  // Plain AES-256 of whole blocks (no chaining), for measuring the raw cipher.
  void EncryptBlocksRaw(uint8_t* data, size_t blocks) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The key of `keyText`, derived once and then served from a process-wide cache (bounded; it is
// emptied when full).
std::shared_ptr<const TTarnKey> KeyForText(std::string_view keyText);

// One-shot helpers over the cache.
void EncryptBuffer(std::string_view keyText, uint8_t* data, size_t size);
void DecryptBuffer(std::string_view keyText, uint8_t* data, size_t size);

// The RIPEMD-256 digest of `data` (32 bytes).
std::string Ripemd256(std::string_view data);

}  // namespace ll
