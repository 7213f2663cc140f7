/*
 * Makes random identifiers and converts bytes to and from text, with OpenSSL supplying the
 * randomness and the digests. Random ids are raw bytes passed through the hexadecimal writer, and
 * the form check accepts just what that writer produces. Bad base64 comes back as an error result,
 * whereas a failing random source throws.
 */
#include "core/ids.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>

namespace core {

std::vector<uint8_t> random_bytes(size_t n) {
  std::vector<uint8_t> b(n);
  // Zero bytes asks nothing of the generator and gives an empty vector. A failure throws, so that
  // the zero-filled buffer is not taken for random data.
  if (n > 0 && RAND_bytes(b.data(), static_cast<int>(n)) != 1) {
    throw std::runtime_error("the system's random source failed");
  }
  return b;
}

std::string hex(const uint8_t* data, size_t n) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string s;
  s.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    // The high half goes first: 0x1F becomes "1f".
    s.push_back(digits[data[i] >> 4]);
    s.push_back(digits[data[i] & 0xF]);
  }
  return s;
}

std::string random_hex(size_t n_bytes) {
  auto b = random_bytes(n_bytes);
  return hex(b.data(), b.size());
}

bool is_hex(std::string_view s, size_t n) {
  if (s.size() != n) return false;
  for (char c : s) {
    // Ids are made in lower case; the same digits in upper case would name another file.
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    if (!ok) return false;
  }
  return true;
}

std::string base64_encode(std::string_view bytes) {
  static constexpr char tbl[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // Going through unsigned char matters where char is signed: a byte from 0x80 up would otherwise
  // extend its sign over the neighbouring bytes of v.
  auto at = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
    out.push_back(tbl[v >> 18 & 63]);
    out.push_back(tbl[v >> 12 & 63]);
    out.push_back(tbl[v >> 6 & 63]);
    out.push_back(tbl[v & 63]);
  }
  size_t rest = bytes.size() - i;
  if (rest == 1) {
    // The missing bytes count as zero bits: "f" is 0x660000, whose top two groups are 25 and 32,
    // giving "Zg==".
    uint32_t v = at(i) << 16;
    out.push_back(tbl[v >> 18 & 63]);
    out.push_back(tbl[v >> 12 & 63]);
    out += "==";
  } else if (rest == 2) {
    uint32_t v = at(i) << 16 | at(i + 1) << 8;
    out.push_back(tbl[v >> 18 & 63]);
    out.push_back(tbl[v >> 12 & 63]);
    out.push_back(tbl[v >> 6 & 63]);
    out.push_back('=');
  }
  return out;
}

Result<std::string> base64_decode(std::string_view text) {
  auto val = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  // Empty text passes this test, skips the loop and decodes to an empty string.
  if (text.size() % 4 != 0) return fail("illegal base64 data: length is not a multiple of 4");
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + k];
      // Padding counts only in the last two places of the last group. Elsewhere '=' falls through
      // to val, which refuses it, and a digit after padding is refused by the pad test.
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        v[k] = 0;
        ++pad;
      } else {
        if (pad > 0) return fail(fmt::format("illegal base64 data at input byte {}", i + k));
        v[k] = val(c);
        if (v[k] < 0) return fail(fmt::format("illegal base64 data at input byte {}", i + k));
      }
    }
    uint32_t w = static_cast<uint32_t>(v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3]);
    out.push_back(static_cast<char>(w >> 16 & 0xFF));
    // Each padding character drops one output byte: "Zg==" has pad 2 and yields just "f".
    if (pad < 2) out.push_back(static_cast<char>(w >> 8 & 0xFF));
    if (pad < 1) out.push_back(static_cast<char>(w & 0xFF));
  }
  return out;
}

std::string sha256(std::string_view bytes) {
  unsigned char d[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), d);
  // The length is given explicitly because a digest may contain zero bytes.
  return std::string(reinterpret_cast<char*>(d), sizeof d);
}

std::string sha1(std::string_view bytes) {
  unsigned char d[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), d);
  return std::string(reinterpret_cast<char*>(d), sizeof d);
}

}  // namespace core
