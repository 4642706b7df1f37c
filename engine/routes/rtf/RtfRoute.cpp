/*
 * Checks that a document begins as RTF, then takes its pictures from one RtfPictureReader in
 * document order and writes each to a target of its own. The reader is shared with
 * HarvestRtfObject, which gets the items that are object data. A refused picture is noted and the
 * loop goes on, since NextPicture skips whatever was left unread; an ExtractionCut ends the loop.
 * Errors from finding the next picture or opening the document reach Harvest, which reports the
 * document as unreadable.
 */
#include "RtfRoute.h"

#include <cerrno>
#include <system_error>
#include <unistd.h>

#include "AtomicFile.h"
#include "RtfEmbeddedObject.h"
#include "RtfPictureFile.h"
#include "RtfPictureReader.h"
#include "StreamSource.h"

namespace glimmer {

namespace {

// A picture file written through AtomicFile, patched in place where a
// header's sizes are known only at the end.
class AtomicPictureOutput : public PictureOutput {
public:
    explicit AtomicPictureOutput(AtomicFile& file) : file_(file) {}
    void Append(const void* data, std::size_t size) override { file_.write(data, size); }
    void Patch(std::uint64_t offset, const void* data, std::size_t size) override { file_.writeAt(offset, data, size); }

private:
    // Not owned: the file must outlive this object, so HarvestPictures declares it first.
    AtomicFile& file_;
};

// RTF begins "{\rtf"; some writers put white space before it.
bool LooksLikeRtf(const std::string& path) {
    FileStreamSource source(path);
    std::uint8_t head[64];
    std::size_t n = 0;
    // One read may return fewer bytes than asked for, so it is repeated until the buffer is full
    // or the file ends.
    while (n < sizeof head) {
        const std::size_t got = source.Read(std::span<std::uint8_t>(head + n, sizeof head - n));
        if (got == 0) break;
        n += got;
    }
    std::size_t i = 0;
    while (i < n && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n')) ++i;
    // The signature must lie wholly within the 64 bytes read: after 59 bytes of white space it
    // still fits, after 60 it does not. An empty file fails here too.
    return n - i >= 5 && std::string_view(reinterpret_cast<const char*>(head + i), 5) == "{\\rtf";
}

std::string PictureName(const RtfPicture& picture) {
    return "picture " + std::to_string(picture.number) + " (at byte " + std::to_string(picture.offset) + ")";
}

void HarvestPictures(JobContext& context, RtfPictureReader& reader) {
    while (std::optional<RtfPicture> picture = reader.NextPicture()) {
        if (context.StopHere() || context.OutputLimitReached()) return;
        if (picture->objectData) {
            HarvestRtfObject(context, reader, *picture);
            continue;
        }
        // Asked before a target is claimed, so a refused kind takes no name. The number is already
        // given: if picture 2 is refused, the next is still image3.
        try {
            CheckRtfPictureKind(*picture);
        } catch (const RtfPictureRefused& e) {
            context.LosePicture(JobStatus::Unsupported, PictureName(*picture) + ": " + e.what() + "; left out");
            continue;
        }
        // Outside the catch below: a destination that cannot be made ends the job.
        const FileTarget target = context.ClaimTarget("image" + std::to_string(picture->number) + "." +
                                                       std::string(RtfPictureSuffix(picture->kind)));
        // The order matters: the picture is recorded only after commit, and an exception from the
        // writer skips both steps.
        try {
            AtomicFile file(target);
            AtomicPictureOutput out(file);
            const std::uint64_t bytes = WriteRtfPicture(reader, *picture, out, context.Bounds());
            file.commit();
            context.RecordPicture(target, PictureSource{PictureName(*picture), std::nullopt, picture->number}, bytes);
        } catch (const RtfPictureRefused& e) {
            context.LosePicture(e.unsupported() ? JobStatus::Unsupported : JobStatus::Damaged,
                                PictureName(*picture) + ": " + e.what() + "; left out");
        } catch (const ExtractionCut& e) {
            if (e.why() == ExtractionCut::Why::OutputLimit)
                context.ReachOutputLimit(PictureName(*picture));
            else
                context.StopHere();
            return;
        } catch (const std::system_error& e) {
            context.LosePicture(JobStatus::Failed, std::string(e.what()) + "; " + PictureName(*picture) + " left out");
        }
    }
}

}  // namespace

void RtfRoute::Harvest(JobContext& context) const {
    try {
        if (!LooksLikeRtf(context.InputPath())) {
            context.DocumentTrouble(JobStatus::Damaged, "not a Rich Text Format document (it does not begin with {\\rtf)");
            // The early return bypasses the Pause at the end, so it is called here as well.
            context.Pause();
            return;
        }
        FileStreamSource source(context.InputPath());
        RtfPictureReader reader(source);
        // Has to come before the first NextPicture, because the reader decides about an \objdata
        // group at the moment it opens.
        if (context.options.ReadEmbedded) reader.HandOutObjectData();
        HarvestPictures(context, reader);
    } catch (const std::system_error& e) {
        // Opening or reading the document itself failed.
        context.DocumentTrouble(JobStatus::Unreadable, std::string("cannot read the document (") + e.what() + ")");
    }
    context.Pause();
}

}  // namespace glimmer
