/*
 * Checks the checksum, base-64, cipher, password-block and compression helpers against fixed known
 * answers, against references written out inside the test, and by round trips. The helpers at the
 * top turn a thrown Exception into its message text, bytes into lowercase hex, and a seed into a
 * repeatable byte sequence. FixedRandom stands in for the random source, so the bytes a password
 * block draws are known in advance. The cipher reference rebuilds the chaining directly on
 * Crypto++ AES. The compression tests feed cut, mislabelled and bit-flipped streams and expect
 * failures to surface as Exceptions with exact messages.
 */
#include <gtest/gtest.h>

#include <crypto++/aes.h>
#include <crypto++/ripemd.h>

#include <cstring>
#include <functional>
#include <random>

#include "engine/crypt/checksums.h"
#include "engine/crypt/compression.h"
#include "engine/crypt/password_block.h"
#include "engine/crypt/tarn_cipher.h"
#include "framework/core/exceptions.h"

namespace ll {
namespace {

// Only ll::Exception is caught; any other exception propagates and fails the calling test.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.what();
  }
  return "(no error)";
}

// Each byte becomes two lowercase hex digits, high nibble first; for example 0xAF becomes "af".
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// mt19937 with a fixed seed gives the same bytes on every run. The cast keeps only the low 8 bits
// of each 32-bit draw.
std::vector<uint8_t> RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<uint8_t>(gen());
  return bytes;
}

TEST(Checksums, KnownValues) {
  EXPECT_EQ(Crc16Arc("abc", 3), 0x9738);
  EXPECT_EQ(Crc16Arc("123456789", 9), 0xBB3D);
  EXPECT_EQ(Crc16Arc("", 0), 0);
  EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
  // XOR of the little-endian words 0x04030201 and 0x00000005 (the tail padded with zeros).
  const uint8_t words[] = {1, 2, 3, 4, 5};
  EXPECT_EQ(XorWords(words, 5), 0x04030201u ^ 5u);
  // The reference loop uses memcpy so it never reads a misaligned word. 4064 is a multiple of 4,
  // so no zero-padded tail is involved.
  std::vector<uint8_t> page = RandomBytes(4064, 3);
  uint32_t slow = 0;
  for (size_t i = 0; i < page.size(); i += 4) {
    uint32_t w;
    std::memcpy(&w, page.data() + i, 4);
    slow ^= w;
  }
  EXPECT_EQ(XorWords(page.data(), page.size()), slow);
}

// CRC-32C: the published check values, and any length and alignment against a bit-by-bit
// reference (the processor's CRC instruction handles eight bytes at a time and the tail apart).
TEST(Checksums, Crc32cKnownValuesAndEveryLengthAndAlignment) {
  struct Case {
    std::vector<uint8_t> data;
    uint32_t crc;
  };
  // up holds 0 to 31 and down holds 31 to 0, so the checks cover inputs of all zeros, all ones,
  // ascending bytes and descending bytes. The last case is empty input, whose CRC is 0.
  std::vector<uint8_t> up(32), down(32);
  for (int i = 0; i < 32; ++i) {
    up[i] = static_cast<uint8_t>(i);
    down[i] = static_cast<uint8_t>(31 - i);
  }
  const std::string digits = "123456789";
  const Case cases[] = {
      {{digits.begin(), digits.end()}, 0xE3069283u},
      {std::vector<uint8_t>(32, 0x00), 0x8A9136AAu},
      {std::vector<uint8_t>(32, 0xFF), 0x62A8AB43u},
      {up, 0x46DD794Eu},
      {down, 0x113FDB5Cu},
      {{}, 0u},
  };
  for (const Case& c : cases) EXPECT_EQ(Crc32c(c.data.data(), c.data.size()), c.crc);

  // Bitwise reflected CRC-32C with polynomial 0x82F63B78: the register starts at all ones and is
  // complemented at the end.
  auto reference = [](const uint8_t* p, size_t n) {
    uint32_t crc = ~0u;
    for (size_t i = 0; i < n; ++i) {
      crc ^= p[i];
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0x82F63B78u : crc >> 1;
    }
    return ~crc;
  };
  std::vector<uint8_t> bytes = RandomBytes(4200, 11);
  // The start is shifted through offsets 0 to 7 for every alignment. The lengths straddle 8-byte
  // boundaries; the largest read, 7 + 4191 = 4198 bytes, stays inside the 4200-byte buffer.
  for (size_t offset = 0; offset < 8; ++offset)
    for (size_t n : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(9), size_t(63),
                     size_t(4096), size_t(4191)})
      EXPECT_EQ(Crc32c(bytes.data() + offset, n), reference(bytes.data() + offset, n))
          << "offset " << offset << ", " << n << " bytes";
}

TEST(Checksums, Base64AndRecordCheck) {
  struct Case {
    std::string plain, encoded;
  } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Base64Encode(c.plain.data(), c.plain.size()), c.encoded);
    auto back = Base64Decode(c.encoded);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(back->begin(), back->end()), c.plain);
  }
  // Rejected inputs: a length that is not a multiple of four, three padding characters, a
  // character outside the alphabet, and padding at the start.
  for (const char* bad : {"Zg=", "Z===", "Zm9v!A==", "=Zg="}) EXPECT_FALSE(Base64Decode(bad)) << bad;
  // CRC-32 of "123456789" is CBF43926: little-endian bytes 26 39 F4 CB.
  EXPECT_EQ(RecordCheck("123456789", 9), "Jjn0yw==");
}

TEST(Cipher, Ripemd256KnownAnswers) {
  EXPECT_EQ(Hex(Ripemd256("")),
            "02ba4c4e5f8ecd1877fc52d64d30e37a2d9774fb1e5d026380ae0168e3c5522d");
  EXPECT_EQ(Hex(Ripemd256("abc")),
            "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65");
}

// The chaining written out block by block over the plain AES block cipher.
std::vector<uint8_t> ReferenceEncrypt(const std::string& keyText, std::vector<uint8_t> data) {
  // The key is the 32-byte RIPEMD-256 of the key text, used as an AES-256 key. The feedback f
  // starts as AES applied to sixteen 0xFF bytes. Each full block is XORed with f and encrypted,
  // and the ciphertext is then XORed into f. A tail shorter than 16 bytes is XORed with AES(f) in
  // place, so the output always has the input's length.
  CryptoPP::byte key[32];
  CryptoPP::RIPEMD256().CalculateDigest(key, reinterpret_cast<const CryptoPP::byte*>(keyText.data()),
                                        keyText.size());
  CryptoPP::AES::Encryption aes(key, 32);
  uint8_t f[16];
  std::memset(f, 0xFF, 16);
  aes.ProcessBlock(f);
  size_t i = 0;
  for (; i + 16 <= data.size(); i += 16) {
    uint8_t block[16];
    for (int k = 0; k < 16; ++k) block[k] = data[i + k] ^ f[k];
    aes.ProcessBlock(block);
    for (int k = 0; k < 16; ++k) {
      data[i + k] = block[k];
      f[k] ^= block[k];
    }
  }
  if (i < data.size()) {
    uint8_t b[16];
    aes.ProcessBlock(f, b);
    for (size_t k = i; k < data.size(); ++k) data[k] ^= b[k - i];
  }
  return data;
}

TEST(Cipher, MatchesTheChainingAndRoundTrips) {
  const std::string keyText = "secret key text";
  // The sizes sit on each side of 16-byte block boundaries, plus larger buffers. Size 0 checks
  // that an empty buffer passes through unchanged.
  for (size_t size : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 1023u, 1024u, 1040u, 4064u, 8160u}) {
    std::vector<uint8_t> plain = RandomBytes(size, static_cast<unsigned>(size));
    std::vector<uint8_t> data = plain;
    EncryptBuffer(keyText, data.data(), data.size());
    EXPECT_EQ(data, ReferenceEncrypt(keyText, plain)) << size;
    if (size >= 16) EXPECT_NE(data, plain);
    DecryptBuffer(keyText, data.data(), data.size());
    EXPECT_EQ(data, plain) << size;
  }
}

TEST(Cipher, KeyTextIsUsedByteForByte) {
  // Key texts differing only after an embedded zero byte are different keys.
  std::string a("abc\0x", 5), b("abc\0y", 5);
  std::vector<uint8_t> x(32, 7), y(32, 7);
  EncryptBuffer(a, x.data(), x.size());
  EncryptBuffer(b, y.data(), y.size());
  EXPECT_NE(x, y);
  EXPECT_EQ(KeyForText(a), KeyForText(a)) << "derived keys are cached";
}

// Replays the given bytes in order, wrapping around with the modulo and continuing from where the
// previous Fill call stopped.
class FixedRandom : public TRandomSource {
 public:
  explicit FixedRandom(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  void Fill(uint8_t* data, size_t size) override {
    for (size_t i = 0; i < size; ++i) data[i] = bytes_[next_++ % bytes_.size()];
  }

 private:
  std::vector<uint8_t> bytes_;
  size_t next_ = 0;
};

TEST(PasswordBlock, OpensOnlyWithItsPassword) {
  TPasswordBlock block = MakePasswordBlock("Sesame");
  EXPECT_FALSE(IsEmptyPasswordBlock(block));
  auto key = CheckPassword(block, "Sesame");
  ASSERT_TRUE(key);
  // The key comes back as 32 nonzero bytes followed by a terminating zero, 33 in all. The wrong
  // passwords differ by letter case, by being empty, by a trailing space and by a missing last
  // letter.
  ASSERT_EQ(key->size(), 33u);
  EXPECT_EQ(key->back(), '\0');
  for (size_t i = 0; i < 32; ++i) EXPECT_NE((*key)[i], '\0');
  for (const char* wrong : {"sesame", "", "Sesame ", "Sesam"})
    EXPECT_FALSE(CheckPassword(block, wrong)) << wrong;
  // Two blocks of one password hold different data keys.
  EXPECT_NE(*CheckPassword(MakePasswordBlock("Sesame"), "Sesame"), *key);
  // Recovery fields stay zero without a question.
  for (size_t i = 32; i < kPasswordBlockSize; ++i)
    if (i < 64 || i >= 68) EXPECT_EQ(block[i], 0) << i;
}

TEST(PasswordBlock, DataKeyBytesAreNeverZero) {
  // The source is mostly zeros, yet every key byte must be 9, 200 or 1, so no zero from the source
  // ever ends up in the key.
  FixedRandom random({0, 0, 9, 0, 200, 0, 0, 0, 1});
  TPasswordBlock block = MakePasswordBlock("pw", {}, {}, random);
  auto key = CheckPassword(block, "pw");
  ASSERT_TRUE(key);
  for (size_t i = 0; i < 32; ++i) EXPECT_TRUE((*key)[i] == 9 || (*key)[i] == char(200) || (*key)[i] == 1);
}

TEST(PasswordBlock, LengthLimits) {
  // The limits are exclusive above 32 and 100: one character over throws, and exactly 32 and
  // exactly 100 are accepted. The messages are compared as the engine spells them.
  EXPECT_EQ(MessageOf([] { MakePasswordBlock(std::string(33, 'p')); }),
            "Password length should be shorter then 32");
  EXPECT_EQ(MessageOf([] { MakePasswordBlock("p", std::string(101, 'q'), "a"); }),
            "Question length should be shorter then 100");
  TPasswordBlock longest = MakePasswordBlock(std::string(32, 'p'), std::string(100, 'q'), "a");
  EXPECT_TRUE(CheckPassword(longest, std::string(32, 'p')));
}

TEST(PasswordBlock, RecoveryAndRekeying) {
  TPasswordBlock block = MakePasswordBlock("Sesame", "First pet?", "Rex");
  EXPECT_EQ(RecoveryQuestion(block), "First pet?");
  // The correct answer returns the password. A wrong answer, or a block made without a question,
  // returns an empty optional.
  EXPECT_EQ(RecoverPassword(block, "Rex"), std::optional<std::string>("Sesame"));
  EXPECT_FALSE(RecoverPassword(block, "Fido"));
  EXPECT_FALSE(RecoverPassword(MakePasswordBlock("x"), "Rex"));

  std::string key = *CheckPassword(block, "Sesame");
  // Rekeying from the data key wraps the same key under a new password, and the old password no
  // longer opens the result.
  TPasswordBlock moved = RekeyPasswordBlock(key, "Open");
  EXPECT_EQ(CheckPassword(moved, "Open"), std::optional<std::string>(key));
  EXPECT_FALSE(CheckPassword(moved, "Sesame"));
}

TEST(Compression, RoundTripsLevelsZeroAndOne) {
  // The inputs are empty, a single byte, incompressible random data and 1 MiB of one letter. Only
  // the last one is required to shrink below a fiftieth of its size and to begin with the 0x78
  // header byte.
  std::vector<std::vector<uint8_t>> inputs = {{}, {42}, RandomBytes(100000, 1),
                                              std::vector<uint8_t>(1 << 20, 'a')};
  for (auto level : {TCompressionLevel::clNone, TCompressionLevel::clFastest}) {
    for (const auto& input : inputs) {
      auto packed = CompressBuffer(input, level);
      EXPECT_EQ(DecompressBuffer(packed, level, input.size()), input);
      if (level == TCompressionLevel::clFastest && input.size() == (1u << 20)) {
        EXPECT_LT(packed.size(), input.size() / 50);
        EXPECT_EQ(packed[0], 0x78) << "a zlib stream header";
      }
    }
  }
}

TEST(Compression, Failures) {
  // The failure cases below run against this valid 5000-byte stream.
  auto packed = CompressBuffer(std::vector<uint8_t>(5000, 'z'), TCompressionLevel::clFastest);
  struct Case {
    const char* what;
    std::function<void()> action;
    std::string message;
  } cases[] = {
      {"no input", [] { CompressBuffer(nullptr, 10, TCompressionLevel::clFastest); },
       "zqCompressBuffer - inBuf = nil"},
      {"level 2", [] { CompressBuffer(std::vector<uint8_t>{1}, TCompressionLevel::clDefault); },
       "Compression level 2 (clDefault) is not supported."},
      {"level 3 reading",
       [] { DecompressBuffer(std::vector<uint8_t>{1}, TCompressionLevel::clMax, 1); },
       "Compression level 3 (clMax) is not supported."},
      {"bad header",
       [&] {
         auto bad = packed;
         // Flipping every bit of the first byte breaks the zlib header check.
         bad[0] ^= 0xFF;
         DecompressBuffer(bad, TCompressionLevel::clFastest, 5000);
       },
       "incorrect header check"},
      {"truncated",
       [&] {
         std::vector<uint8_t> cut(packed.begin(), packed.begin() + packed.size() / 2);
         DecompressBuffer(cut, TCompressionLevel::clFastest, 5000);
       },
       "unexpected end of file"},
      {"longer than told", [&] { DecompressBuffer(packed, TCompressionLevel::clFastest, 4999); },
       "Decompressed data is longer than the expected 4999 bytes."},
      {"shorter than told", [&] { DecompressBuffer(packed, TCompressionLevel::clFastest, 5001); },
       "Decompressed data is shorter than the expected 5001 bytes."},
      {"stored length", [] { DecompressBuffer(std::vector<uint8_t>{1, 2}, TCompressionLevel::clNone, 3); },
       "Stored length 2 differs from the expected 3."},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageOf(c.action), c.message) << c.what;
}

TEST(Compression, DamagedStreamsNeverCrash) {
  std::vector<uint8_t> input = RandomBytes(3000, 5);
  // The first 1000 bytes are the same letter so the stream mixes compressed runs with random data.
  // Every third bit is flipped in turn. Each damaged stream must either throw an Exception or
  // yield exactly the expected number of bytes; any other outcome fails the test.
  for (size_t i = 0; i < 1000; ++i) input[i] = 'a';
  auto packed = CompressBuffer(input, TCompressionLevel::clFastest);
  for (size_t bit = 0; bit < packed.size() * 8; bit += 3) {
    auto bad = packed;
    bad[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    try {
      auto out = DecompressBuffer(bad, TCompressionLevel::clFastest, input.size());
      EXPECT_EQ(out.size(), input.size());
    } catch (const Exception&) {
    }
  }
}

}  // namespace
}  // namespace ll
