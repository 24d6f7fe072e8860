// The 172-byte password block of a protected container (and of an internal file with its own
// password).
//
//   offset size field
//        0   32 data key: 32 random bytes, each 1..255, encrypted with the password's key
//       32   32 recovery copy of the password (zero-padded), encrypted with the answer's key;
//               zero when no recovery question is set
//       64    4 CRC-16/ARC of the 32 plain data-key bytes, zero-extended, little-endian
//       68    4 CRC-16/ARC of the 32 plain recovery-copy bytes; zero when none
//       72  100 recovery question (zero-padded), encrypted with the engine's fixed recovery key;
//               zero when none
//
// A block of all zeros means "no password". The key text that encrypts pages is the plain data
// key followed by one zero byte (33 bytes).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/crypt/random_source.h"

namespace ll {

inline constexpr size_t kPasswordBlockSize = 172;
inline constexpr size_t kDataKeySize = 32;
inline constexpr size_t kMaxPasswordLength = 32;
inline constexpr size_t kMaxQuestionLength = 100;

namespace password_block {
inline constexpr size_t kDataKeyOffset = 0;
inline constexpr size_t kRecoveryOffset = 32;
inline constexpr size_t kDataKeyCrcOffset = 64;
inline constexpr size_t kRecoveryCrcOffset = 68;
inline constexpr size_t kQuestionOffset = 72;
}  // namespace password_block

using TPasswordBlock = std::array<uint8_t, kPasswordBlockSize>;

// Fills a new block with a new data key drawn from `random`. Raises "Password length should be
// shorter then 32" for a longer password and "Question length should be shorter then 100" for a
// longer question. The recovery fields are set only when both question and answer are given.
TPasswordBlock MakePasswordBlock(const std::string& password, const std::string& question = {},
                                 const std::string& answer = {},
                                 TRandomSource& random = SystemRandomSource());

// The page key text (32 data-key bytes and a zero byte) when `password` unlocks `block`, else
// nullopt.
std::optional<std::string> CheckPassword(const TPasswordBlock& block, const std::string& password);

// A block with the same data key under another password (recovery fields cleared).
TPasswordBlock RekeyPasswordBlock(const std::string& dataKeyText, const std::string& newPassword);

// True when the block is all zeros (no password).
bool IsEmptyPasswordBlock(const TPasswordBlock& block);

// The recovery question of a block, or empty.
std::string RecoveryQuestion(const TPasswordBlock& block);
// The password recovered with `answer`, when the answer is right.
std::optional<std::string> RecoverPassword(const TPasswordBlock& block, const std::string& answer);

}  // namespace ll
