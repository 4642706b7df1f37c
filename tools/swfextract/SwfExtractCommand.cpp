/*
 * Turns a swfextract command line into one of three runs: a listing of the movie's pictures, one
 * picture into a named file, or a batch of pictures into a folder. Parse fills a Request first, so
 * a wrong command line ends before the movie is opened or a target is created. RunSwfExtract then
 * hands the open movie to the picture reader, whose output comes back through ByteSink adapters
 * into AtomicFile objects. A target is committed after its data has arrived complete. Failures
 * travel as exceptions and are turned into one message line and an exit status at the end of
 * RunSwfExtract.
 */
#include "SwfExtractCommand.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "AtomicFile.h"
#include "ByteStreams.h"
#include "FileDescriptor.h"
#include "SwfPictures.h"
#include "ToolExitCodes.h"

namespace glimmer::swf {

namespace {

namespace fs = std::filesystem;
using glimmer::tool::OneLine;

// One line, like every message of the tools.
constexpr const char* kUsage =
    "usage: swfextract FILE | swfextract -p|-j ID FILE -o TARGET | "
    "swfextract -P|-J all|ID,ID,... FILE -d FOLDER [-n PREFIX]";

// Lets the picture reader write into an AtomicFile. It never commits: that stays with the caller,
// which knows whether the extraction came to its end. The file is held by reference and must
// outlive the sink.
class AtomicFileSink : public ByteSink {
  public:
    explicit AtomicFileSink(AtomicFile& file) : file_(file) {}
    void write(const void* data, std::size_t size) override { file_.write(data, size); }

  private:
    AtomicFile& file_;
};

// The objects of a batch run go to FOLDER/PREFIX<id>.png|.jpg, each through
// a temporary file of its own; stdout gets "<id> <bytes> <sha256>" per file
// written (the digest taken as the bytes were written),
// stderr a line per object left out.
class FolderTargets : public PictureTargets, private ByteSink {
  public:
    FolderTargets(fs::path folder, std::string prefix, PictureKind kind, std::string movieName,
                  std::ostream& out, std::ostream& err)
        : folder_(std::move(folder)),
          prefix_(std::move(prefix)),
          suffix_(kind == PictureKind::Png ? ".png" : ".jpg"),
          movieName_(std::move(movieName)),
          out_(out),
          err_(err) {}

    // Starts the file of one object and returns this object as the sink for its bytes. With prefix
    // "a", id 7 and PNG the name is "a7.png". An emplace over a file still held destroys that one
    // first.
    ByteSink& begin(std::uint16_t id) override {
        file_.emplace(folder_ / (prefix_ + std::to_string(id) + suffix_));
        return *this;
    }
    // The commit comes before the report, so a commit that throws leaves no line on stdout for a
    // file that is not there. Size and digest are taken from the file object and must be read
    // before the reset.
    void written(std::uint16_t id) override {
        file_->commit();
        out_ << id << ' ' << file_->size() << ' ' << file_->sha256() << '\n';
        file_.reset();
    }
    void dropped(std::uint16_t) override { file_.reset(); }  // removes the temporary file
    // The id is not printed, so the reason has to name the object itself if the user is to see
    // which one it was. The batch goes on; the flag later turns the exit status into that of
    // damaged input.
    void leftOut(std::uint16_t, const std::string& why) override {
        err_ << "swfextract: " << movieName_ << ": " << OneLine(why) << "\n";
        anyLeftOut_ = true;
    }
    bool anyLeftOut() const { return anyLeftOut_; }

  private:
    // Valid only between begin() and the written() or dropped() that follows, as file_ is
    // dereferenced without a check.
    void write(const void* data, std::size_t size) override { file_->write(data, size); }

    fs::path folder_;
    std::string prefix_;
    // Points at a string literal, so there is nothing to own or free.
    const char* suffix_;
    std::string movieName_;
    std::ostream& out_;
    std::ostream& err_;
    // Holds a file only while an object is being written. If an exception ends the batch, the
    // destructor of this member disposes of the unfinished one.
    std::optional<AtomicFile> file_;
    bool anyLeftOut_ = false;
};

// Throws SwfError and not a system_error, because RunSwfExtract reports the latter as a failure to
// write the output.
FileDescriptor OpenInput(const std::string& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) throw SwfError("cannot open " + path + ": " + std::strerror(errno));
    return file;
}

// Takes plain decimal digits and nothing else: from_chars accepts no leading space or plus sign,
// and the check of end refuses "12x". 65535 passes, 65536 does not, and a number too large for
// unsigned is refused through ec.
std::optional<std::uint16_t> ParseId(std::string_view text) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// "all" (an empty list) or ids separated by commas, nothing else.
std::optional<std::vector<std::uint16_t>> ParseIds(const std::string& text) {
    std::vector<std::uint16_t> ids;
    if (text == "all") return ids;
    std::size_t start = 0;
    for (;;) {
        // For "12,7" the first round finds the comma at 2 and parses "12", the second starts at 3,
        // finds no comma and parses "7". An empty piece, as in "3,,5", "3," or an empty text,
        // fails in ParseId, so an empty list can only mean "all". Repeated ids are kept.
        std::size_t comma = text.find(',', start);
        auto id = ParseId(std::string_view(text).substr(
            start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!id) return std::nullopt;
        ids.push_back(*id);
        if (comma == std::string::npos) return ids;
        start = comma + 1;
    }
}

struct Request {
    // Listing is the default, so a command line with just a movie needs no option.
    enum class Form { Listing, One, Batch } form = Form::Listing;
    std::string movie;
    PictureKind kind = PictureKind::Jpeg;
    std::uint16_t id = 0;               // One
    std::vector<std::uint16_t> ids;     // Batch; empty: all
    std::optional<std::string> target;  // One: -o
    std::optional<std::string> folder;  // Batch: -d
    std::optional<std::string> prefix;  // Batch: -n
};

// Returns a message for a wrong command line, or nothing.
std::optional<std::string> Parse(const std::vector<std::string>& args, Request& request) {
    bool onlyFiles = false;
    bool formGiven = false;
    // Takes the argument after an option as its value and moves i onto it, so that the loop does
    // not see it again. Nothing returned means success. The value is not examined: in "-o -x" the
    // target is "-x".
    auto value = [&](std::size_t& i, std::optional<std::string>& into,
                     const char* what) -> std::optional<std::string> {
        const std::string& option = args[i];
        if (into) return option + " may be given once";
        if (i + 1 >= args.size()) return option + " needs " + what;
        into = args[++i];
        return std::nullopt;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // After "--" every argument counts as a movie name, which lets a name begin with a dash.
        if (!onlyFiles && a == "--") {
            onlyFiles = true;
        } else if (!onlyFiles && (a == "-p" || a == "-j" || a == "-P" || a == "-J")) {
            if (formGiven) return "only one of -p, -j, -P and -J may be given";
            formGiven = true;
            request.kind = a == "-p" || a == "-P" ? PictureKind::Png : PictureKind::Jpeg;
            if (a == "-p" || a == "-j") {
                if (i + 1 >= args.size()) return a + " needs an object id";
                auto id = ParseId(args[++i]);
                if (!id) return "not an object id (0 to 65535): " + args[i];
                request.form = Request::Form::One;
                request.id = *id;
            } else {
                if (i + 1 >= args.size()) return a + " needs \"all\" or object ids";
                auto ids = ParseIds(args[++i]);
                if (!ids)
                    return "not \"all\" or object ids (0 to 65535) separated by commas: " + args[i];
                request.form = Request::Form::Batch;
                request.ids = std::move(*ids);
            }
        } else if (!onlyFiles && a == "-o") {
            if (auto problem = value(i, request.target, "a target file")) return problem;
        } else if (!onlyFiles && a == "-d") {
            if (auto problem = value(i, request.folder, "a folder")) return problem;
        } else if (!onlyFiles && a == "-n") {
            // A lone "-" is not an option; it falls through and is taken as a file name.
            if (auto problem = value(i, request.prefix, "a name prefix")) return problem;
        } else if (!onlyFiles && a.size() > 1 && a[0] == '-') {
            return "unknown option " + a;
        } else {
            if (!request.movie.empty()) return "only one movie may be given";
            request.movie = a;
        }
    }
    // Which options belong together is checked after the loop, so their order on the command line
    // is free: "-o a.png m.swf -p 5" is accepted.
    if (request.movie.empty()) return "no movie given";
    const bool one = request.form == Request::Form::One;
    const bool batch = request.form == Request::Form::Batch;
    if (one && (!request.target || request.target->empty())) return "-p and -j need -o TARGET";
    if (!one && request.target) return "-o needs -p or -j";
    if (batch && (!request.folder || request.folder->empty())) return "-P and -J need -d FOLDER";
    if (!batch && (request.folder || request.prefix)) return "-d and -n need -P or -J";
    // The prefix is part of a file name in FOLDER, never a path of its own.
    if (request.prefix && request.prefix->find('/') != std::string::npos)
        return "the prefix may not hold '/': " + *request.prefix;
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
    if (request.form == Request::Form::Batch) {
        std::error_code ec;
        // The overload with an error code does not throw, which matters here outside the try
        // block: a folder that cannot be examined is reported like a missing one.
        if (!fs::is_directory(*request.folder, ec)) {
            err << "swfextract: cannot write to " << OneLine(*request.folder)
                << ": no such folder\n";
            return glimmer::tool::kExitCannotWrite;
        }
    }
    try {
        // Must be declared before the source, which uses the descriptor without owning it.
        const FileDescriptor input = OpenInput(request.movie);
        DescriptorSource source(input.get());
        switch (request.form) {
            case Request::Form::Listing: {
                // Damage does not discard the listing: the pictures found before it are printed
                // first, then the message and the status tell that the list is incomplete.
                const PictureListing listing = ListCompletePictures(source);
                out << FormatListing(listing.pictures);
                out.flush();
                if (listing.damage.empty()) return glimmer::tool::kExitDone;
                err << "swfextract: " << movieName << ": " << OneLine(listing.damage)
                    << "; only the objects before it are listed\n";
                return glimmer::tool::kExitDamagedInput;
            }
            case Request::Form::One: {
                AtomicFile target(*request.target);
                AtomicFileSink sink(target);
                // An exception here skips the commit below, so a picture that fails halfway does
                // not become the target file.
                ExtractPicture(source, request.id, request.kind, sink);
                target.commit();
                return glimmer::tool::kExitDone;
            }
            case Request::Form::Batch: {
                FolderTargets targets(*request.folder, request.prefix.value_or(""), request.kind,
                                      movieName, out, err);
                const std::string damage =
                    ExtractPictures(source, PictureSelection{request.kind, request.ids}, targets);
                out.flush();
                if (!damage.empty())
                    err << "swfextract: " << movieName << ": " << OneLine(damage)
                        << "; only the objects before it are written\n";
                // Files already written stay in the folder in either case; the status only says
                // that something is missing.
                return damage.empty() && !targets.anyLeftOut() ? glimmer::tool::kExitDone
                                                               : glimmer::tool::kExitDamagedInput;
            }
        }
        return glimmer::tool::kExitDone;
    } catch (const SwfError& e) {
        err << "swfextract: " << movieName << ": " << OneLine(e.what()) << "\n";
        return glimmer::tool::kExitDamagedInput;
    } catch (const std::system_error& e) {
        // Only the output throws these: a target that could not be created
        // or written (a temporary file of a batch is gone with it).
        out.flush();
        err << "swfextract: " << OneLine(e.what()) << "\n";
        return glimmer::tool::kExitCannotWrite;
    } catch (const std::bad_alloc&) {
        err << "swfextract: " << movieName << ": not enough memory\n";
        return glimmer::tool::kExitDamagedInput;
    }
}

}  // namespace glimmer::swf
