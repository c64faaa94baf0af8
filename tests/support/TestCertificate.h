#pragma once
// A self-signed certificate made at test time for a TLS fake server: an
// EC P-256 key, valid for the name "localhost" only. Its PEM file can be made
// the trusted store of the client (SSL_CERT_FILE) by cTrustedCertificate.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>

class cTestCertificate {
public:
    cTestCertificate();
    ~cTestCertificate();
    cTestCertificate(const cTestCertificate&) = delete;
    cTestCertificate& operator=(const cTestCertificate&) = delete;

    X509* Certificate() const { return Cert; }
    EVP_PKEY* Key() const { return PrivateKey; }
    const std::string& PemFile() const { return Pem; }

private:
    EVP_PKEY* PrivateKey = nullptr;
    X509* Cert = nullptr;
    std::string Pem;
};

// For its lifetime, the client trusts exactly this certificate (given as a
// PEM file).
class cTrustedCertificate {
public:
    explicit cTrustedCertificate(const std::string& pemFile);
    explicit cTrustedCertificate(const cTestCertificate& cert)
        : cTrustedCertificate(cert.PemFile()) {}
    ~cTrustedCertificate();
    cTrustedCertificate(const cTrustedCertificate&) = delete;
    cTrustedCertificate& operator=(const cTrustedCertificate&) = delete;

private:
    std::string Previous;
    bool HadPrevious = false;
};
