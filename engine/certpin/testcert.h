/*
 * Makes keys and X.509 certificates in memory with OpenSSL and writes them out as PEM. MakeChain
 * drives the rest: it creates the keys, has each certificate signed by the key one step above it,
 * then writes the files. Raw pointers taken from a Chain last only as long as that Chain, and the
 * files only as long as the folder they are in. A key, an extension or a file that can't be made
 * ends in a std::runtime_error.
 */
#pragma once
// Self-made certificates for tests: a root authority, an intermediate one and a server
// certificate for 127.0.0.1 and localhost, written as PEM files into a folder of the test's.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace certpin::testing {

// A fresh folder for the certificate files, removed with what it holds.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "certs-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer, and path_ can be set only afterwards.
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("no temporary folder");
    path_ = tmpl;
  }
  // A copy would remove the same folder a second time, perhaps while the other object still uses
  // it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    // With an error code, a folder that can't be removed doesn't throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

inline Key NewKey() {
  EVP_PKEY* k = EVP_EC_gen("P-256");
  if (k == nullptr) throw std::runtime_error("no key");
  return Key(k);
}

// The context names subject and issuer because values such as "hash" and "keyid:always" are worked
// out from them. The certificate's public key must therefore be set before this is called.
inline void AddExt(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext == nullptr) throw std::runtime_error("bad extension");
  // X509_add_ext stores a copy, at the end because of -1, so the extension made here still has to
  // be freed.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate for `key` named `cn`, signed by `issuerKey` (itself when issuer is null).
inline Cert NewCert(const std::string& cn, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, bool ca,
                    const char* san = nullptr) {
  static long serial = 1;
  X509* c = X509_new();
  // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(c, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(c), serial++);
  // Starting an hour in the past keeps a slightly slow clock from finding the certificate not yet
  // valid.
  X509_gmtime_adj(X509_getm_notBefore(c), -3600);
  X509_gmtime_adj(X509_getm_notAfter(c), 3600L * 24 * 30);
  X509_set_pubkey(c, key);
  // This points into the certificate itself, so the entry added below changes its subject directly
  // and the name must not be freed.
  X509_NAME* name = X509_get_subject_name(c);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1,
                             0);
  X509_set_issuer_name(c, issuer != nullptr ? X509_get_subject_name(issuer) : name);
  X509* iss = issuer != nullptr ? issuer : c;
  AddExt(c, iss, NID_basic_constraints, ca ? "critical,CA:TRUE" : "critical,CA:FALSE");
  AddExt(c, iss, NID_key_usage, ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
  AddExt(c, iss, NID_subject_key_identifier, "hash");
  // The key identifier is read from the issuer's own extension, which NewCert gave it when the
  // issuer was made.
  if (issuer != nullptr) AddExt(c, iss, NID_authority_key_identifier, "keyid:always");
  if (san != nullptr) {
    AddExt(c, iss, NID_subject_alt_name, san);
    AddExt(c, iss, NID_ext_key_usage, "serverAuth");
  }
  // The signature covers all fields and extensions, so signing has to stay the last step.
  X509_sign(c, issuerKey != nullptr ? issuerKey : key, EVP_sha256());
  return Cert(c);
}

inline void WritePEM(const std::string& path, X509* const* certs, int n) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) throw std::runtime_error("cannot write " + path);
  for (int i = 0; i < n; ++i) PEM_write_X509(f, certs[i]);
  std::fclose(f);
}

inline void WriteKey(const std::string& path, EVP_PKEY* key) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) throw std::runtime_error("cannot write " + path);
  PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
}

// root → intermediate → server, with the files root.pem (the trusted root), chain.pem (server
// certificate then intermediate, as the server presents them) and key.pem in `dir`.
struct Chain {
  Key rootKey, midKey, leafKey;
  Cert root, mid, leaf;
  std::string rootFile, chainFile, keyFile;
};

// `dir` must already exist, as opening a file for writing doesn't create folders. Certificates are
// made from the root down, because each needs its issuer's name and key.
inline Chain MakeChain(const std::string& dir) {
  Chain c;
  c.rootKey = NewKey();
  c.midKey = NewKey();
  c.leafKey = NewKey();
  c.root = NewCert("Test Root", c.rootKey.get(), nullptr, nullptr, true);
  c.mid = NewCert("Test Intermediate", c.midKey.get(), c.root.get(), c.rootKey.get(), true);
  c.leaf = NewCert("localhost", c.leafKey.get(), c.mid.get(), c.midKey.get(), false,
                   "DNS:localhost,IP:127.0.0.1");
  c.rootFile = dir + "/root.pem";
  c.chainFile = dir + "/chain.pem";
  c.keyFile = dir + "/key.pem";
  X509* root[] = {c.root.get()};
  WritePEM(c.rootFile, root, 1);
  X509* chain[] = {c.leaf.get(), c.mid.get()};
  WritePEM(c.chainFile, chain, 2);
  WriteKey(c.keyFile, c.leafKey.get());
  return c;
}

}  // namespace certpin::testing
