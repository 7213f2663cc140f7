#pragma once
// The file key of a data folder and the sealing of small secrets.
//
// A data folder's files are enciphered with a random 256-bit key kept in the keychain under
// "file-" and the folder's fingerprint; sealed texts are the standard base64 (padded, one line)
// of a 12-byte nonce followed by the AES-GCM ciphertext and its 16-byte tag. A sign-in token is
// kept in the keychain itself, and the caller stores "keychain:" and the item's account instead.
//
// Nothing here reports an error message: each operation answers a value or nothing, and the
// callers decide what a refusal means.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace secrets {

// The first 12 bytes of the text's SHA-256 digest as 24 lower-case hexadecimal characters.
std::string fingerprint(std::string_view text);
// "sign-in-" and the first 8 bytes of the text's SHA-256 digest in lower-case hexadecimal.
std::string keychainAccount(std::string_view text);

// The file key of a data folder: from the in-process cache, else from the keychain, else (when
// `mayMake` and the keychain said the item is missing or unusable) a new one stored there.
// Serialised by a lock of its own, so two tasks never make two keys for one folder.
std::optional<std::string> fileKey(const std::string& folder, bool mayMake);

// AES in GCM mode with the standard 12-byte nonce and 16-byte tag.
class FileCipher {
 public:
  std::string seal(std::string_view nonce, std::string_view plain) const;
  std::optional<std::string> open(std::string_view nonce, std::string_view sealed) const;

 private:
  friend std::optional<FileCipher> fileCipher(std::string_view key);
  explicit FileCipher(std::string key) : key_(std::move(key)) {}
  std::string key_;
};
// Nothing when the key is not a valid AES key (16, 24 or 32 bytes).
std::optional<FileCipher> fileCipher(std::string_view key);

// Enciphers under the folder's file key, making the key when there is none.
std::optional<std::string> lockBytes(const std::string& folder, std::string_view plain);
// Deciphers under the folder's file key; never makes a key. Line breaks in the text are
// ignored; any other character outside standard base64 refuses the text.
std::optional<std::string> unlockBytes(const std::string& folder, std::string_view stored);

// Keeps a token in the keychain under keychainAccount(keyText); answers the sealed form.
std::optional<std::string> sealSecret(std::string_view keyText, const std::string& token);
// The token for a sealed form made by sealSecret with the same key text. A form that names
// another account is refused without asking the keychain.
std::optional<std::string> openSecret(std::string_view keyText, std::string_view sealed);
// Deletes the token item of the key text; the outcome is not looked at.
void forgetSecret(std::string_view keyText);

bool keychainWrite(const std::string& account, const std::string& value);
// The value and 0, or empty text and the failing status.
std::pair<std::string, int> keychainLook(const std::string& account);

}  // namespace secrets
