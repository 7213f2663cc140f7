/*
 * Gives tests releases that pass or fail the real checks. A signer makes a fresh Ed25519 key pair
 * and has its public half used as the release key; its release() then hashes and signs whatever
 * bytes it is given, often the output of tarball(). The key in use is shared by the whole process,
 * so a signer has to outlive the checks of what it signed. Bytes changed after release() no longer
 * match the digest, which is how a test makes a damaged download.
 */
#pragma once
// Releases for tests: a signer with a key of its own (made the checked key while it lives), and
// gzip tarballs built from a list of entries.
#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/ids.h"
#include "updates/updates.h"

namespace updates::testing {

// A file that can't be opened gives an empty string and no error.
inline std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
// The stream is a temporary, so the file is closed when the statement ends and the next line can
// read it back. The folder must already exist.
inline void writeAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class signer {
 public:
  signer() {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_keygen(ctx, &key_);
    EVP_PKEY_CTX_free(ctx);
    unsigned char pub[32];
    size_t len = sizeof pub;
    EVP_PKEY_get_raw_public_key(key_, pub, &len);
    publicHex = core::hex(pub, len);
    useReleaseKey(publicHex);
  }
  ~signer() {
    useReleaseKey(releaseKeyText());
    EVP_PKEY_free(key_);
  }
  // A copy would free the same key twice and take the release key away while the first signer
  // still needs it.
  signer(const signer&) = delete;
  signer& operator=(const signer&) = delete;

  std::string sign(const std::string& message) const {
    unsigned char sig[64];
    size_t len = sizeof sig;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // No digest is named because Ed25519 hashes the message itself; it must be signed in one call,
    // not in pieces.
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_);
    EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    EVP_MD_CTX_free(ctx);
    return core::hex(sig, len);
  }
  // A signed release of these bytes for the platform.
  Release release(const std::string& version, const std::string& bytes, std::vector<std::string> notes = {},
                  std::string_view platform = kPlatform) const {
    Release r;
    r.version = version;
    r.size = static_cast<int64_t>(bytes.size());
    r.sha256 = core::hex(core::sha256(bytes));
    // The version is part of the signed text, so a signature made for 0.6.1 doesn't fit 0.6.0 even
    // over the same bytes.
    r.signature = sign(std::string(releaseMarker()) + std::string(platform) + "|" + version + "|" + r.sha256);
    r.notes = std::move(notes);
    return r;
  }

  std::string publicHex;

 private:
  EVP_PKEY* key_ = nullptr;
};

// One entry of a test tarball.
struct entry {
  std::string name;
  enum kind { file, folder, link, hardlink, fifo } type = file;
  std::string content;  // a file's bytes, or a link's target
  int mode = 0644;
};

// A gzip tarball of the entries, as bytes.
inline std::string tarball(const std::vector<entry>& entries) {
  std::string out;
  archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  archive_write_open(
      a, &out, nullptr,
      [](archive*, void* self, const void* buf, size_t n) -> la_ssize_t {
        static_cast<std::string*>(self)->append(static_cast<const char*>(buf), n);
        return static_cast<la_ssize_t>(n);
      },
      nullptr);
  for (const entry& x : entries) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, x.name.c_str());
    archive_entry_set_perm(e, static_cast<mode_t>(x.mode));
    switch (x.type) {
      case entry::file:
        archive_entry_set_filetype(e, AE_IFREG);
        // The size must stand in the header before any data is written, as libarchive drops bytes
        // beyond it.
        archive_entry_set_size(e, static_cast<la_int64_t>(x.content.size()));
        break;
      case entry::folder:
        archive_entry_set_filetype(e, AE_IFDIR);
        break;
      case entry::link:
        archive_entry_set_filetype(e, AE_IFLNK);
        archive_entry_set_symlink(e, x.content.c_str());
        break;
      case entry::hardlink:
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_hardlink(e, x.content.c_str());
        break;
      case entry::fifo:
        archive_entry_set_filetype(e, AE_IFIFO);
        break;
    }
    archive_write_header(a, e);
    if (x.type == entry::file && !x.content.empty()) archive_write_data(a, x.content.data(), x.content.size());
    archive_entry_free(e);
  }
  // Closing pushes the last compressed bytes and the gzip trailer through the callback, so the
  // string is whole only after this.
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

}  // namespace updates::testing
