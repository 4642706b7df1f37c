#include "SwfExtractCommand.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <system_error>

#include "AtomicFile.h"
#include "ByteStreams.h"
#include "FileDescriptor.h"
#include "SwfPictures.h"
#include "ToolExitCodes.h"

namespace glimmer::swf {

namespace {

using glimmer::tool::OneLine;

// One line, like every message of the tools.
constexpr const char* kUsage =
    "usage: swfextract FILE | swfextract -p ID FILE -o TARGET | swfextract -j ID FILE -o TARGET";

class AtomicFileSink : public ByteSink {
  public:
    explicit AtomicFileSink(AtomicFile& file) : file_(file) {}
    void write(const void* data, std::size_t size) override { file_.write(data, size); }

  private:
    AtomicFile& file_;
};

FileDescriptor OpenInput(const std::string& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) throw SwfError("cannot open " + path + ": " + std::strerror(errno));
    return file;
}

std::optional<std::uint16_t> ParseId(const std::string& text) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

struct Request {
    std::string movie;
    std::optional<PictureKind> kind;
    std::uint16_t id = 0;
    std::string target;
};

// Returns a message for a wrong command line, or nothing.
std::optional<std::string> Parse(const std::vector<std::string>& args, Request& request) {
    bool targetGiven = false;
    bool onlyFiles = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!onlyFiles && a == "--") {
            onlyFiles = true;
        } else if (!onlyFiles && (a == "-p" || a == "-j")) {
            if (request.kind) return "only one of -p and -j may be given";
            if (i + 1 >= args.size()) return a + " needs an object id";
            auto id = ParseId(args[++i]);
            if (!id) return "not an object id (0 to 65535): " + args[i];
            request.kind = a == "-p" ? PictureKind::Png : PictureKind::Jpeg;
            request.id = *id;
        } else if (!onlyFiles && a == "-o") {
            if (targetGiven) return "-o may be given once";
            if (i + 1 >= args.size()) return "-o needs a target file";
            request.target = args[++i];
            targetGiven = true;
        } else if (!onlyFiles && a.size() > 1 && a[0] == '-') {
            return "unknown option " + a;
        } else {
            if (!request.movie.empty()) return "only one movie may be given";
            request.movie = a;
        }
    }
    if (request.movie.empty()) return "no movie given";
    if (request.kind && (!targetGiven || request.target.empty())) return "-p and -j need -o TARGET";
    if (!request.kind && targetGiven) return "-o needs -p or -j";
    return std::nullopt;
}

}  // namespace

int RunSwfExtract(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    Request request;
    if (auto problem = Parse(arguments, request)) {
        err << "swfextract: " << OneLine(*problem) << "; " << kUsage << "\n";
        return glimmer::tool::kExitUsage;
    }
    const std::string movieName = OneLine(request.movie);
    try {
        const FileDescriptor input = OpenInput(request.movie);
        DescriptorSource source(input.get());
        if (!request.kind) {
            const PictureListing listing = ListCompletePictures(source);
            out << FormatListing(listing.pictures);
            out.flush();
            if (listing.damage.empty()) return glimmer::tool::kExitDone;
            err << "swfextract: " << movieName << ": " << OneLine(listing.damage)
                << "; only the objects before it are listed\n";
            return glimmer::tool::kExitDamagedInput;
        }
        AtomicFile target(request.target);
        AtomicFileSink sink(target);
        ExtractPicture(source, request.id, *request.kind, sink);
        target.commit();
        return glimmer::tool::kExitDone;
    } catch (const SwfError& e) {
        err << "swfextract: " << movieName << ": " << OneLine(e.what()) << "\n";
        return glimmer::tool::kExitDamagedInput;
    } catch (const std::system_error& e) {
        // Only the target throws these: it could not be created or written.
        err << "swfextract: " << OneLine(e.what()) << "\n";
        return glimmer::tool::kExitCannotWrite;
    } catch (const std::bad_alloc&) {
        err << "swfextract: " << movieName << ": not enough memory\n";
        return glimmer::tool::kExitDamagedInput;
    }
}

}  // namespace glimmer::swf
