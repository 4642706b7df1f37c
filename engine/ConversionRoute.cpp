/*
 * Has an external converter turn the document into a ZIP package in the job's work folder, lets
 * the container code harvest that package, and then deletes it. Converter and package suffix come
 * from the document's table row, or from a guess by suffix when the row is absent or names another
 * route. During the harvest the package stands in as the context's input path.
 */
#include "ConversionRoute.h"

#include <filesystem>

#include "ContainerRoute.h"
#include "ConverterCommandLines.h"
#include "PathHelpers.h"

namespace glimmer {

namespace {

// Ends in the dot, so suffixes are given without one: "docx" makes "glimmerdoc_tmp.docx".
// IsConvertedPackagePath recognises packages by this same prefix.
constexpr std::string_view kConvertedPackageName = "glimmerdoc_tmp.";

ConsoleCommand ConverterCommand(ConverterId converter, const std::string& appFolder,
                                const std::string& document, const std::string& converted) {
    switch (converter) {
        case ConverterId::Ppt2x: return Ppt2xCommand(appFolder, document, converted);
        case ConverterId::Fb2ToEpub: return Fb2ToEpubCommand(appFolder, document, converted);
        case ConverterId::Xls2x: return Xls2xCommand(appFolder, document, converted);
        case ConverterId::Doc2x:
        case ConverterId::None: break;
    }
    return Doc2xCommand(appFolder, document, converted);
}

// The p*/sld* rule for a compound file whose suffix names no legacy kind.
bool IsPresentationSuffix(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    const std::string suffix = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    return !suffix.empty() && (suffix[0] == 'p' || suffix[0] == 'P' || suffix.rfind("sld", 0) == 0 ||
                               suffix.rfind("SLD", 0) == 0);
}

}  // namespace

bool IsConvertedPackagePath(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    // Only the last part of the path is judged: "/w/embedded-3-converted.docx" passes by its file
    // name, whatever its folders are called.
    const std::string_view name = path.substr(slash == std::string_view::npos ? 0 : slash + 1);
    // An embedded legacy document's package is named embedded-N-converted.SUFFIX.
    constexpr std::string_view kEmbedded = "embedded-";
    constexpr std::string_view kConvertedEmbedded = "-converted.";
    return name.rfind(kConvertedPackageName, 0) == 0 ||
           (name.rfind(kEmbedded, 0) == 0 && name.find(kConvertedEmbedded) != std::string_view::npos);
}

void ConvertThenHarvest(JobContext& context, ConverterId converter, std::string_view convertedSuffix) {
    const std::string document = context.InputPath();
    const std::string converted =
        context.JobWorkFolder() + "/" + std::string(kConvertedPackageName) + std::string(convertedSuffix);
    JobContext::ToolRun run =
        context.RunTool(ConverterCommand(converter, context.options.AppFolder, document, converted));
    if (run.trouble) context.DocumentTrouble(*run.trouble, "");
    // The package's presence, not the tool's result, decides whether there is anything to harvest.
    if (!FileExists(converted)) return;
    context.setInputPath(converted);
    ContainerRoute::HarvestPackage(context);
    // Put back before the package is deleted, so the context does not keep a path to a removed
    // file.
    context.setInputPath(document);
    // With an error code, a failed removal does not throw and end the job.
    std::error_code ignored;
    std::filesystem::remove(converted, ignored);
}

void ConversionRoute::Harvest(JobContext& context) const {
    const DocumentKind* kind = context.Kind();
    if (kind && kind->route == RouteId::Conversion) {
        ConvertThenHarvest(context, kind->converter, kind->convertedSuffix);
        return;
    }
    if (IsPresentationSuffix(context.job.DocumentPath))
        ConvertThenHarvest(context, ConverterId::Ppt2x, "pptx");
    else
        ConvertThenHarvest(context, ConverterId::Doc2x, "docx");
    // The pause the container route makes for a document it cannot open as
    // a ZIP archive, which such a document was taken for by its suffix.
    context.Pause();
}

}  // namespace glimmer
