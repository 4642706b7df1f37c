// What HarvestOleObject does (EmbeddedOleObject.h), in the module
// modules/ole.so (see RouteModule.h): libgsf and GLib, which read the
// compound file, are loaded only when a document holds an OLE object.
#include <system_error>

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

std::string WorkName(JobContext& context, const std::string& what) {
    return context.JobWorkFolder() + "/embedded-" + std::to_string(context.Inside().size()) + "-" + what;
}

enum class OleContent { Other, Word, PowerPoint, Excel, EncryptedPackage, OpenXmlPackage, Package };

OleContent ContentOf(CompoundFile& file) {
    if (file.stream("EncryptedPackage")) return OleContent::EncryptedPackage;
    if (file.stream("WordDocument")) return OleContent::Word;
    if (file.stream("PowerPoint Document")) return OleContent::PowerPoint;
    if (file.stream("Workbook") || file.stream("Book")) return OleContent::Excel;
    if (file.stream("Package")) return OleContent::OpenXmlPackage;
    if (file.stream("\x01Ole10Native")) return OleContent::Package;
    return OleContent::Other;
}

void HarvestCompoundFile(JobContext& context, const std::string& path, bool packageAllowed);

// Office 2007 and later embed an Office Open XML document as its package,
// byte for byte, in a "Package" stream of the object.
void HarvestOpenXmlPackage(JobContext& context, ByteSource& stream) {
    WorkFile copy(WorkName(context, "package.zip"));
    if (!CopyOutOfSource(context, stream, 0, stream.size(), "the embedded package", copy.path())) return;
    if (ReadFileSignature(copy.path()) != FileSignature::Zip) {
        context.AddNote("an embedded package that is no ZIP archive; not opened");
        return;
    }
    const auto reading = context.ReadInstead(copy.path(), JobContext::Origin::Embedded);
    ContainerRoute::HarvestPackage(context);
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
        case OleContent::OpenXmlPackage: HarvestOpenXmlPackage(context, *file->stream("Package")); break;
        case OleContent::Package:
            // A package in a package is no document: a chain of them ends here.
            if (packageAllowed)
                HarvestOlePackage(context, *file->stream("\x01Ole10Native"),
                                  [&context](const std::string& copy) { HarvestCompoundFile(context, copy, false); });
            break;
        case OleContent::Other: break;
    }
}

}  // namespace

}  // namespace glimmer

void GlimmerdocHarvestOleObject(glimmer::JobContext& context, const std::string& path) {
    glimmer::HarvestCompoundFile(context, path, true);
}
