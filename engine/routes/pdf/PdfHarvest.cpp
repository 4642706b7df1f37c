// The PDF route's work, in the module modules/pdf.so (see RouteModule.h):
// qpdf (with gnutls), libtiff and libpng are loaded only when a PDF is read.
#include "JobContext.h"
#include "modules/ModuleEntryPoints.h"

#include <cstdio>
#include <filesystem>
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
        context.LosePicture(plan.unsupported ? JobStatus::Unsupported : JobStatus::Damaged,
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

    context.ExpectPictures(uses.images.size());
    std::set<QPDFObjGen> written;  // masks are shared at times, and may be pictures of their own
    int page = 0;
    int position = 0;
    for (PdfImageUse& use : uses.images) {
        if (context.StopHere() || context.OutputLimitReached()) break;
        if (use.pages.front() != page) {
            page = use.pages.front();
            position = 0;
        }
        ++position;
        if (!written.insert(use.image.getObjGen()).second) continue;
        const std::string name = PictureName(page, position);
        const std::string where = Where(page, position);
        PdfPicturePlan plan;
        try {
            plan = PlanPdfPicture(use.image);
        } catch (const std::exception& e) {
            context.LosePicture(JobStatus::Damaged, where + ": " + e.what() + "; left out");
            continue;
        }
        const Saved saved = Save(context, *pdf, use.image, plan, name, where, use.pages);
        if (saved == Saved::Cut) break;
        if (saved != Saved::Written || !plan.mask || !written.insert(plan.mask->getObjGen()).second) continue;
        if (context.StopHere()) break;
        PdfPicturePlan maskPlan;
        try {
            maskPlan = PlanPdfPicture(*plan.mask);
        } catch (const std::exception& e) {
            context.LosePicture(JobStatus::Damaged, where + ", its mask: " + e.what() + "; left out");
            continue;
        }
        if (Save(context, *pdf, *plan.mask, maskPlan, name + "-mask", where + ", its mask", use.pages) == Saved::Cut)
            break;
    }
    // Damage met while the pictures were read is noted with the picture lost.
    TakePdfWarnings(*pdf, 0);
    context.Pause();
}
