// The class server's TLS: the school's certificate (TLS_CERT, PEM, with its chain) and its
// private key (TLS_KEY, PEM, without a passphrase), read into one OpenSSL server context, or
// refused at start with what is wrong in the teacher's language.
#pragma once

#include <openssl/ssl.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

namespace zumplek {

// The certificate or key cannot be used; what() names the setting, the file and the fault.
class TlsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TlsContextFree {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
using TlsContext = std::unique_ptr<SSL_CTX, TlsContextFree>;

// A server context of TLS 1.2 or later with the certificate and its key. Throws TlsError when
// a file cannot be read, is not a certificate or a key (an encrypted key is one that cannot be
// read: nothing asks for a passphrase), when the key is not the certificate's, or when the
// certificate is not valid now.
TlsContext tls_context(const std::filesystem::path& cert, const std::filesystem::path& key);

}  // namespace zumplek
