#include "Converter.h"

#include <optional>
#include <system_error>

#include "ConversionError.h"
#include "EmbeddedObjects.h"
#include "ExcelPictures.h"
#include "PictureReader.h"
#include "PowerPointObjects.h"
#include "PowerPointSlides.h"
#include "ToolExitCodes.h"
#include "WordPictures.h"
#include "WordStories.h"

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

std::vector<EmbeddedObject> wordEmbeddedObjects(CompoundFile& file) {
    std::vector<EmbeddedObject> objects;
    for (const std::string& name : file.storagesIn(kObjectPool, kMaxEmbeddedObjects + 1))
        objects.push_back({std::string(kObjectPool) + "/" + name,
                           [&file, name](const std::filesystem::path& to) {
                               try {
                                   file.copyStorage(kObjectPool, name, to);
                               } catch (const CompoundFileError& e) {
                                   throw asConversionError(e);
                               }
                           }});
    return objects;
}

// A workbook keeps each embedded object (a document, a workbook, a
// presentation, an OLE package) as a top-level storage named "MBD" and
// eight hex digits.
bool isWorkbookObjectName(const std::string& name) {
    return name.size() > 3 && (name[0] == 'M' || name[0] == 'm') && (name[1] == 'B' || name[1] == 'b') &&
           (name[2] == 'D' || name[2] == 'd');
}

std::vector<EmbeddedObject> excelEmbeddedObjects(CompoundFile& file) {
    std::vector<EmbeddedObject> objects;
    // Storages of other names (none that Excel writes) are passed by: the
    // bound asks for enough names that a thousand objects still come.
    for (const std::string& name : file.topStorages(4 * (kMaxEmbeddedObjects + 1))) {
        if (!isWorkbookObjectName(name)) continue;
        if (objects.size() > kMaxEmbeddedObjects) break;
        objects.push_back({name, [&file, name](const std::filesystem::path& to) {
                               try {
                                   file.copyStorage("", name, to);
                               } catch (const CompoundFileError& e) {
                                   throw asConversionError(e);
                               }
                           }});
    }
    return objects;
}

std::vector<EmbeddedObject> powerPointEmbeddedObjects(CompoundFile& file,
                                                      std::vector<std::string>& leftOut) {
    std::vector<EmbeddedObject> objects;
    ByteSource* document = file.stream("PowerPoint Document");
    if (!document) return objects;
    std::vector<PowerPointObject> found;
    try {
        found =
            findPowerPointObjects(*document, file.stream("Current User"), kMaxEmbeddedObjects + 1);
    } catch (const ConversionError& e) {
        if (e.failure() != Failure::Damaged) throw;
        leftOut.push_back(std::string("the embedded objects cannot be found: ") + e.what() +
                          "; they are");
    }
    for (std::size_t i = 0; i < found.size(); ++i)
        objects.push_back({std::to_string(i + 1) + " (persist id " +
                               std::to_string(found[i].persistId) + ")",
                           [document, object = found[i]](const std::filesystem::path& to) {
                               writePowerPointObject(*document, object, to);
                           }});
    return objects;
}

// PowerPoint 97's "PowerPoint 95 & 97" format: the 97-2003 presentation
// whole in this storage beside the PowerPoint 95 streams.
constexpr const char* kDualStorage = "PP97_DUALSTORAGE";

}  // namespace

CompoundFile& documentStorage(Tool tool, CompoundFile& file, std::unique_ptr<CompoundFile>& held) {
    rejectEncryptedPackage(file);
    if (tool != Tool::Ppt2x) return file;
    std::unique_ptr<CompoundFile> copy = file.openStorage(kDualStorage);
    if (!copy || !copy->stream("PowerPoint Document")) return file;
    held = std::move(copy);
    return *held;
}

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

std::vector<EmbeddedObject> collectEmbeddedObjects(Tool tool, CompoundFile& file,
                                                   std::vector<std::string>& leftOut) {
    switch (tool) {
        case Tool::Doc2x: return wordEmbeddedObjects(file);
        case Tool::Ppt2x: return powerPointEmbeddedObjects(file, leftOut);
        case Tool::Xls2x: break;
    }
    return excelEmbeddedObjects(file);
}

std::optional<PicturePlaces> picturePlaces(Tool tool, PackageKind kind, CompoundFile& file,
                                           const std::vector<BlipRef>& pictures) {
    if (tool == Tool::Ppt2x && kind == PackageKind::Presentation)
        return readSlidePictures(
            {file.stream("PowerPoint Document"), file.stream("Current User"), file.stream("Pictures")},
            pictures);
    if (tool == Tool::Doc2x && (kind == PackageKind::WordDocument || kind == PackageKind::WordTemplate))
        return readWordStories(
            {file.stream("WordDocument"), file.stream("0Table"), file.stream("1Table"), file.stream("Data")},
            pictures);
    return std::nullopt;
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
        auto opened = CompoundFile::open(line.input);
        std::unique_ptr<CompoundFile> held;
        CompoundFile* file = &documentStorage(tool, *opened, held);
        BlipCollection found = collectPictures(tool, *file);
        std::vector<std::string> leftOut = found.damage();
        std::vector<BlipRef> pictures = found.takeBlips();
        std::erase_if(pictures, [&](const BlipRef& blip) {
            auto why = whyUnreadable(blip);
            if (why) leftOut.push_back(*why);
            return why.has_value();
        });
        std::optional<ScratchFolder> scratch;
        const std::vector<std::filesystem::path> embedded = copyEmbeddedObjects(
            collectEmbeddedObjects(tool, *file, leftOut), line.output, scratch, leftOut);
        for (const std::string& why : leftOut) say(why + "; left out");
        if (!leftOut.empty() && pictures.empty() && embedded.empty()) {
            say("damaged document: no picture could be read; nothing written");
            removeOutput();
            return glimmer::tool::kExitDamagedInput;
        }
        const std::optional<PicturePlaces> places = picturePlaces(tool, line.kind, *file, pictures);
        writePackage(line.output, line.kind, pictures, embedded, places ? &*places : nullptr);
        return leftOut.empty() ? glimmer::tool::kExitDone : glimmer::tool::kExitDamagedInput;
    } catch (const ConversionError& e) {
        say(e.what());
        removeOutput();
        return exitCodeOf(e.failure());
    } catch (const CompoundFileError& e) {
        say(e.what());
        removeOutput();
        return exitCodeOf(failureOf(e.kind()));
    } catch (const std::exception& e) {
        // Out of memory or a library's own error while reading: sizes come
        // from the document, so it is the document that cannot be used.
        say(e.what());
        removeOutput();
        return glimmer::tool::kExitDamagedInput;
    }
}

}  // namespace b2x
