/*
 * Builds and reads the password block. A random 32-byte data key is stored with the CRC-16 of its
 * plain bytes and then encrypted under the password. Unlocking decrypts the key and checks that
 * CRC, so a wrong password is detected without the password being stored. Optional recovery keeps
 * a zero-padded copy of the password encrypted under the answer, checked the same way, plus the
 * question encrypted under a fixed key. The 33-byte text CheckPassword returns is what
 * RekeyPasswordBlock takes.
 */
#include "engine/crypt/password_block.h"

#include <algorithm>
#include <cstring>

#include "engine/crypt/checksums.h"
#include "engine/crypt/tarn_cipher.h"
#include "framework/core/exceptions.h"

namespace ll {

namespace {

using namespace password_block;

// The fixed key text of the recovery question (17 characters).
constexpr std::string_view kRecoveryKeyText = "LedgerlarkRecover";
static_assert(kRecoveryKeyText.size() == 17);

// Fields are little-endian whatever the host's byte order.
void PutLe32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetLe32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Exactly the maximum length is allowed; only longer text is refused.
void CheckLengths(const std::string& password, const std::string& question) {
  if (password.size() > kMaxPasswordLength)
    throw Exception("Password length should be shorter then " + std::to_string(kMaxPasswordLength));
  if (question.size() > kMaxQuestionLength)
    throw Exception("Question length should be shorter then " + std::to_string(kMaxQuestionLength));
}

void PutDataKey(TPasswordBlock& block, const uint8_t* plainKey, const std::string& password) {
  // The CRC is taken over the plain key before encryption, which CheckPassword relies on after
  // decrypting. The 16-bit value fills a 4-byte field whose upper bytes are zero.
  std::memcpy(block.data() + kDataKeyOffset, plainKey, kDataKeySize);
  PutLe32(block.data() + kDataKeyCrcOffset, Crc16Arc(plainKey, kDataKeySize));
  EncryptBuffer(password, block.data() + kDataKeyOffset, kDataKeySize);
}

}  // namespace

TPasswordBlock MakePasswordBlock(const std::string& password, const std::string& question,
                                 const std::string& answer, TRandomSource& random) {
  CheckLengths(password, question);
  TPasswordBlock block{};
  uint8_t key[kDataKeySize];
  // Each key byte is 1..255, so the key text never holds a zero before its terminator. Bytes
  // are drawn until one is nonzero; rejection keeps the distribution uniform.
  for (size_t i = 0; i < kDataKeySize; ++i) {
    do {
      random.Fill(&key[i], 1);
    } while (key[i] == 0);
  }
  PutDataKey(block, key, password);
  if (!question.empty() && !answer.empty()) {
    uint8_t* copy = block.data() + kRecoveryOffset;
    // The block starts zeroed, so a shorter password is zero-padded and its CRC covers all 32
    // bytes.
    std::memcpy(copy, password.data(), password.size());
    PutLe32(block.data() + kRecoveryCrcOffset, Crc16Arc(copy, kMaxPasswordLength));
    EncryptBuffer(answer, copy, kMaxPasswordLength);
    std::memcpy(block.data() + kQuestionOffset, question.data(), question.size());
    // The whole 100-byte field, padding included, is encrypted.
    EncryptBuffer(kRecoveryKeyText, block.data() + kQuestionOffset, kMaxQuestionLength);
  }
  // The plain key is wiped from the stack before returning.
  std::memset(key, 0, sizeof key);
  return block;
}

std::optional<std::string> CheckPassword(const TPasswordBlock& block,
                                         const std::string& password) {
  uint8_t key[kDataKeySize];
  std::memcpy(key, block.data() + kDataKeyOffset, kDataKeySize);
  DecryptBuffer(password, key, kDataKeySize);
  // A right password yields key bytes 1..255 with the stored CRC; a zero byte means the block
  // was not made from this password (and the key text would be cut short).
  if (Crc16Arc(key, kDataKeySize) != GetLe32(block.data() + kDataKeyCrcOffset) ||
      std::find(key, key + kDataKeySize, 0) != key + kDataKeySize)
    return std::nullopt;
  // The appended zero makes the 33-byte page key text.
  std::string text(reinterpret_cast<const char*>(key), kDataKeySize);
  text.push_back('\0');
  return text;
}

TPasswordBlock RekeyPasswordBlock(const std::string& dataKeyText, const std::string& newPassword) {
  CheckLengths(newPassword, {});
  // Expects exactly the text CheckPassword returns; only its first 32 bytes are stored.
  if (dataKeyText.size() != kDataKeySize + 1) throw Exception("Invalid data key.");
  TPasswordBlock block{};
  PutDataKey(block, reinterpret_cast<const uint8_t*>(dataKeyText.data()), newPassword);
  return block;
}

bool IsEmptyPasswordBlock(const TPasswordBlock& block) {
  return std::all_of(block.begin(), block.end(), [](uint8_t b) { return b == 0; });
}

std::string RecoveryQuestion(const TPasswordBlock& block) {
  uint8_t text[kMaxQuestionLength];
  std::memcpy(text, block.data() + kQuestionOffset, kMaxQuestionLength);
  // An all-zero stored field means no question was set, so this is checked on the stored bytes
  // before decrypting.
  if (std::all_of(text, text + kMaxQuestionLength, [](uint8_t b) { return b == 0; })) return {};
  DecryptBuffer(kRecoveryKeyText, text, kMaxQuestionLength);
  // The question ends at its first zero byte, or runs the full 100 bytes.
  size_t length = std::find(text, text + kMaxQuestionLength, 0) - text;
  return std::string(reinterpret_cast<const char*>(text), length);
}

std::optional<std::string> RecoverPassword(const TPasswordBlock& block,
                                           const std::string& answer) {
  uint8_t copy[kMaxPasswordLength];
  std::memcpy(copy, block.data() + kRecoveryOffset, kMaxPasswordLength);
  // A zero copy together with a zero CRC means recovery was never set up.
  if (GetLe32(block.data() + kRecoveryCrcOffset) == 0 &&
      std::all_of(copy, copy + kMaxPasswordLength, [](uint8_t b) { return b == 0; }))
    return std::nullopt;
  DecryptBuffer(answer, copy, kMaxPasswordLength);
  // A wrong answer decrypts to bytes whose CRC does not match the stored one.
  if (Crc16Arc(copy, kMaxPasswordLength) != GetLe32(block.data() + kRecoveryCrcOffset))
    return std::nullopt;
  // The zero padding marks where the password ends; a 32-byte password has none and is returned
  // whole.
  size_t length = std::find(copy, copy + kMaxPasswordLength, 0) - copy;
  return std::string(reinterpret_cast<const char*>(copy), length);
}

}  // namespace ll
