#pragma once
// Identifiers and small encodings shared by the whole system.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace core {

// Random bytes from the system's generator.
std::vector<uint8_t> random_bytes(size_t n);
// n random bytes as 2n lower-case hexadecimal digits.
std::string random_hex(size_t n_bytes);
inline std::string new_album_id() { return random_hex(8); }    // 16 digits
inline std::string new_spread_key() { return random_hex(6); }  // 12 digits
inline std::string new_computer_id() { return random_hex(16); } // 32 digits

// True when s is exactly n lower-case hexadecimal digits, the form of every id the system makes.
bool is_hex(std::string_view s, size_t n);

std::string hex(const uint8_t* data, size_t n);
inline std::string hex(std::string_view s) { return hex(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

// Standard base64 with padding.
std::string base64_encode(std::string_view bytes);
Result<std::string> base64_decode(std::string_view text);

// Digests as raw bytes.
std::string sha256(std::string_view bytes);
std::string sha1(std::string_view bytes);

}  // namespace core
