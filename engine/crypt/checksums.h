// Checksums the engine stores: CRC-16/ARC (password blocks), CRC-32 (record and blob checks, kept
// as Base64 text), CRC-32C (the page journal) and the XOR of 32-bit words (page and header checks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ll {

// CRC-16/ARC: reflected polynomial 0xA001, initial value 0, no final inversion ("abc" -> 0x9738).
uint16_t Crc16Arc(const void* data, size_t size);

// CRC-32 (IEEE, reflected, initial value all ones, final inversion).
uint32_t Crc32(const void* data, size_t size);

// CRC-32C (Castagnoli, reflected polynomial 0x82F63B78, initial value all ones, final inversion;
// "123456789" -> 0xE3069283). Uses the processor's CRC instruction where it has one, so checking
// every page written costs a fraction of CRC-32's time.
uint32_t Crc32c(const void* data, size_t size);

// XOR of the little-endian 32-bit words of `data`; a trailing partial word counts as if padded
// with zeros.
uint32_t XorWords(const void* data, size_t size);

// Standard Base64 with "=" padding.
std::string Base64Encode(const void* data, size_t size);
// nullopt on any character outside the alphabet or a bad length.
std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text);

// The record check of an encrypted table: the CRC-32 of the plain bytes, its 4 bytes in
// little-endian order, in Base64 (always 8 characters).
std::string RecordCheck(const void* data, size_t size);

}  // namespace ll
