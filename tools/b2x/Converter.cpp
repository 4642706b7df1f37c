#include "Converter.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>

#include "ConversionError.h"
#include "ExcelPictures.h"
#include "PictureReader.h"
#include "ToolExitCodes.h"
#include "WordPictures.h"

namespace b2x {

namespace {

const char* toolName(Tool tool) {
    switch (tool) {
        case Tool::Doc2x: return "doc2x";
        case Tool::Ppt2x: return "ppt2x";
        case Tool::Xls2x: break;
    }
    return "xls2x";
}

// The Current User stream's token for a presentation whose streams are encrypted.
constexpr std::uint32_t kEncryptedPowerPointToken = 0xF3D1C4DF;

void rejectEncryptedPackage(CompoundFile& file) {
    // Office 2007 and later put a password-protected package into a compound
    // file; it may carry any of the old names.
    if (file.stream("EncryptedPackage"))
        throw ConversionError(Failure::Encrypted, "the document is encrypted (password protected)");
}

BlipCollection wordPictures(CompoundFile& file) {
    ByteSource* wd = file.stream("WordDocument");
    if (!wd) {
        const char* hint =
            file.stream("PowerPoint Document") ? " (it is a PowerPoint document)" : "";
        throw ConversionError(Failure::WrongKind, std::string("not a Word document") + hint);
    }
    if (readWordFileInfo(*wd).encrypted)
        throw ConversionError(Failure::Encrypted, "the document is encrypted (password protected)");
    WordStreams streams{wd, file.stream("0Table"), file.stream("1Table"), file.stream("Data")};
    BlipCollection pictures;
    collectWordPictures(streams, pictures);
    return pictures;
}

BlipCollection powerPointPictures(CompoundFile& file) {
    if (!file.stream("PowerPoint Document")) {
        const char* hint = file.stream("WordDocument") ? " (it is a Word document)" : "";
        throw ConversionError(Failure::WrongKind, std::string("not a PowerPoint document") + hint);
    }
    if (ByteSource* user = file.stream("Current User")) {
        std::uint8_t token[4];
        if (user->readAt(12, token, sizeof token) && ReadLe32(token) == kEncryptedPowerPointToken)
            throw ConversionError(Failure::Encrypted,
                                  "the document is encrypted (password protected)");
    }
    if (file.stream("EncryptedSummary"))
        throw ConversionError(Failure::Encrypted, "the document is encrypted (password protected)");
    BlipCollection pictures;
    if (ByteSource* stream = file.stream("Pictures")) walkPicturesStream(*stream, pictures);
    return pictures;
}

BlipCollection excelPictures(CompoundFile& file) {
    // "Book" is the stream of Excel 5.0/95 workbooks, which the walk refuses by their version.
    ByteSource* workbook = file.stream("Workbook");
    if (!workbook) workbook = file.stream("Book");
    if (!workbook) {
        const char* hint = file.stream("WordDocument")          ? " (it is a Word document)"
                           : file.stream("PowerPoint Document") ? " (it is a PowerPoint document)"
                                                                : "";
        throw ConversionError(Failure::WrongKind, std::string("not an Excel workbook") + hint);
    }
    BlipCollection pictures;
    ByteSource* group = file.keep(workbookDrawingGroup(*workbook, pictures));
    collectDrawingGroupPictures(*group, pictures);
    return pictures;
}

// A Word document keeps each embedded object (a presentation, a workbook,
// a document, an OLE package) as a storage of its own under this one.
constexpr const char* kObjectPool = "ObjectPool";
// More objects than this in one document are not copied.
constexpr std::size_t kMaxEmbeddedObjects = 1000;

// A folder of our own for the objects' compound files while the package is
// written, beside the package: the engine's job folder when the engine runs
// us, so that whatever a killed converter leaves goes with that folder.
// Removed with everything in it when done.
class ScratchFolder {
  public:
    explicit ScratchFolder(const std::filesystem::path& besideOutput) {
        std::filesystem::path folder = besideOutput.parent_path();
        if (folder.empty()) folder = ".";
        std::string pattern = (folder / ".doc2x-objects-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw ConversionError(Failure::WriteFailed, "cannot make a temporary folder: " +
                                                            std::string(std::strerror(errno)));
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Copies each embedded object of the Word document into scratch as a
// compound file of its own; an object that cannot be read is a line in
// leftOut and the others are kept.
std::vector<std::filesystem::path> copyEmbeddedObjects(CompoundFile& file,
                                                       const std::filesystem::path& output,
                                                       std::optional<ScratchFolder>& scratch,
                                                       std::vector<std::string>& leftOut) {
    std::vector<std::filesystem::path> copied;
    const std::vector<std::string> names = file.storagesIn(kObjectPool, kMaxEmbeddedObjects + 1);
    if (names.size() > kMaxEmbeddedObjects)
        leftOut.push_back("more than " + std::to_string(kMaxEmbeddedObjects) +
                          " embedded objects; those after the first " +
                          std::to_string(kMaxEmbeddedObjects) + " are");
    for (std::size_t i = 0; i < names.size() && i < kMaxEmbeddedObjects; ++i) {
        if (!scratch) scratch.emplace(output);
        const std::filesystem::path to =
            scratch->path() / ("object" + std::to_string(i + 1) + ".bin");
        try {
            file.copyStorage(kObjectPool, names[i], to);
            copied.push_back(to);
        } catch (const ConversionError& e) {
            if (e.failure() != Failure::Damaged) throw;
            leftOut.push_back(std::string("embedded object ") + kObjectPool + "/" + names[i] +
                              ": " + e.what());
            std::error_code ignored;
            std::filesystem::remove(to, ignored);
        }
    }
    return copied;
}

}  // namespace

CommandLine parseCommandLine(Tool tool, const std::vector<std::string>& args) {
    const std::string usage =
        std::string("usage: ") + toolName(tool) + " DOCUMENT -o OUTPUT.docx|.dotx|.pptx|.xlsx";
    // One line, like every message of the tools.
    CommandLine line;
    bool haveInput = false;
    bool haveOutput = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o") {
            if (haveOutput || i + 1 >= args.size()) throw ConversionError(Failure::Usage, usage);
            line.output = args[++i];
            haveOutput = true;
        } else if (!haveInput && !args[i].empty()) {
            line.input = args[i];
            haveInput = true;
        } else {
            throw ConversionError(Failure::Usage, usage);
        }
    }
    if (!haveInput || !haveOutput) throw ConversionError(Failure::Usage, usage);
    auto kind = packageKindFor(line.output);
    if (!kind)
        throw ConversionError(Failure::Usage,
                              "the output name must end in .docx, .dotx, .pptx or .xlsx: " +
                                  line.output.string() + "; " + usage);
    line.kind = *kind;
    return line;
}

BlipCollection collectPictures(Tool tool, CompoundFile& file) {
    rejectEncryptedPackage(file);
    switch (tool) {
        case Tool::Doc2x: return wordPictures(file);
        case Tool::Ppt2x: return powerPointPictures(file);
        case Tool::Xls2x: break;
    }
    return excelPictures(file);
}

int runConverter(Tool tool, const std::vector<std::string>& args, std::ostream& err) {
    using glimmer::tool::OneLine;
    CommandLine line;
    try {
        line = parseCommandLine(tool, args);
    } catch (const ConversionError& e) {
        err << toolName(tool) << ": " << OneLine(e.what()) << '\n';
        return exitCodeOf(e.failure());
    }
    auto say = [&](const std::string& message) {
        err << toolName(tool) << ": " << OneLine(line.input.string()) << ": " << OneLine(message)
            << '\n';
    };
    auto removeOutput = [&] {
        std::error_code ignored;
        std::filesystem::remove(line.output, ignored);
    };
    try {
        auto file = CompoundFile::open(line.input);
        BlipCollection found = collectPictures(tool, *file);
        std::vector<std::string> leftOut = found.damage();
        std::vector<BlipRef> pictures = found.takeBlips();
        std::erase_if(pictures, [&](const BlipRef& blip) {
            auto why = whyUnreadable(blip);
            if (why) leftOut.push_back(*why);
            return why.has_value();
        });
        std::optional<ScratchFolder> scratch;
        const std::vector<std::filesystem::path> embedded =
            tool == Tool::Doc2x ? copyEmbeddedObjects(*file, line.output, scratch, leftOut)
                                : std::vector<std::filesystem::path>{};
        for (const std::string& why : leftOut) say(why + "; left out");
        if (!leftOut.empty() && pictures.empty() && embedded.empty()) {
            say("damaged document: no picture could be read; nothing written");
            removeOutput();
            return glimmer::tool::kExitDamagedInput;
        }
        writePackage(line.output, line.kind, pictures, embedded);
        return leftOut.empty() ? glimmer::tool::kExitDone : glimmer::tool::kExitDamagedInput;
    } catch (const ConversionError& e) {
        say(e.what());
        removeOutput();
        return exitCodeOf(e.failure());
    } catch (const std::exception& e) {
        // Out of memory or a library's own error while reading: sizes come
        // from the document, so it is the document that cannot be used.
        say(e.what());
        removeOutput();
        return glimmer::tool::kExitDamagedInput;
    }
}

}  // namespace b2x
