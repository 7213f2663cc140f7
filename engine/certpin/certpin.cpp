/*
 * Adds a public-key check for one host on top of OpenSSL's certificate verification.
 * TransportWithPins puts the check into a transport's hook, after any hook already there. An
 * Attachment then installs verifyChain on a TLS context, which verifies the chain first and calls
 * the hook only when that succeeds. A refusal goes back two ways: to OpenSSL as a verification
 * error, and to the client through the attachment's refusal_.
 */
#include "certpin/certpin.h"

#include <arpa/inet.h>
#include <strings.h>

#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include "core/ids.h"

namespace certpin {

const core::Error pinError{std::string("this isn't a connection to the real ") + TV_ONLINE_DOMAIN +
                           ": its certificate doesn't lead back to the certificate authority we trust"};

namespace {

std::set<std::string> split_pins(std::string_view text) {
  std::set<std::string> out;
  while (!text.empty()) {
    // For "a,,b" the pieces are "a", an empty one that is skipped, and "b", which has no comma
    // after it and ends the loop. Spaces are not trimmed.
    auto comma = text.find(',');
    std::string_view one = text.substr(0, comma);
    if (!one.empty()) out.emplace(one);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

// DNS names do not depend on letter case, so neither may the decision whether a name is pinned:
// "API.example.com" is the same host as "api.example.com".
bool same_host(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool is_ip_address(const std::string& host) {
  unsigned char buf[16];
  std::string bare = host;
  if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']') bare = bare.substr(1, bare.size() - 2);
  return inet_pton(AF_INET, bare.c_str(), buf) == 1 || inet_pton(AF_INET6, bare.c_str(), buf) == 1;
}

}  // namespace

const std::set<std::string>& Pins() {
  static const std::set<std::string> pins = split_pins(TV_CERT_PINS);
  return pins;
}

std::string spkiHash(X509* cert) {
  X509_PUBKEY* key = X509_get_X509_PUBKEY(cert);
  if (key == nullptr) return {};
  unsigned char* der = nullptr;
  // With der null OpenSSL allocates the buffer, so it is freed here once copied; key still belongs
  // to the certificate and is not freed.
  int n = i2d_X509_PUBKEY(key, &der);
  if (n <= 0) return {};
  std::string bytes(reinterpret_cast<char*>(der), static_cast<size_t>(n));
  OPENSSL_free(der);
  return core::base64_encode(core::sha256(bytes));
}

HTTPTransport cloneOrNew(const HTTPTransport* base) { return base != nullptr ? *base : HTTPTransport{}; }

HTTPTransport TransportWithPins(std::string host, const HTTPTransport* base, std::set<std::string> pins) {
  HTTPTransport t = cloneOrNew(base);
  auto shared = std::make_shared<const std::set<std::string>>(std::move(pins));
  // The capture takes the old hook before the assignment replaces it. The pin set is shared, so
  // copies of the transport don't copy it.
  t.verifyConnection = [earlier = t.verifyConnection, host = std::move(host),
                        pins = std::move(shared)](const Connection& c) -> core::Status {
    if (earlier) {
      if (auto s = earlier(c); !s) return s;
    }
    if (!same_host(c.serverName, host)) return {};
    if (c.verified != nullptr) {
      for (int i = 0; i < sk_X509_num(c.verified); ++i) {
        // One match anywhere in the chain is enough, so a pin may belong to an issuing authority
        // as well as to the server's own certificate.
        if (pins->contains(spkiHash(sk_X509_value(c.verified, i)))) return {};
      }
    }
    return core::fail(pinError);
  };
  return t;
}

HTTPTransport Transport(std::string host, const HTTPTransport* base) {
  return TransportWithPins(std::move(host), base, Pins());
}

// Only a reference to the transport is kept, so the transport must outlive the attachment.
Attachment::Attachment(const HTTPTransport& transport, std::string serverName)
    : transport_(transport), serverName_(std::move(serverName)) {}

void Attachment::prepare(SSL_CTX* ctx) {
  refusal_.reset();
  // Let the chain verification check the host name too, so that the pin check only ever sees a
  // chain that is valid for the name asked for.
  X509_VERIFY_PARAM* param = SSL_CTX_get0_param(ctx);
  if (is_ip_address(serverName_)) {
    std::string bare = serverName_;
    if (bare.front() == '[') bare = bare.substr(1, bare.size() - 2);
    X509_VERIFY_PARAM_set1_ip_asc(param, bare.c_str());
  } else {
    X509_VERIFY_PARAM_set1_host(param, serverName_.c_str(), serverName_.size());
  }
  // This callback takes the place of OpenSSL's built-in verification, which is why verifyChain
  // calls X509_verify_cert itself.
  SSL_CTX_set_cert_verify_callback(ctx, &Attachment::verifyChain, this);
}

int Attachment::verifyChain(X509_STORE_CTX* store, void* self) {
  auto* a = static_cast<Attachment*>(self);
  int ok = X509_verify_cert(store);
  if (ok <= 0) return ok;  // ordinary verification failed: reported as usual
  if (!a->transport_.verifyConnection) return ok;
  // Starts as a failure so that a hook that throws refuses the connection; the exception must not
  // pass into OpenSSL's C code.
  core::Status s = core::fail("the connection check failed");
  try {
    s = a->transport_.verifyConnection(Connection{a->serverName_, X509_STORE_CTX_get0_chain(store)});
  } catch (...) {
  }
  if (s) return ok;
  a->refusal_ = s.error();
  X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
  return 0;
}

}  // namespace certpin
