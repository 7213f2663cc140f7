#pragma once
// Public-key pinning for the connections to our own online service. Ordinary certificate
// verification stays in force; on top of it, a connection to the pinned host is accepted only when
// its verified chain holds one of a small set of public keys. Other hosts reached through the same
// transport (after a redirect, say) are accepted on ordinary verification alone.
//
// A transport here is the set of TLS settings that an HTTP client prepares its connections with;
// an `Attachment` applies them to the TLS context of one connection.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "core/error.h"

namespace certpin {

// What the check sees of one TLS connection, after ordinary verification succeeded.
struct Connection {
  std::string serverName;          // the host name the client asked for
  STACK_OF(X509)* verified = nullptr;  // the verified chain, leaf first
};

// A connection check: an error refuses the connection.
using VerifyHook = std::function<core::Status(const Connection&)>;

struct HTTPTransport {
  // Trusted roots in place of the system's (for test servers); empty: the system's roots.
  std::string caFile;
  // Runs once per TLS connection after ordinary verification of the chain and the host name.
  VerifyHook verifyConnection;
};

// The refusal of a connection to the pinned host whose chain holds no pinned key.
extern const core::Error pinError;

// The built-in pin set (base64 of the SHA-256 of a subject public key info).
const std::set<std::string>& Pins();

// A copy of the base, or a new default transport when there is none.
HTTPTransport cloneOrNew(const HTTPTransport* base);

// A new transport that pins `host` to the built-in pins; the base is never changed. An earlier
// verification hook of the base runs first and wins when it refuses.
HTTPTransport Transport(std::string host, const HTTPTransport* base);
// The same with a pin set of the caller's (tests and test servers).
HTTPTransport TransportWithPins(std::string host, const HTTPTransport* base, std::set<std::string> pins);

// The pin of a certificate: standard base64 (with padding) of SHA-256 over its subject public
// key info as the certificate carries it.
std::string spkiHash(X509* cert);

// Applies `transport` to the connections of one transfer to `serverName`. The client turns on
// ordinary peer verification, trusts `transport().caFile` when it is set, and hands each
// connection's TLS context to `prepare` before the handshake. The attachment must outlive the
// transfer; it also keeps the reason a connection was refused.
class Attachment {
 public:
  Attachment(const HTTPTransport& transport, std::string serverName);
  Attachment(const Attachment&) = delete;
  Attachment& operator=(const Attachment&) = delete;

  const HTTPTransport& transport() const { return transport_; }
  // Makes the context check the host name with the chain and run the connection check after it.
  void prepare(SSL_CTX* ctx);
  // Why the last connection was refused by the check, when it was.
  const core::Error* refusal() const { return refusal_ ? &*refusal_ : nullptr; }

 private:
  static int verifyChain(X509_STORE_CTX* store, void* self);

  const HTTPTransport& transport_;
  std::string serverName_;
  std::optional<core::Error> refusal_;
};

}  // namespace certpin
