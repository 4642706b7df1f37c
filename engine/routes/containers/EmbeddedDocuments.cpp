#include "EmbeddedDocuments.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "ContainerRoute.h"
#include "DocumentKinds.h"
#include "EmbeddedOleObject.h"
#include "FileSignature.h"
#include "NameAllocator.h"
#include "PathHelpers.h"
#include "SafeName.h"
#include "WorkFile.h"

namespace glimmer {

namespace {

std::string LowerSuffix(const std::string& fileName) {
    const std::size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? std::string() : LowerAscii(fileName.substr(dot + 1));
}

// A part worth copying out: a document the container route reads, or an
// OLE object (a compound file whose content says what it holds).
bool MayBeDocument(const ZipEntryInfo& entry) {
    const DocumentKind* kind = KindForPath(entry.fileName);
    if (kind && kind->route == RouteId::Container) return true;
    return IsOleObjectName(entry.fileName);
}

// Where one embedded part is copied in the job's work folder: one name per
// depth, so a part inside a part never takes its parent's copy.
std::string PartCopyPath(JobContext& context, const std::string& suffix) {
    return context.JobWorkFolder() + "/embedded-" + std::to_string(context.Inside().size() + 1) +
           (suffix.empty() ? std::string() : "." + suffix);
}

// Copies the part out; false (with a note) when it could not be. The copy
// is written all the same: it counts against the output limit. A part lost
// to the limit, to damage or to a work folder that takes no more leaves the
// document partial.
bool CopyPart(JobContext& context, ZipReader& reader, const ZipEntryInfo& entry, const std::string& copy) {
    try {
        const ZipReader::Extraction done = reader.extract(entry, copy, true, context.Bounds());
        if (done.outcome == ZipReader::Outcome::Written) {
            context.CountWorkCopy(done.bytes);
            return true;
        }
        context.AddNote(entry.path + ": an encrypted embedded document; its pictures are left out");
    } catch (const ZipExtractionCut& e) {
        if (e.why() == ZipExtractionCut::Why::OutputLimit)
            context.LosePicture(JobStatus::Damaged,
                                entry.path + ": an embedded document larger than what is left of the output limit; "
                                             "its pictures are left out");
        else
            context.StopHere();
    } catch (const ZipEntryDamaged& e) {
        context.LosePicture(JobStatus::Damaged, std::string(e.what()) + "; the embedded document's pictures are left out");
    } catch (const std::system_error& e) {
        context.LosePicture(JobStatus::Failed, entry.path + ": the embedded document could not be copied out (" +
                                                   e.what() + "); its pictures are left out");
    }
    return false;
}

void HarvestPart(JobContext& context, ZipReader& reader, const ZipEntryInfo& entry) {
    WorkFile copy(PartCopyPath(context, LowerSuffix(entry.fileName)));
    if (!CopyPart(context, reader, entry, copy.path())) return;
    const FileSignature signature = ReadFileSignature(copy.path());
    if (signature != FileSignature::Zip && signature != FileSignature::CompoundFile) {
        if (KindForPath(entry.fileName))
            context.AddNote(entry.path + ": an embedded document that is no ZIP archive; not opened");
        return;
    }
    ReadEmbedded(context, entry.path, CutUtf8(entry.fileName, kMaxFileNameBytes),
                 [&] { HarvestEmbeddedCopy(context, copy.path(), signature); });
}

}  // namespace

bool IsEmbeddingsFolder(std::string_view directory) {
    const std::string lower = LowerAscii(directory);
    constexpr std::string_view kName = "embeddings";
    if (lower == kName) return true;
    return lower.size() > kName.size() && lower.ends_with(kName) && lower[lower.size() - kName.size() - 1] == '/';
}

void ReadEmbedded(JobContext& context, const std::string& partPath, const std::string& placeName,
                  const std::function<void()>& read) {
    try {
        context.EnterEmbedded(partPath, placeName);
        struct Leave {
            JobContext& context;
            ~Leave() { context.LeaveEmbedded(); }
        } leave{context};
        read();
    } catch (const std::system_error& e) {
        // Out of the embedded document again: the job's own destination
        // failing ends the job as it always does.
        context.Destination();
        context.LosePicture(JobStatus::Failed, partPath + ": " + e.what() + "; the embedded document's pictures are left out");
    }
}

void HarvestEmbeddedCopy(JobContext& context, const std::string& copyPath, FileSignature signature) {
    const auto reading = context.ReadInstead(copyPath, JobContext::Origin::Embedded);
    if (signature == FileSignature::Zip)
        ContainerRoute::HarvestPackage(context);
    else
        HarvestOleObject(context, copyPath);
}

void HarvestEmbeddedDocuments(JobContext& context, ZipReader& reader) {
    if (!context.options.ReadEmbedded) return;
    for (const ZipEntryInfo& entry : reader.entries()) {
        if (!IsEmbeddingsFolder(entry.directory) || !IsSafeFileName(entry.fileName)) continue;
        if (!MayBeDocument(entry)) continue;
        if (context.StopHere() || context.OutputLimitReached()) break;
        if (context.Inside().size() >= kMaxEmbeddedDepth) {
            context.AddNote(entry.path + ": embedded more than " + std::to_string(kMaxEmbeddedDepth) +
                            " documents deep; not opened");
            continue;
        }
        if (!context.MayOpenEmbedded(entry.path)) break;
        HarvestPart(context, reader, entry);
    }
}

}  // namespace glimmer
