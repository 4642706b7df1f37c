#pragma once
// Opening a PDF with qpdf, as a reader without a password: a document
// encrypted only to restrict what may be done with it (an empty user
// password) opens; one that needs a password does not. qpdf repairs what it
// can of a damaged file; what it had to repair is kept as warnings.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>

namespace glimmer {

class PdfOpenError : public std::runtime_error {
public:
    enum class Kind {
        Unreadable,  // the file could not be opened or read
        NotPdf,      // no PDF header
        Damaged,     // beyond what qpdf repairs
        Encrypted,   // a password is needed
        // Encrypted by a security handler (or a version of the standard
        // one) that qpdf does not read: no password opens it here.
        UnsupportedEncryption,
        // Encrypted for chosen recipients by the public-key handler (PKCS#7
        // envelopes): only a recipient's private key opens it, no password.
        CertificateEncrypted,
    };
    PdfOpenError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// Opens the PDF; warnings are collected, never printed (QPDF::getWarnings).
// Throws PdfOpenError.
std::unique_ptr<QPDF> OpenPdf(const std::string& path);

// The messages of the warnings qpdf gathered since the last call, at most
// max of them; count is set to how many there were.
std::vector<std::string> TakePdfWarnings(QPDF& pdf, std::size_t max, std::size_t* count = nullptr);

}  // namespace glimmer
