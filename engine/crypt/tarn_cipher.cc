/*
 * Implements the header's chaining mode on Crypto++ AES, with keys taken from RIPEMD-256 digests
 * of key texts. The constructor fills Impl once: both key schedules and the encrypted all-0xFF
 * starting value. After that, Encrypt and Decrypt only read it. KeyForText puts a mutex-guarded
 * cache in front of construction, and EncryptBuffer and DecryptBuffer go through that cache.
 */
#include "engine/crypt/tarn_cipher.h"

#include <crypto++/aes.h>
#include <crypto++/ripemd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace ll {

namespace {

// Works through two 64-bit words. memcpy keeps unaligned pointers legal and lets out alias a or b,
// which the chaining updates rely on.
inline void XorBlock(uint8_t* out, const uint8_t* a, const uint8_t* b) {
  uint64_t x[2], y[2];
  std::memcpy(x, a, 16);
  std::memcpy(y, b, 16);
  x[0] ^= y[0];
  x[1] ^= y[1];
  std::memcpy(out, x, 16);
}

// Blocks decrypted per batch: the chaining values of a batch are known up front (they depend on
// the ciphertext only), so the decryptions run in parallel lanes.
constexpr size_t kBatchBlocks = 64;

}  // namespace

struct TTarnKey::Impl {
  CryptoPP::AES::Encryption encryption;
  CryptoPP::AES::Decryption decryption;
  uint8_t initial[kCipherBlockSize];
};

std::string Ripemd256(std::string_view data) {
  CryptoPP::RIPEMD256 hash;
  std::string digest(CryptoPP::RIPEMD256::DIGESTSIZE, '\0');
  hash.CalculateDigest(reinterpret_cast<CryptoPP::byte*>(digest.data()),
                       reinterpret_cast<const CryptoPP::byte*>(data.data()), data.size());
  return digest;
}

TTarnKey::TTarnKey(std::string_view keyText) : impl_(std::make_unique<Impl>()) {
  std::string digest = Ripemd256(keyText);
  const auto* key = reinterpret_cast<const CryptoPP::byte*>(digest.data());
  impl_->encryption.SetKey(key, kCipherKeySize);
  impl_->decryption.SetKey(key, kCipherKeySize);
  std::memset(impl_->initial, 0xFF, kCipherBlockSize);
  impl_->encryption.ProcessBlock(impl_->initial);
}

TTarnKey::~TTarnKey() = default;

void TTarnKey::Encrypt(uint8_t* data, size_t size) const {
  uint8_t chain[kCipherBlockSize];
  std::memcpy(chain, impl_->initial, kCipherBlockSize);
  // Whole-block length. For size 37, full is 32, and the 5-byte tail goes through the keystream
  // branch below.
  size_t full = size / kCipherBlockSize * kCipherBlockSize;
  uint8_t block[kCipherBlockSize];
  // E(P xor F) in one call: the cipher XORs its input with the chaining value itself, which
  // saves a pass and a call per block.
  for (size_t i = 0; i < full; i += kCipherBlockSize) {
    impl_->encryption.AdvancedProcessBlocks(data + i, chain, data + i, kCipherBlockSize,
                                            CryptoPP::BlockTransformation::BT_XorInput);
    XorBlock(chain, data + i, chain);
  }
  // The tail is XORed with E(F), so it needs no padding and the output stays the input's length.
  // Decrypt builds the same keystream with the encryption schedule.
  if (size > full) {
    impl_->encryption.ProcessBlock(chain, block);
    for (size_t i = full; i < size; ++i) data[i] ^= block[i - full];
  }
}

void TTarnKey::Decrypt(uint8_t* data, size_t size) const {
  uint8_t chain[kCipherBlockSize];
  std::memcpy(chain, impl_->initial, kCipherBlockSize);
  size_t blocks = size / kCipherBlockSize;
  uint8_t chains[kBatchBlocks * kCipherBlockSize];
  for (size_t first = 0; first < blocks; first += kBatchBlocks) {
    size_t count = std::min(kBatchBlocks, blocks - first);
    uint8_t* batch = data + first * kCipherBlockSize;
    for (size_t k = 0; k < count; ++k) {
      // Records each block's F and computes the next F from the still-encrypted bytes. This must
      // finish before the in-place decryption below overwrites those bytes.
      std::memcpy(chains + k * kCipherBlockSize, chain, kCipherBlockSize);
      XorBlock(chain, batch + k * kCipherBlockSize, chain);
    }
    // Without BT_XorInput, the chains buffer is XORed into each decrypted output, giving P = D(C)
    // xor F for the whole batch.
    impl_->decryption.AdvancedProcessBlocks(batch, chains, batch, count * kCipherBlockSize,
                                            CryptoPP::BlockTransformation::BT_AllowParallel);
  }
  size_t full = blocks * kCipherBlockSize;
  if (size > full) {
    uint8_t block[kCipherBlockSize];
    impl_->encryption.ProcessBlock(chain, block);
    for (size_t i = full; i < size; ++i) data[i] ^= block[i - full];
  }
}

void TTarnKey::EncryptBlocksRaw(uint8_t* data, size_t blocks) const {
  impl_->encryption.AdvancedProcessBlocks(data, nullptr, data, blocks * kCipherBlockSize,
                                          CryptoPP::BlockTransformation::BT_AllowParallel);
}

std::shared_ptr<const TTarnKey> KeyForText(std::string_view keyText) {
  static std::mutex lock;
  static std::map<std::string, std::shared_ptr<const TTarnKey>, std::less<>> cache;
  constexpr size_t kMaxCachedKeys = 256;
  {
    std::lock_guard<std::mutex> guard(lock);
    auto found = cache.find(keyText);
    if (found != cache.end()) return found->second;
  }
  // The lock is released while the key is derived. Two threads may derive the same text: emplace
  // keeps the first entry, and each caller gets an equivalent key.
  auto key = std::make_shared<const TTarnKey>(keyText);
  std::lock_guard<std::mutex> guard(lock);
  // Reaching 256 entries empties the whole map. Keys already handed out stay alive through their
  // shared pointers.
  if (cache.size() >= kMaxCachedKeys) cache.clear();
  cache.emplace(std::string(keyText), key);
  return key;
}

void EncryptBuffer(std::string_view keyText, uint8_t* data, size_t size) {
  KeyForText(keyText)->Encrypt(data, size);
}

void DecryptBuffer(std::string_view keyText, uint8_t* data, size_t size) {
  KeyForText(keyText)->Decrypt(data, size);
}

}  // namespace ll
