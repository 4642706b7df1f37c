#include "ConversionRoute.h"

#include <filesystem>
#include <system_error>

#include "ContainerRoute.h"
#include "ConverterCommandLines.h"
#include "PathHelpers.h"
#include "ToolExitCodes.h"

namespace glimmer {

namespace {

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

std::string ConvertedPackagePath(JobContext& context, std::string_view convertedSuffix) {
    const std::string stem = context.Inside().empty()
                                 ? std::string("glimmerdoc_tmp")
                                 : "embedded-" + std::to_string(context.Inside().size()) + "-converted";
    return context.JobWorkFolder() + "/" + stem + "." + std::string(convertedSuffix);
}

// The p*/sld* rule for a compound file whose suffix names no legacy kind.
bool IsPresentationSuffix(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    const std::string suffix = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    return !suffix.empty() && (suffix[0] == 'p' || suffix[0] == 'P' || suffix.rfind("sld", 0) == 0 ||
                               suffix.rfind("SLD", 0) == 0);
}

}  // namespace

void ConvertThenHarvest(JobContext& context, ConverterId converter, std::string_view convertedSuffix) {
    const std::string converted = ConvertedPackagePath(context, convertedSuffix);
    JobContext::ToolRun run =
        context.RunTool(ConverterCommand(converter, context.options.AppFolder, context.InputPath(), converted));
    // A version the converter does not read at all (Excel 5.0/95, Word
    // 6.0/95) is no damage: the converter's line says which version it is.
    const bool unsupported =
        run.trouble && run.result.end == ConsoleEnd::Exited && run.result.status == tool::kExitUnsupported;
    if (unsupported) run.trouble = JobStatus::Unsupported;
    if (run.trouble)
        context.DocumentTrouble(*run.trouble, unsupported && !context.Inside().empty()
                                                  ? "a version Glimmerdoc does not read; its pictures are left out"
                                                  : "");
    if (!FileExists(converted)) return;
    {
        const auto reading = context.ReadInstead(converted, JobContext::Origin::Converted);
        ContainerRoute::HarvestPackage(context);
    }
    // Not on the error path (a throw): a failed job keeps its work folder,
    // the package with it, for inspection.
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
