// What HarvestOleObject does (EmbeddedOleObject.h), in the module
// modules/ole.so (see RouteModule.h): libgsf and GLib, which read the
// compound file, are loaded only when a document holds an OLE object.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "AtomicFile.h"
#include "CompoundFile.h"
#include "CompoundFileError.h"
#include "ContainerRoute.h"
#include "ConversionRoute.h"
#include "DocumentKinds.h"
#include "EmbeddedOleObject.h"
#include "FileSignature.h"
#include "PathHelpers.h"
#include "WorkFile.h"
#include "modules/ModuleEntryPoints.h"

namespace glimmer {

namespace {

// The package header's names are short; a header longer than this is none.
constexpr std::size_t kPackageHeadBytes = 8192;
constexpr std::size_t kCopyChunk = 64 * 1024;

std::string WorkName(JobContext& context, const std::string& what) {
    return context.JobWorkFolder() + "/embedded-" + std::to_string(context.Inside().size()) + "-" + what;
}

enum class OleContent { Other, Word, PowerPoint, Excel, EncryptedPackage, Package };

OleContent ContentOf(CompoundFile& file) {
    if (file.stream("EncryptedPackage")) return OleContent::EncryptedPackage;
    if (file.stream("WordDocument")) return OleContent::Word;
    if (file.stream("PowerPoint Document")) return OleContent::PowerPoint;
    if (file.stream("Workbook") || file.stream("Book")) return OleContent::Excel;
    if (file.stream("\x01Ole10Native")) return OleContent::Package;
    return OleContent::Other;
}

// Copies the package's file out of its stream, bounded by what is left of
// the output limit; false (with a note) when it could not be.
bool CopyPackageFile(JobContext& context, ByteSource& stream, const OlePackageHeader& header,
                     const std::string& target) {
    if (header.DataSize > context.OutputLeft()) {
        context.LosePicture(JobStatus::Damaged, "the packaged " + header.FileName +
                        " is larger than what is left of the output limit; its pictures are left out");
        return false;
    }
    try {
        AtomicFile out(target);
        std::vector<char> chunk(kCopyChunk);
        for (std::uint64_t done = 0; done < header.DataSize;) {
            if (context.StopHere()) return false;
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), header.DataSize - done));
            if (!stream.readAt(header.DataOffset + done, chunk.data(), n)) {
                context.LosePicture(JobStatus::Damaged, "the packaged " + header.FileName + " cannot be read; its pictures are left out");
                return false;
            }
            out.write(chunk.data(), n);
            done += n;
        }
        out.commit();
        context.CountWorkCopy(header.DataSize);
        return true;
    } catch (const std::system_error& e) {
        context.LosePicture(JobStatus::Failed, "the packaged " + header.FileName + " could not be copied out (" + e.what() +
                        "); its pictures are left out");
        return false;
    }
}

void HarvestCompoundFile(JobContext& context, const std::string& path, bool packageAllowed);

void HarvestOlePackage(JobContext& context, CompoundFile& file) {
    ByteSource& stream = *file.stream("\x01Ole10Native");
    std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(stream.size(), kPackageHeadBytes)), '\0');
    if (!stream.readAt(0, head.data(), head.size())) {
        context.LosePicture(JobStatus::Damaged, "an OLE package that cannot be read; its pictures are left out");
        return;
    }
    const std::optional<OlePackageHeader> header = ReadOlePackageHeader(head, stream.size());
    if (!header) {
        context.LosePicture(JobStatus::Damaged, "a damaged OLE package; its pictures are left out");
        return;
    }
    const DocumentKind* kind = KindForPath(header->FileName);
    if (!kind || (kind->route != RouteId::Container && !IsLegacyOfficeKind(kind))) return;  // holds no document we read
    if (!context.MayOpenEmbedded(header->FileName)) return;
    const std::size_t dot = header->FileName.rfind('.');
    WorkFile copy(WorkName(context, "package" + LowerAscii(header->FileName.substr(dot))));
    if (!CopyPackageFile(context, stream, *header, copy.path())) return;
    switch (ReadFileSignature(copy.path())) {
        case FileSignature::Zip: {
            const auto reading = context.ReadInstead(copy.path(), JobContext::Origin::Embedded);
            ContainerRoute::HarvestPackage(context);
            break;
        }
        // A package in a package is no document: a chain of them ends here.
        case FileSignature::CompoundFile: {
            const auto reading = context.ReadInstead(copy.path(), JobContext::Origin::Embedded);
            HarvestCompoundFile(context, copy.path(), false);
            break;
        }
        default: context.AddNote("the packaged " + header->FileName + " is no document Glimmerdoc reads; not opened");
    }
}

// Reads the compound file at path, which the context reads (a converter
// converts the context's input).
void HarvestCompoundFile(JobContext& context, const std::string& path, bool packageAllowed) {
    std::unique_ptr<CompoundFile> file;
    try {
        file = CompoundFile::open(path);
    } catch (const CompoundFileError& e) {
        context.LosePicture(JobStatus::Damaged,
                            std::string("a damaged embedded object (") + e.what() + "); its pictures are left out");
        return;
    }
    switch (ContentOf(*file)) {
        case OleContent::EncryptedPackage:
            context.AddNote("an encrypted embedded document (password protected); its pictures are left out");
            break;
        case OleContent::Word:
        case OleContent::PowerPoint:
        case OleContent::Excel: {
            // Our converter of its kind writes a package of its pictures;
            // the converter's end is a note.
            const OleContent content = ContentOf(*file);
            file.reset();
            if (content == OleContent::PowerPoint)
                ConvertThenHarvest(context, ConverterId::Ppt2x, "pptx");
            else if (content == OleContent::Excel)
                ConvertThenHarvest(context, ConverterId::Xls2x, "xlsx");
            else
                ConvertThenHarvest(context, ConverterId::Doc2x, "docx");
            break;
        }
        case OleContent::Package:
            if (packageAllowed) HarvestOlePackage(context, *file);
            break;
        case OleContent::Other: break;
    }
}

}  // namespace

}  // namespace glimmer

void GlimmerdocHarvestOleObject(glimmer::JobContext& context, const std::string& path) {
    glimmer::HarvestCompoundFile(context, path, true);
}
