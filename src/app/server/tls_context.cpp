/*
 * Builds the server's OpenSSL context step by step, so that a bad file is refused with a TlsError
 * naming its setting. Both files are first tried for reading, then the certificate chain and the
 * key are loaded, then the two are matched and the certificate's dates compared with the clock.
 * The TlsContext owns the context from the start, so a throw at a later step frees it.
 */
#include "app/server/tls_context.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "text/translation.hpp"

namespace zumplek {
namespace {

// "TLS_CERT /etc/ssl/iskola.pem: what"
[[noreturn]] void refuse(const char* setting, const std::filesystem::path& file,
                         const std::string& what) {
    // OpenSSL keeps its errors in a queue for the thread; what a failed step left there would
    // otherwise be met by later calls.
    ERR_clear_error();
    throw TlsError(std::string(setting) + " " + file.string() + ": " + what);
}

// Refuses a file that cannot be opened for reading, with the system's reason.
void check_readable(const char* setting, const std::filesystem::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr) refuse(setting, file, std::strerror(errno));
    std::fclose(f);
    std::error_code error;
    // On Linux fopen() opens a folder for reading without complaint, so a folder needs this test
    // of its own.
    if (std::filesystem::is_directory(file, error)) refuse(setting, file, std::strerror(EISDIR));
}

// An encrypted key is refused instead of a passphrase being asked for on the terminal.
int no_passphrase(char*, int, int, void*) {
    return -1;
}

}  // namespace

TlsContext tls_context(const std::filesystem::path& cert, const std::filesystem::path& key) {
    check_readable("TLS_CERT", cert);
    check_readable("TLS_KEY", key);
    TlsContext context(SSL_CTX_new(TLS_server_method()));
    if (!context) throw TlsError(tr("the TLS library could not start"));
    SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
    SSL_CTX_set_default_passwd_cb(context.get(), no_passphrase);
    if (SSL_CTX_use_certificate_chain_file(context.get(), cert.c_str()) != 1) {
        refuse("TLS_CERT", cert, tr("this is not a certificate in PEM form"));
    }
    EVP_PKEY* private_key = nullptr;
    if (BIO* file = BIO_new_file(key.c_str(), "r")) {
        private_key = PEM_read_bio_PrivateKey(file, nullptr, no_passphrase, nullptr);
        BIO_free(file);
    }
    if (private_key == nullptr) {
        refuse("TLS_KEY", key,
               tr("this is not a private key in PEM form, or it is encrypted (the server takes "
                  "a key without a passphrase)"));
    }
    const int taken = SSL_CTX_use_PrivateKey(context.get(), private_key);
    // The context holds its own reference to the key by now, so this one is released whether or
    // not the key was taken.
    EVP_PKEY_free(private_key);
    if (taken != 1 || SSL_CTX_check_private_key(context.get()) != 1) {
        refuse("TLS_KEY", key,
               tr_fill("this key does not belong to the certificate {file}",
                       {{"file", cert.string()}}));
    }
    const X509* certificate = SSL_CTX_get0_certificate(context.get());
    // X509_cmp_current_time() gives 0 for a time it cannot read, so both date tests count 0 as a
    // refusal.
    if (X509_cmp_current_time(X509_get0_notAfter(certificate)) <= 0) {
        refuse("TLS_CERT", cert, tr("the certificate has expired"));
    }
    if (X509_cmp_current_time(X509_get0_notBefore(certificate)) >= 0) {
        refuse("TLS_CERT", cert, tr("the certificate is not valid yet"));
    }
    return context;
}

}  // namespace zumplek
