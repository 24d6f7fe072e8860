// Standard Base64 (RFC 2045 alphabet A-Z, a-z, 0-9, "+", "/", with "=" padding).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ll {

// Input bytes per encoded attachment line, and the line's length in characters.
inline constexpr std::size_t kBase64LineBytes = 57;
inline constexpr std::size_t kBase64LineChars = 76;

// Appends the encoding of `size` bytes to `out`; a final group of one or two bytes is padded.
void AppendBase64(const std::uint8_t* data, std::size_t size, std::string& out);

}  // namespace ll
