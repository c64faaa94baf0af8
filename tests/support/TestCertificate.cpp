/*
 * Builds a throwaway self-signed TLS certificate in memory and writes it to a temporary PEM file.
 * It also points SSL_CERT_FILE at such a file for a scope. cTestCertificate owns the key, the
 * certificate and the file, and releases all three in its destructor. cTrustedCertificate saves
 * the variable's state and restores it when it goes.
 */
#include "TestCertificate.h"

#include <cstdio>
#include <cstdlib>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <stdexcept>
#include <unistd.h>

namespace {

// Adds one X509v3 extension written in OpenSSL config syntax, with the certificate as both its own
// issuer and subject. X509_add_ext stores its own copy, so the one built here is freed.
void AddExtension(X509* cert, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) throw std::runtime_error("cannot build a certificate extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

}  // namespace

cTestCertificate::cTestCertificate()
{
    PrivateKey = EVP_EC_gen("P-256");
    Cert = X509_new();
    if (!PrivateKey || !Cert) throw std::runtime_error("cannot make a test key");
    // Version value 2 means X.509 v3, which is needed to carry extensions.
    X509_set_version(Cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(Cert), 1);
    // Valid from an hour ago to a day ahead, so a small clock difference between client and server
    // does not make it not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(Cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(Cert), 24 * 3600);
    X509_set_pubkey(Cert, PrivateKey);
    X509_NAME* name = X509_get_subject_name(Cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    // Issuer equals subject, so the certificate is self-signed. CA:TRUE lets it act as its own
    // trust anchor when it is the only certificate in the store.
    X509_set_issuer_name(Cert, name);
    AddExtension(Cert, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(Cert, NID_subject_alt_name, "DNS:localhost");
    if (!X509_sign(Cert, PrivateKey, EVP_sha256())) throw std::runtime_error("cannot sign");

    // mkstemp replaces XXXXXX with a unique suffix and creates the file. Pem is set only after the
    // file is written and closed.
    char path[] = "/tmp/tidora-test-cert-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) throw std::runtime_error("cannot create the certificate file");
    FILE* f = fdopen(fd, "w");
    PEM_write_X509(f, Cert);
    fclose(f);
    Pem = path;
}

cTestCertificate::~cTestCertificate()
{
    if (!Pem.empty()) std::remove(Pem.c_str());
    X509_free(Cert);
    EVP_PKEY_free(PrivateKey);
}

cTrustedCertificate::cTrustedCertificate(const std::string& pemFile)
{
    // HadPrevious tells an unset variable from a set one, so the destructor can restore either
    // state exactly.
    if (const char* previous = std::getenv("SSL_CERT_FILE")) {
        Previous = previous;
        HadPrevious = true;
    }
    setenv("SSL_CERT_FILE", pemFile.c_str(), 1);
}

cTrustedCertificate::~cTrustedCertificate()
{
    if (HadPrevious)
        setenv("SSL_CERT_FILE", Previous.c_str(), 1);
    else
        unsetenv("SSL_CERT_FILE");
}
