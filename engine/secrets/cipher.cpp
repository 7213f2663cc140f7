/*
 * Protects a data folder's contents with AES-GCM under a key of its own, and keeps sign-in tokens
 * as keychain items. Sealing and opening both fetch the folder's key first, from a process-wide
 * cache or the keychain, and then build a cipher from it. Only the sealing path may create a key.
 * Tokens skip the cipher: what the caller holds is just a reference that must match the account
 * derived from its key text.
 */
#include "secrets/cipher.h"

#include <openssl/evp.h>

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "core/ids.h"
#include "secrets/keychain.h"

namespace secrets {
namespace {

constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
constexpr std::string_view kSealedPrefix = "keychain:";

// Guards keyCache. fileKey holds it during the keychain calls too, so a slow keychain also delays
// callers asking for other folders.
std::mutex keyMu;
// Entries are never dropped, so a key changed in the keychain is not noticed until the process
// restarts.
std::map<std::string, std::string>& keyCache() {
  static std::map<std::string, std::string> cache;
  return cache;
}

// A null answer doubles as the check for a bad key size in fileCipher, the only maker of a
// FileCipher, so seal and open can count on a real cipher here.
const EVP_CIPHER* gcmFor(size_t keySize) {
  switch (keySize) {
    case 16: return EVP_aes_128_gcm();
    case 24: return EVP_aes_192_gcm();
    case 32: return EVP_aes_256_gcm();
    default: return nullptr;
  }
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

std::string fingerprint(std::string_view text) { return core::hex(core::sha256(text).substr(0, 12)); }

std::string keychainAccount(std::string_view text) { return "sign-in-" + core::hex(core::sha256(text).substr(0, 8)); }

std::pair<std::string, int> keychainLook(const std::string& account) {
  std::string value;
  int status = tv_keychain_get(kService, account, value);
  if (status != kStatusOK) return {std::string(), status};
  return {value, kStatusOK};
}

bool keychainWrite(const std::string& account, const std::string& value) {
  return tv_keychain_set(kService, account, value) == kStatusOK;
}

std::optional<std::string> fileKey(const std::string& folder, bool mayMake) {
  std::lock_guard lock(keyMu);
  auto& cache = keyCache();
  // The folder is compared as text: "/a" and "/a/" have separate cache entries and separate
  // keychain accounts.
  if (auto it = cache.find(folder); it != cache.end()) return it->second;

  std::string account = "file-" + fingerprint(folder);
  auto [stored, status] = keychainLook(account);
  if (status == kStatusOK) {
    // A stored value that is not base64 of exactly 32 bytes is not returned; it falls through to
    // the making of a new key.
    if (auto key = core::base64_decode(stored); key && key->size() == kKeySize) {
      cache[folder] = *key;
      return *key;
    }
  }
  // Any status other than found or missing stops here even when mayMake is set. Such a status does
  // not tell whether a key exists, and replacing an existing one would make everything sealed
  // under it unreadable.
  if (!mayMake || (status != kStatusOK && status != kItemNotFound)) return std::nullopt;

  auto raw = core::random_bytes(kKeySize);
  std::string key(reinterpret_cast<const char*>(raw.data()), raw.size());
  // The key is cached only once it is stored. A key living in memory alone would seal data that
  // nobody could open after a restart.
  if (!keychainWrite(account, core::base64_encode(key))) return std::nullopt;
  cache[folder] = key;
  return key;
}

std::optional<FileCipher> fileCipher(std::string_view key) {
  if (gcmFor(key.size()) == nullptr) return std::nullopt;
  return FileCipher(std::string(key));
}

// The result is the ciphertext, as long as the plain text, followed by the tag: 5 bytes become 21.
// A nonce must not be used twice with the same key, and seal does not check this. Failures throw
// here, while open answers nothing.
std::string FileCipher::seal(std::string_view nonce, std::string_view plain) const {
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  std::string out(plain.size() + kTagSize, '\0');
  int len = 0;
  int total = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  // The cipher is set first without key or nonce, because the nonce length has to be known before
  // the nonce is handed over.
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), gcmFor(key_.size()), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key_), bytes(nonce)) != 1 ||
      EVP_EncryptUpdate(ctx.get(), o, &len, bytes(plain), static_cast<int>(plain.size())) != 1) {
    throw std::runtime_error("AES-GCM sealing failed");
  }
  total = len;
  // GCM adds no bytes at this step, but the tag can only be read after it.
  if (EVP_EncryptFinal_ex(ctx.get(), o + total, &len) != 1) throw std::runtime_error("AES-GCM sealing failed");
  total += len;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, o + total) != 1) {
    throw std::runtime_error("AES-GCM sealing failed");
  }
  out.resize(static_cast<size_t>(total) + kTagSize);
  return out;
}

std::optional<std::string> FileCipher::open(std::string_view nonce, std::string_view sealed) const {
  // Also keeps the subtraction below from wrapping around for short input.
  if (sealed.size() < kTagSize) return std::nullopt;
  std::string_view body = sealed.substr(0, sealed.size() - kTagSize);
  std::string tag(sealed.substr(sealed.size() - kTagSize));
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  std::string out(body.size() + 16, '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  int len = 0;
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), gcmFor(key_.size()), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) != 1 ||
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key_), bytes(nonce)) != 1 ||
      EVP_DecryptUpdate(ctx.get(), o, &len, bytes(body), static_cast<int>(body.size())) != 1) {
    return std::nullopt;
  }
  int total = len;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1) return std::nullopt;
  // This is where the tag is checked. The deciphered bytes are already in out by now, but they
  // must not be returned unless this step succeeds.
  if (EVP_DecryptFinal_ex(ctx.get(), o + total, &len) != 1) return std::nullopt;
  total += len;
  out.resize(static_cast<size_t>(total));
  return out;
}

std::optional<std::string> lockBytes(const std::string& folder, std::string_view plain) {
  auto key = fileKey(folder, true);
  if (!key) return std::nullopt;
  auto cipher = fileCipher(*key);
  if (!cipher) return std::nullopt;
  auto raw = core::random_bytes(kNonceSize);
  std::string nonce(reinterpret_cast<const char*>(raw.data()), raw.size());
  // The nonce travels in front of the sealed bytes: "hello" gives 12 + 5 + 16 = 33 bytes, which is
  // 44 base64 characters.
  return core::base64_encode(nonce + cipher->seal(nonce, plain));
}

std::optional<std::string> unlockBytes(const std::string& folder, std::string_view stored) {
  auto key = fileKey(folder, false);
  if (!key) return std::nullopt;
  auto cipher = fileCipher(*key);
  if (!cipher) return std::nullopt;
  std::string text;
  text.reserve(stored.size());
  for (char c : stored) {
    if (c != '\n' && c != '\r') text.push_back(c);
  }
  auto raw = core::base64_decode(text);
  // Without this check the substr at kNonceSize would throw for shorter data. Exactly 12 bytes
  // pass and are then refused by open, which finds no tag.
  if (!raw || raw->size() < kNonceSize) return std::nullopt;
  std::string_view all(*raw);
  return cipher->open(all.substr(0, kNonceSize), all.substr(kNonceSize));
}

// The answer depends on keyText alone, so sealing a new token for the same text gives the same
// sealed form again.
std::optional<std::string> sealSecret(std::string_view keyText, const std::string& token) {
  std::string account = keychainAccount(keyText);
  if (tv_keychain_set(kService, account, token) != kStatusOK) return std::nullopt;
  return std::string(kSealedPrefix) + account;
}

std::optional<std::string> openSecret(std::string_view keyText, std::string_view sealed) {
  std::string account = keychainAccount(keyText);
  if (sealed != std::string(kSealedPrefix) + account) return std::nullopt;
  std::string token;
  if (tv_keychain_get(kService, account, token) != kStatusOK) return std::nullopt;
  return token;
}

void forgetSecret(std::string_view keyText) { tv_keychain_delete(kService, keychainAccount(keyText)); }

}  // namespace secrets
