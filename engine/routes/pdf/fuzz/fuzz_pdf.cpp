// Feeds arbitrary bytes as a PDF through what the PDF route does: open it,
// find the pictures its pages use (inline images too), and write each one
// (and its mask) into a scratch folder, within a small output limit. It must
// never crash, hang or run away with memory; every file written is removed
// again.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "ExtractionBounds.h"
#include "PdfDocument.h"
#include "PdfImageUse.h"
#include "PdfPictureSaver.h"

namespace {

const std::filesystem::path& Scratch() {
    static const std::filesystem::path folder = [] {
        std::filesystem::path p = std::filesystem::temp_directory_path() / ("fuzz_pdf-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return folder;
}

// As the route does, a picture's mask is written but a mask's own mask is
// not followed (a mask may name itself).
void Save(QPDF& pdf, QPDFObjectHandle image, const std::string& name, bool isMask = false) {
    const glimmer::PdfPicturePlan plan = glimmer::PlanPdfPicture(image);
    if (plan.form == glimmer::PdfPicturePlan::Form::None) return;
    const std::filesystem::path target = Scratch() / (name + plan.suffix);
    try {
        glimmer::SavePdfPicture(pdf, image, plan, target.string(), glimmer::ExtractionBounds{8u << 20, nullptr});
    } catch (const std::exception&) {
    }
    std::error_code ignored;
    std::filesystem::remove(target, ignored);
    if (plan.mask && !isMask) {
        try {
            Save(pdf, *plan.mask, name + "-mask", true);
        } catch (const std::exception&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path document = Scratch() / "input.pdf";
    {
        std::ofstream out(document, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        std::unique_ptr<QPDF> pdf = glimmer::OpenPdf(document.string());
        // A small content budget: a content bomb is cut at it as the route
        // cuts it at its own, and the fuzzer spends its time on structure.
        glimmer::PdfImageUses uses = glimmer::FindUsedImages(*pdf, nullptr, 1u << 20);
        int n = 0;
        for (glimmer::PdfImageUse& use : uses.images) {
            try {
                Save(*pdf, use.image, "picture" + std::to_string(++n));
            } catch (const std::exception&) {
            }
        }
        // Inline images as the route writes them: a stream made of each.
        for (glimmer::PdfInlineImage& image : uses.inlineImages) {
            if (image.dictionary.empty()) continue;
            try {
                Save(*pdf, glimmer::InlineImageStream(*pdf, image), "inline" + std::to_string(++n));
            } catch (const std::exception&) {
            }
        }
        glimmer::TakePdfWarnings(*pdf, 1);
    } catch (const std::exception&) {
    }
    return 0;
}
