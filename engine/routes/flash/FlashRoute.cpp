#include "FlashRoute.h"

#include <charconv>
#include <filesystem>
#include <set>

#include "ConverterCommandLines.h"
#include "NameAllocator.h"
#include "OutputPlacement.h"
#include "PathHelpers.h"
#include "SwfListing.h"

namespace glimmer {

namespace {

struct WrittenObject {
    std::uint16_t id = 0;
    std::uint64_t bytes = 0;
};

// The tool's report of a pass: one "<id> <bytes>" line per object written.
std::vector<WrittenObject> ReadWrittenObjects(const std::string& output) {
    std::vector<WrittenObject> written;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        const char* first = output.data() + start;
        const char* last = output.data() + end;
        WrittenObject object;
        auto id = std::from_chars(first, last, object.id);
        if (id.ec == std::errc() && id.ptr < last && *id.ptr == ' ' &&
            std::from_chars(id.ptr + 1, last, object.bytes).ec == std::errc())
            written.push_back(object);
        start = end + 1;
    }
    return written;
}

}  // namespace

void FlashRoute::Harvest(JobContext& context) const {
    const std::string& movie = context.InputPath();
    struct Pass {
        SwfPictureKind kind;
        const char* keyword;
        const char* suffix;
    };
    for (const Pass& pass : {Pass{SwfPictureKind::Png, "PNG", ".png"}, Pass{SwfPictureKind::Jpeg, "JPEG", ".jpg"}}) {
        if (context.StopHere() || context.OutputLimitReached()) return;
        JobContext::ToolRun listing = context.RunTool(SwfListingCommand(context.options.AppFolder, movie));
        if (listing.trouble) context.DocumentTrouble(*listing.trouble, "");
        // A damaged movie is still listed as far as it could be read.
        if (listing.result.end != ConsoleEnd::Exited ||
            (listing.result.status != 0 && listing.trouble != JobStatus::Damaged))
            continue;
        const std::vector<std::uint16_t> ids = ReadSwfIds(listing.result.output, pass.keyword);
        if (ids.empty()) continue;

        const std::string& destination = context.Destination();
        // Room for the longest own name ("65535.jpg") behind the prefix.
        const std::string prefix = CutUtf8(ImageFileName(context.job, ""), kMaxFileNameBytes - 10);
        // Every object of the kind in one run: what the listing names is
        // what the tool writes for "all".
        JobContext::ToolRun run = context.RunTool(
            SwfBatchExtractionCommand(context.options.AppFolder, pass.kind, {}, movie, destination, prefix));

        std::set<std::uint16_t> missing(ids.begin(), ids.end());
        for (const WrittenObject& object : ReadWrittenObjects(run.result.output)) {
            const std::string path = JoinPath(destination, prefix + std::to_string(object.id) + pass.suffix);
            missing.erase(object.id);
            if (context.OutputLimitReached() || object.bytes > context.OutputLeft()) {
                std::error_code ignored;
                std::filesystem::remove(path, ignored);
                if (!context.OutputLimitReached()) context.ReachOutputLimit("object " + std::to_string(object.id));
                continue;
            }
            context.RecordPicture(path, PictureSource{"", object.id, std::nullopt}, object.bytes);
        }
        if (run.result.end == ConsoleEnd::Stopped) continue;
        for (std::uint16_t id : missing)
            context.LosePicture(run.trouble.value_or(JobStatus::Damaged),
                                "object " + std::to_string(id) + " could not be extracted; left out");
    }
}

}  // namespace glimmer
