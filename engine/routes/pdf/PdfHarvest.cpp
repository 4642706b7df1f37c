// The PDF route's work, in the module modules/pdf.so (see RouteModule.h):
// qpdf (with gnutls), libtiff and libpng are loaded only when a PDF is read.
#include "JobContext.h"
#include "modules/ModuleEntryPoints.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include "PdfDocument.h"
#include "PdfImageUse.h"
#include "PdfPictureSaver.h"
#include "ExtractionBounds.h"

namespace glimmer {

namespace {

std::string PictureName(int page, int position) {
    char name[32];
    std::snprintf(name, sizeof name, "page%03d-%d", page, position);
    return name;
}

std::string Where(int page, int position) {
    return "page " + std::to_string(page) + ", picture " + std::to_string(position);
}

// Notes what qpdf had to repair or skip so far, as a damage of the document.
void NoteRepairs(JobContext& context, std::vector<QPDFExc> warnings) {
    if (warnings.empty()) return;
    std::string note = "the PDF is damaged and was read as far as it could be repaired (" +
                       warnings.front().getMessageDetail();
    if (warnings.size() > 1) note += "; " + std::to_string(warnings.size() - 1) + " more";
    context.DocumentTrouble(JobStatus::Damaged, note + ")");
}

std::uint64_t DocumentBytes(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<std::uint64_t>(size);
}

enum class Saved { Written, Lost, Cut };

// Writes one picture (or mask) under ownName + its suffix.
Saved Save(JobContext& context, QPDF& pdf, QPDFObjectHandle image, const PdfPicturePlan& plan,
           const std::string& ownName, const std::string& where, const std::vector<int>& pages) {
    if (plan.form == PdfPicturePlan::Form::None) {
        // A picture we do not write leaves the document read only in part;
        // unsupported is for kinds of document we do not read at all.
        context.LosePicture(plan.unsupported ? JobStatus::Partial : JobStatus::Damaged,
                            where + ": " + plan.whyNot + "; left out");
        return Saved::Lost;
    }
    const FileTarget target = context.ClaimTarget(ownName + plan.suffix);
    try {
        const std::uint64_t bytes = SavePdfPicture(pdf, image, plan, target, context.Bounds());
        PictureProvenance provenance;
        provenance.Pages = pages;
        context.RecordPicture(target, PictureSource{"", image.getObjectID(), std::nullopt}, bytes,
                              std::move(provenance));
        return Saved::Written;
    } catch (const ExtractionCut& e) {
        if (e.why() == ExtractionCut::Why::OutputLimit)
            context.ReachOutputLimit(where);
        else
            context.StopHere();
        return Saved::Cut;
    } catch (const PdfPictureUnreadable& e) {
        context.LosePicture(JobStatus::Damaged, where + ": " + e.what() + "; left out");
    } catch (const std::system_error& e) {
        context.LosePicture(JobStatus::Failed, std::string(e.what()) + "; " + where + " left out");
    } catch (const std::exception& e) {
        // qpdf's own complaints about a broken object.
        context.LosePicture(JobStatus::Damaged, where + ": " + e.what() + "; left out");
    }
    return Saved::Lost;
}

// Inline images have no object of their own: they are named by the first
// page that paints them and their place among that page's distinct inline
// images, "page003-inline-1", which no object picture ("page003-1") or mask
// ("page003-1-mask") can be.
std::string InlineName(int page, int position) {
    char name[40];
    std::snprintf(name, sizeof name, "page%03d-inline-%d", page, position);
    return name;
}

std::string InlineWhere(int page, int position) {
    return "page " + std::to_string(page) + ", inline picture " + std::to_string(position);
}

// Where the record of the picture Save just wrote is: among the pictures
// kept or among those the picture filter left out.
struct RecordPlace {
    bool leftOut = false;
    std::size_t index = 0;
};

std::optional<RecordPlace> NewRecord(const JobContext& context, std::size_t pictures, std::size_t leftOut) {
    if (context.job.Pictures.size() > pictures) return RecordPlace{false, context.job.Pictures.size() - 1};
    if (context.job.LeftOut.size() > leftOut) return RecordPlace{true, context.job.LeftOut.size() - 1};
    return std::nullopt;
}

WrittenPicture& RecordAt(JobContext& context, RecordPlace place) {
    return place.leftOut ? context.job.LeftOut[place.index].Picture : context.job.Pictures[place.index];
}

// The file that holds a picture's bytes: its own, or for one the filter
// left out as a duplicate the one kept; none for one left out otherwise.
std::string FileOf(JobContext& context, RecordPlace place) {
    if (!place.leftOut) return context.job.Pictures[place.index].Path;
    const LeftOutPicture& left = context.job.LeftOut[place.index];
    return left.Why == LeftOutReason::Duplicate ? left.DuplicateOf : std::string();
}

class Harvest {
public:
    Harvest(JobContext& context, QPDF& pdf) : context_(context), pdf_(pdf) {}

    // One image XObject of the document, and its mask. Cut: nothing more is written.
    Saved Object(const PdfImageUse& use, int page, int position) {
        if (!written_.insert(use.image.getObjGen()).second) return Saved::Written;
        const std::string name = PictureName(page, position);
        const std::string where = Where(page, position);
        PdfPicturePlan plan;
        try {
            plan = PlanPdfPicture(use.image);
        } catch (const std::exception& e) {
            context_.LosePicture(JobStatus::Damaged, where + ": " + e.what() + "; left out");
            return Saved::Lost;
        }
        std::optional<RecordPlace> record;
        const Saved saved = Written(use.image, [&] { return Save(context_, pdf_, use.image, plan, name, where, use.pages); },
                                    record);
        if (saved != Saved::Written || !plan.mask) return saved;
        // The mask is written once, with the first picture drawn with it;
        // every picture's record names the file of its mask.
        const QPDFObjGen mask = plan.mask->getObjGen();
        if (written_.insert(mask).second) {
            if (context_.StopHere()) return Saved::Cut;
            PdfPicturePlan maskPlan;
            try {
                maskPlan = PlanPdfPicture(*plan.mask);
            } catch (const std::exception& e) {
                context_.LosePicture(JobStatus::Damaged, where + ", its mask: " + e.what() + "; left out");
                return Saved::Lost;
            }
            std::optional<RecordPlace> ignored;
            const Saved maskSaved = Written(*plan.mask, [&] {
                return Save(context_, pdf_, *plan.mask, maskPlan, name + "-mask", where + ", its mask", use.pages);
            }, ignored);
            if (maskSaved == Saved::Cut) return Saved::Cut;
        }
        auto file = files_.find(mask);
        if (record && file != files_.end() && !file->second.empty()) RecordAt(context_, *record).Mask = file->second;
        return Saved::Written;
    }

    Saved Inline(PdfInlineImage& image) {
        const int page = image.pages.front();
        const std::string where = InlineWhere(page, image.position);
        if (image.dictionary.empty()) {
            context_.LosePicture(JobStatus::Damaged, where + ": " + image.whyNot + "; left out");
            return Saved::Lost;
        }
        QPDFObjectHandle stream;
        PdfPicturePlan plan;
        try {
            stream = InlineImageStream(pdf_, image);
            plan = PlanPdfPicture(stream);
        } catch (const std::exception& e) {
            context_.LosePicture(JobStatus::Damaged, where + ": " + e.what() + "; left out");
            return Saved::Lost;
        }
        std::optional<RecordPlace> record;
        const Saved saved = Written(stream, [&] {
            return Save(context_, pdf_, stream, plan, InlineName(page, image.position), where, image.pages);
        }, record);
        // The stream is new in memory, no object of the document.
        if (record) RecordAt(context_, *record).Source.ObjectId.reset();
        // Its data is not needed again.
        stream.replaceStreamData("", QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        return saved;
    }

private:
    // Runs save; when it wrote the picture, notes the file that holds it
    // and where its record is.
    template <typename SaveIt>
    Saved Written(QPDFObjectHandle image, SaveIt save, std::optional<RecordPlace>& record) {
        const std::size_t pictures = context_.job.Pictures.size();
        const std::size_t leftOut = context_.job.LeftOut.size();
        const Saved saved = save();
        if (saved != Saved::Written) return saved;
        record = NewRecord(context_, pictures, leftOut);
        if (record) files_[image.getObjGen()] = FileOf(context_, *record);
        return saved;
    }

    JobContext& context_;
    QPDF& pdf_;
    std::set<QPDFObjGen> written_;  // masks are shared at times, and may be pictures of their own
    std::map<QPDFObjGen, std::string> files_;  // the file each object written is in ("" when none is kept)
};

}  // namespace

}  // namespace glimmer

// What PdfRoute::Harvest does; its contract is in PdfRoute.h.
void GlimmerdocHarvestPdf(glimmer::JobContext& context) {
    using namespace glimmer;
    std::unique_ptr<QPDF> pdf;
    try {
        pdf = OpenPdf(context.InputPath());
    } catch (const PdfOpenError& e) {
        switch (e.kind()) {
            case PdfOpenError::Kind::Unreadable: context.DocumentTrouble(JobStatus::Unreadable, e.what()); break;
            case PdfOpenError::Kind::Encrypted: context.DocumentTrouble(JobStatus::Encrypted, e.what()); break;
            // No password would open it: said as unsupported, without the password notice.
            case PdfOpenError::Kind::UnsupportedEncryption:
                context.DocumentTrouble(JobStatus::Unsupported, e.what());
                break;
            // Encrypted, but for a private key: every picture is lost to the
            // encryption, and the password notice is not given.
            case PdfOpenError::Kind::CertificateEncrypted:
                context.LosePicture(JobStatus::Encrypted, e.what());
                break;
            case PdfOpenError::Kind::NotPdf:
            case PdfOpenError::Kind::Damaged: context.DocumentTrouble(JobStatus::Damaged, e.what()); break;
        }
        context.Pause();
        return;
    }

    PdfImageUses uses;
    try {
        uses = FindUsedImages(*pdf, context.options.StopRequested, PdfContentBudget(DocumentBytes(context.InputPath())));
    } catch (const std::exception& e) {
        context.DocumentTrouble(JobStatus::Damaged, std::string("the PDF's pages could not be read (") + e.what() + ")");
    }
    for (const std::string& trouble : uses.troubles) context.DocumentTrouble(JobStatus::Damaged, trouble);
    for (QPDFExc& warning : pdf->getWarnings()) uses.warnings.push_back(std::move(warning));
    NoteRepairs(context, std::move(uses.warnings));
    if (uses.stopped) context.StopHere();

    // The object pictures and the inline images, page by page.
    context.ExpectPictures(uses.images.size() + uses.inlineImages.size());
    Harvest harvest(context, *pdf);
    std::size_t object = 0;
    std::size_t inlined = 0;
    int page = 0;
    int position = 0;
    while (object < uses.images.size() || inlined < uses.inlineImages.size()) {
        if (context.StopHere() || context.OutputLimitReached()) break;
        const bool inlineNext = inlined < uses.inlineImages.size() &&
                                (object == uses.images.size() ||
                                 uses.inlineImages[inlined].pages.front() < uses.images[object].pages.front());
        Saved saved;
        if (inlineNext) {
            saved = harvest.Inline(uses.inlineImages[inlined++]);
        } else {
            const PdfImageUse& use = uses.images[object++];
            if (use.pages.front() != page) {
                page = use.pages.front();
                position = 0;
            }
            saved = harvest.Object(use, page, ++position);
        }
        if (saved == Saved::Cut) break;
    }
    // Damage met while the pictures were read is noted with the picture lost.
    TakePdfWarnings(*pdf, 0);
    context.Pause();
}
