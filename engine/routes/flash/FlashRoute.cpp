#include "FlashRoute.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <set>

#include "ConverterCommandLines.h"
#include "PathHelpers.h"
#include "SwfListing.h"

namespace glimmer {

namespace {

struct WrittenObject {
    std::uint16_t id = 0;
    std::uint64_t bytes = 0;
    std::string sha256;  // "" when the line gives none
};

// The tool's report of a pass: one "<id> <bytes> <sha256>" line per object
// written.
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
        if (id.ec == std::errc() && id.ptr < last && *id.ptr == ' ') {
            auto bytes = std::from_chars(id.ptr + 1, last, object.bytes);
            if (bytes.ec == std::errc()) {
                constexpr std::ptrdiff_t kHexDigits = 64;
                if (last - bytes.ptr == 1 + kHexDigits && *bytes.ptr == ' ' &&
                    std::all_of(bytes.ptr + 1, last, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
                    object.sha256.assign(bytes.ptr + 1, last);
                written.push_back(std::move(object));
            }
        }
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

        // The destination is made (and refused) before the tool runs.
        context.Destination();
        // The tool writes into the job's work folder, under the objects' own
        // names; each picture is then put in place by the run's rule, as
        // every picture is (the tool knows nothing of the names taken).
        const std::string staging = context.JobWorkFolder() + "/flash";
        CreateFolderTree(staging);
        // Every object of the kind in one run: what the listing names is
        // what the tool writes for "all".
        JobContext::ToolRun run = context.RunTool(
            SwfBatchExtractionCommand(context.options.AppFolder, pass.kind, {}, movie, staging, ""));

        std::set<std::uint16_t> missing(ids.begin(), ids.end());
        for (const WrittenObject& object : ReadWrittenObjects(run.result.output)) {
            const std::string ownName = std::to_string(object.id) + pass.suffix;
            const std::string path = JoinPath(staging, ownName);
            missing.erase(object.id);
            if (context.OutputLimitReached() || object.bytes > context.OutputLeft()) {
                std::error_code ignored;
                std::filesystem::remove(path, ignored);
                if (!context.OutputLimitReached()) context.ReachOutputLimit("object " + std::to_string(object.id));
                continue;
            }
            const FileTarget target = context.ClaimTarget(ownName);
            try {
                context.PlaceFile(path, target, object.sha256);
            } catch (const std::system_error& e) {
                context.LosePicture(JobStatus::Failed,
                                    std::string(e.what()) + "; object " + std::to_string(object.id) + " left out");
                continue;
            }
            context.RecordPicture(target, PictureSource{"", object.id, std::nullopt}, object.bytes);
        }
        std::error_code ignored;
        std::filesystem::remove_all(staging, ignored);
        if (run.result.end == ConsoleEnd::Stopped) continue;
        for (std::uint16_t id : missing)
            context.LosePicture(run.trouble.value_or(JobStatus::Damaged),
                                "object " + std::to_string(id) + " could not be extracted; left out");
    }
}

}  // namespace glimmer
