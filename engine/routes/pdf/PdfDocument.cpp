/*
 * Opens a PDF in two steps: a look for the header at the start of the file, then qpdf parsing it
 * through a PdfFileInput. A failure to open, read or parse leaves as a PdfOpenError, whose kind
 * decides how the harvest reports it. When qpdf fails for neither password nor system, the trailer
 * it has read helps tell unreadable encryption from damage. Warnings gather silently in the QPDF
 * object until TakePdfWarnings drains them.
 */
#include "PdfDocument.h"

#include <cctype>
#include <cstring>
#include <optional>
#include <system_error>
#include <fcntl.h>
#include <unistd.h>

#include <qpdf/QPDFExc.hh>

#include "PdfFileInput.h"

namespace glimmer {

namespace {

// Readers accept the header anywhere in the first kilobyte.
constexpr std::size_t kHeaderWindow = 1024;

// Runs before qpdf so that a file of another kind is told as NotPdf and not as Damaged. A
// directory opens read-only but fails at the read, so it ends as Unreadable.
void CheckHeader(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw PdfOpenError(PdfOpenError::Kind::Unreadable, std::string("cannot open the document (") +
                                                                      std::strerror(errno) + ")");
    char head[kHeaderWindow];
    const ssize_t got = ::read(fd, head, sizeof head);
    // Saved at once, since close may overwrite errno before the message is built.
    const int readError = errno;
    ::close(fd);
    if (got < 0)
        throw PdfOpenError(PdfOpenError::Kind::Unreadable,
                           std::string("cannot read the document (") + std::strerror(readError) + ")");
    // The view takes its length from got because head has no terminating zero. The five characters
    // must lie whole in the window: a header starting at offset 1019 is found, one at 1020 is not.
    // An empty file gives an empty view and so NotPdf.
    const std::string_view text(head, static_cast<std::size_t>(got));
    if (text.find("%PDF-") == std::string_view::npos)
        throw PdfOpenError(PdfOpenError::Kind::NotPdf, "not a PDF document (no PDF header)");
}

// The public-key handler (Adobe.PubSec and its kin) names PKCS#7 sub-filters
// and keeps its recipients' envelopes at the top or in its crypt filters.
bool ForRecipients(QPDFObjectHandle encrypt) {
    QPDFObjectHandle subFilter = encrypt.getKey("/SubFilter");
    // rfind with position 0 tests only for the prefix, so any name that goes on after the last dot
    // matches.
    if (subFilter.isName() && subFilter.getName().rfind("/adbe.pkcs7.", 0) == 0) return true;
    if (encrypt.hasKey("/Recipients")) return true;
    // A missing /CF comes back as a null object, which the dictionary test turns away.
    QPDFObjectHandle filters = encrypt.getKey("/CF");
    if (!filters.isDictionary()) return false;
    for (auto& [name, filter] : filters.ditems())
        if (filter.isDictionary() && filter.hasKey("/Recipients")) return true;
    return false;
}

// When opening failed on a document whose trailer names an encryption
// dictionary: why its encryption is not read, and what the note says. qpdf
// has read the trailer before it judges the encryption.
std::optional<PdfOpenError> EncryptionNotRead(QPDF& pdf, const std::string& detail) {
    try {
        QPDFObjectHandle encrypt = pdf.getTrailer().getKey("/Encrypt");
        if (!encrypt.isDictionary()) return std::nullopt;
        QPDFObjectHandle filter = encrypt.getKey("/Filter");
        // A handler other than the standard one settles the matter whatever qpdf complained of;
        // the message is weighed only for the standard handler or an unnamed one.
        if (filter.isName() && filter.getName() != "/Standard") {
            if (ForRecipients(encrypt))
                return PdfOpenError(PdfOpenError::Kind::CertificateEncrypted,
                                    "the PDF is encrypted for the holders of certain certificates (security handler " +
                                        filter.getName() +
                                        "): only a recipient's private key opens it, no password does, and "
                                        "Glimmerdoc cannot read it");
            return PdfOpenError(PdfOpenError::Kind::UnsupportedEncryption,
                                "the PDF is encrypted with the security handler " + filter.getName() +
                                    ", which Glimmerdoc cannot read");
        }
        // Other damage of an encrypted document is damage.
        std::string lower = detail;
        // tolower is undefined for negative values, which bytes above 127 are where char is
        // signed.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower.find("encrypt") == std::string::npos) return std::nullopt;
        return PdfOpenError(PdfOpenError::Kind::UnsupportedEncryption,
                            "the PDF is encrypted in a way Glimmerdoc cannot read (" + detail + ")");
    } catch (const std::exception&) {
        // Looking into a broken trailer may itself throw; an empty result lets OpenPdf report the
        // first failure as Damaged.
        return std::nullopt;
    }
}

}  // namespace

std::unique_ptr<QPDF> OpenPdf(const std::string& path) {
    CheckHeader(path);
    auto pdf = std::make_unique<QPDF>();
    // Set before parsing, as warnings may already arise there.
    pdf->setSuppressWarnings(true);
    std::shared_ptr<PdfFileInput> input;
    try {
        // The file is opened a second time here, so this can fail although CheckHeader succeeded.
        input = std::make_shared<PdfFileInput>(path);
    } catch (const std::system_error& e) {
        throw PdfOpenError(PdfOpenError::Kind::Unreadable,
                           std::string("cannot open the document (") + std::strerror(e.code().value()) + ")");
    }
    try {
        pdf->processInputSource(input, "");
    } catch (const QPDFExc& e) {
        switch (e.getErrorCode()) {
            case qpdf_e_password:
                throw PdfOpenError(PdfOpenError::Kind::Encrypted, "the PDF is encrypted and needs a password");
            // PdfFileInput throws this code when pread or fstat fails, which keeps a failing disk
            // apart from a damaged document.
            case qpdf_e_system:
                throw PdfOpenError(PdfOpenError::Kind::Unreadable,
                                   "cannot read the document (" + e.getMessageDetail() + ")");
            default:
                // What is thrown inside this handler is not caught by the std::exception handler
                // below, so the kind chosen here reaches the caller unchanged.
                if (std::optional<PdfOpenError> why = EncryptionNotRead(*pdf, e.getMessageDetail())) throw *why;
                throw PdfOpenError(PdfOpenError::Kind::Damaged, "not a readable PDF (" + e.getMessageDetail() + ")");
        }
    } catch (const std::exception& e) {
        throw PdfOpenError(PdfOpenError::Kind::Damaged, std::string("not a readable PDF (") + e.what() + ")");
    }
    return pdf;
}

std::vector<std::string> TakePdfWarnings(QPDF& pdf, std::size_t max, std::size_t* count) {
    // getWarnings hands over the list and clears it, so even a call with max 0 empties it. With
    // five warnings and max 2, two messages return and count is 5.
    std::vector<QPDFExc> warnings = pdf.getWarnings();
    if (count) *count = warnings.size();
    std::vector<std::string> messages;
    for (const QPDFExc& warning : warnings) {
        if (messages.size() >= max) break;
        messages.push_back(warning.getMessageDetail());
    }
    return messages;
}

}  // namespace glimmer
