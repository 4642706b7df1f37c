/*
 * Turns one OLE object of an RTF document into pictures by opening its native data as a document
 * of its own. The object's header is read first, then its data are streamed from the reader into a
 * work file, and that file is handed to the package, OLE object or signature-driven harvester
 * inside ReadEmbedded. The reader moves forward through all of this, so the header must be read
 * before the copy. Trouble in the object is reported through the job context and ends this object
 * without an exception.
 */
#include "RtfEmbeddedObject.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "AtomicFile.h"
#include "ByteSource.h"
#include "ContainerRoute.h"
#include "EmbeddedDocuments.h"
#include "EmbeddedOleObject.h"
#include "FileDescriptor.h"
#include "FileSignature.h"
#include "RtfObjectData.h"
#include "WorkFile.h"

namespace glimmer {

namespace {

// Objects are copied in pieces of this size, so memory use does not grow with the size the header
// declares.
constexpr std::size_t kCopyChunk = 64 * 1024;

// A file in the work folder read at any offset.
class WorkFileSource final : public ByteSource {
public:
    WorkFileSource(const std::string& path, std::uint64_t size)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)), size_(size), name_(path) {
        if (!fd_.valid()) throw std::system_error(errno, std::generic_category(), "cannot read " + path);
    }
    std::uint64_t size() const override { return size_; }
    // All or nothing for the caller: true means that all n bytes were read. pread may return fewer
    // bytes than asked for, so the loop moves the pointer, offset and remainder on until nothing
    // is left. On false, out may already hold part of the range.
    bool readAt(std::uint64_t offset, void* out, std::size_t n) override {
        if (!contains(offset, n)) return false;
        auto* to = static_cast<char*>(out);
        while (n > 0) {
            const ssize_t got = ::pread(fd_.get(), to, n, static_cast<off_t>(offset));
            // A signal before any byte arrived is no failure; the same read is tried again.
            if (got < 0 && errno == EINTR) continue;
            // Zero means the file is shorter than the size given to the constructor; without this
            // test the loop would not end.
            if (got <= 0) return false;
            to += got;
            offset += static_cast<std::uint64_t>(got);
            n -= static_cast<std::size_t>(got);
        }
        return true;
    }
    const std::string& name() const override { return name_; }

private:
    FileDescriptor fd_;
    std::uint64_t size_;
    std::string name_;
};

// While the object is read, its pictures go under its part.

// Copies the native data to path, an OLE package with the 4-byte size in
// front that its stream has; false (with a note) when they could not be.
bool CopyNativeData(JobContext& context, RtfPictureReader& reader, const std::string& part,
                    const RtfObjectHeader& header, bool package, const std::string& path) {
    const std::uint64_t bytes = header.nativeSize + (package ? 4 : 0);
    if (bytes > context.OutputLeft()) {
        context.LosePicture(JobStatus::Damaged,
                            part + ": an embedded document larger than what is left of the output limit; "
                                   "its pictures are left out");
        return false;
    }
    // The file counts as made only at commit(). Each early return and exception below leaves this
    // block before that call.
    try {
        AtomicFile out(path);
        if (package) {
            // The size is written low byte first whatever the machine's byte order: 300 becomes 2C
            // 01 00 00. HarvestRtfObject adds these four bytes to the size it gives
            // WorkFileSource, so the two must change together.
            const std::uint8_t size[4] = {static_cast<std::uint8_t>(header.nativeSize),
                                          static_cast<std::uint8_t>(header.nativeSize >> 8),
                                          static_cast<std::uint8_t>(header.nativeSize >> 16),
                                          static_cast<std::uint8_t>(header.nativeSize >> 24)};
            out.write(size, sizeof size);
        }
        std::vector<std::uint8_t> chunk(kCopyChunk);
        for (std::uint64_t done = 0; done < header.nativeSize;) {
            // A stop adds no note here, unlike the other ways to return false.
            if (context.StopHere()) return false;
            // The request is cut to what remains, so bytes that follow the native data are left in
            // the reader. With 70000 bytes of data the requests are at most 65536 and then, after
            // a full first read, 4464.
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), header.nativeSize - done));
            const std::size_t n = reader.ReadData(std::span<std::uint8_t>(chunk.data(), want));
            if (n == 0) {
                context.LosePicture(JobStatus::Damaged, part + ": its data end before the embedded document does; "
                                                              "its pictures are left out");
                return false;
            }
            out.write(chunk.data(), n);
            done += n;
        }
        out.commit();
        // Counted only after the commit, so an abandoned copy is not charged.
        context.CountWorkCopy(bytes);
        return true;
    } catch (const std::system_error& e) {
        // This also takes a system_error raised by the reader, so a document that cannot be read
        // ends here as Failed, while data that end early are Damaged.
        context.LosePicture(JobStatus::Failed, part + ": the embedded document could not be copied out (" +
                                                   e.what() + "); its pictures are left out");
        return false;
    }
}

}  // namespace

// Works in the order of cost: option, header, depth, permission, copy, and only then the opening
// of the copy. Only a refused header is caught at the first step; other exceptions from reading it
// go to the caller.
void HarvestRtfObject(JobContext& context, RtfPictureReader& reader, const RtfPicture& object) {
    if (!context.options.ReadEmbedded) return;
    const std::string part = "object" + std::to_string(object.number);
    std::optional<RtfObjectHeader> header;
    try {
        header = ReadRtfObjectHeader(reader);
    } catch (const RtfObjectRefused& e) {
        context.LosePicture(JobStatus::Damaged, part + " (at byte " + std::to_string(object.offset) + "): " + e.what() +
                                                    "; its pictures are left out");
        return;
    }
    if (!header) return;  // a link or a static picture: its \result shows it
    // Tested after the header, so a link or static picture at this depth passes without a note.
    if (context.Inside().size() >= kMaxEmbeddedDepth) {
        context.AddNote(part + ": embedded more than " + std::to_string(kMaxEmbeddedDepth) +
                        " documents deep; not opened");
        return;
    }
    // What the other classes hold, their content tells: Office's documents
    // and other programs' objects are compound files alike.
    const bool package = header->className == "Package";
    if (!context.MayOpenEmbedded(part)) return;
    // The name carries the depth, so an object met while an outer one is being harvested does not
    // overwrite the outer copy, which is still in use: the outermost is rtf-object-1.bin, one
    // inside it rtf-object-2.bin. The WorkFile must outlive the ReadEmbedded call, which reads
    // from its path.
    WorkFile copy(context.JobWorkFolder() + "/rtf-object-" + std::to_string(context.Inside().size() + 1) + ".bin");
    if (!CopyNativeData(context, reader, part, *header, package, copy.path())) return;
    ReadEmbedded(context, part, part, [&] {
        if (package) {
            // The source's size includes the size field that CopyNativeData put in front.
            WorkFileSource native(copy.path(), header->nativeSize + std::uint64_t{4});
            HarvestOlePackage(context, native, [&context](const std::string& file) { HarvestOleObject(context, file); });
            return;
        }
        // A class other than "Package" is judged by its first bytes, not its name. Content that is
        // neither a compound file nor a ZIP is passed over without a note.
        const FileSignature signature = ReadFileSignature(copy.path());
        if (signature == FileSignature::CompoundFile || signature == FileSignature::Zip)
            HarvestEmbeddedCopy(context, copy.path(), signature);
    });
}

}  // namespace glimmer
