#include "ConversionRoute.h"

#include <filesystem>

#include "ContainerRoute.h"
#include "ConverterCommandLines.h"
#include "FileSignature.h"
#include "PathHelpers.h"

namespace glimmer {

namespace {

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

}  // namespace

bool IsConvertedPackagePath(std::string_view path) {
    const std::size_t slash = path.rfind('/');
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
    if (!FileExists(converted)) return;
    context.setInputPath(converted);
    ContainerRoute().Harvest(context);
    context.setInputPath(document);
    std::error_code ignored;
    std::filesystem::remove(converted, ignored);
}

void ConversionRoute::Harvest(JobContext& context) const {
    if (ReadFileSignature(context.InputPath()) == FileSignature::Zip) {
        context.AddNote("the document is a ZIP archive; read as one");
        ContainerRoute().Harvest(context);
        return;
    }
    const DocumentKind& kind = *context.Kind();
    ConvertThenHarvest(context, kind.converter, kind.convertedSuffix);
}

}  // namespace glimmer
