#pragma once
// One document to process, where and how its pictures are saved, and, once
// processed, the outcome. The job list is the only channel between a front
// end and the engine: the engine reads the inputs and writes the outcome back
// into the same record. The document path is never changed by the engine.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "JobStatus.h"
#include "PictureDimensions.h"

namespace glimmer {

class OriginAttributes;

// Where a written picture was found inside its document. Each field is set
// where the route knows it: the archive entry (containers, the converted
// package of a legacy document, unpacked help files), the object id (Flash),
// the position in the legacy document's picture store.
struct PictureSource {
    std::string Entry;
    std::optional<int> ObjectId;
    std::optional<int> StoreIndex;
};

// Where a picture came from, by what the route knew: the entry of the
// archive, the object id of a Flash movie ("object 5"), the place in a legacy
// store ("picture 3"); "" when nothing is known.
std::string SourceText(const PictureSource& source);

// Where in the document a picture is shown, read from the document's
// relationships and manifests (nothing is laid out). Each list is empty where
// it does not apply or is not known.
struct SpinePlace {
    int Position = 0;  // from 1, in reading order
    std::string Href;  // the chapter's file, as the package names it
};

struct PictureProvenance {
    std::vector<int> Slides;          // presentations: slide numbers from 1, in presentation order
    std::vector<std::string> Sheets;  // spreadsheets: sheet names
    std::vector<int> Pages;           // PDF, XPS: page numbers from 1
    std::vector<SpinePlace> Spine;    // EPUB: the chapters that show it
    std::vector<std::string> Parts;   // Word: body, header, footer, footnotes, endnotes, comments
    std::optional<bool> Used;         // false: no part of the document references it
    std::vector<std::string> Inside;  // embedded parts holding it, outermost first
};

struct WrittenPicture {
    std::string Path;  // full path of the file written
    PictureSource Source;
    std::uint64_t Bytes = 0;
    // SHA-256 of the file's bytes, 64 lowercase hex digits, taken as they
    // were written.
    std::string Sha256;
    std::string MediaType;  // "image/png", ... from the picture's suffix
    PictureProvenance Provenance;
    // Read from the picture's header when asked for (a listing, a filter by
    // pixel size); unset otherwise or when the header gives none.
    std::optional<PixelSize> Pixels;
    // A picture drawn through a mask written as a picture of its own (a PDF
    // soft or stencil mask): the full path of that file, the same for every
    // picture that shares the mask, which is written once; empty otherwise.
    std::string Mask;
    // A file was at its name and was replaced (a former run's picture of
    // the same document, or a file of unknown origin).
    bool Replaced = false;
};

// Why the picture filter left a picture out.
enum class LeftOutReason { MediaType, Size, Pixels, Duplicate };

// A picture found and left out: as it would have been written (its Path is
// the name it had), why, and for a duplicate the file that holds its bytes.
struct LeftOutPicture {
    WrittenPicture Picture;
    LeftOutReason Why = LeftOutReason::MediaType;
    std::string DuplicateOf;
};

struct ExtractionJob {
    // Inputs.
    std::string DocumentPath;   // the document the user named
    std::string OutputFolder;   // may end with '/'; the engine drops one trailing '/' ("" is the root)
    std::string BaseName;       // prefix of saved names, source of the per-document folder
    int FolderPerDocument = 0;  // 1: a folder per document; 0: prefixed names in OutputFolder

    // Outcome: the texts the wizard shows.
    std::string ResultMessage;
    std::int64_t ImageCount = 0;
    bool HasError = false;

    // Outcome: what programs read.
    JobStatus Status = JobStatus::NoPictures;
    std::vector<WrittenPicture> Pictures;   // in the order written
    std::vector<std::string> WrittenFiles;  // the paths of Pictures, for callers that want only those
    std::vector<LeftOutPicture> LeftOut;    // found but left out by the picture filter, in the order found
    std::string ErrorDetail;                // why the error path ran (not shown by the wizard)
    bool PasswordRequested = false;         // encrypted document or encrypted pictures
    // Why a document gave fewer pictures than it holds, or how it was read:
    // one line per reason, each said once.
    std::vector<std::string> Notes;
};

// The jobs of one run, numbered from 1 as the window and the runner count them.
class JobList {
public:
    JobList() = default;
    explicit JobList(std::vector<ExtractionJob> jobs) : jobs_(std::move(jobs)) {}

    int Count() const { return static_cast<int>(jobs_.size()); }
    bool empty() const { return jobs_.empty(); }
    // 1-based; throws std::out_of_range outside 1..Count().
    ExtractionJob& at(int index) { return jobs_.at(static_cast<std::size_t>(index - 1)); }
    const ExtractionJob& at(int index) const { return jobs_.at(static_cast<std::size_t>(index - 1)); }
    std::vector<ExtractionJob>& jobs() { return jobs_; }
    const std::vector<ExtractionJob>& jobs() const { return jobs_; }

private:
    std::vector<ExtractionJob> jobs_;
};

// The single-document page's rules: one job from the page's four values.
// txtBasename is the document's file name without its extension.
JobList BuildSingleDocumentJobList(const std::string& txtInput, const std::string& txtOutput,
                                   const std::string& txtBasename, int chkCreateFolders);

// One document's job by the batch page's rules, before names are made
// distinct: BaseName is its file name with the extension.
ExtractionJob BatchJobFor(const std::string& documentPath, int optBatchOutput, const std::string& txtBatchOutput,
                          int chkBatchCreateFolders);

// The batch page's rules: one job per document, in list order. With
// optBatchOutput 0 each document's own folder (with its trailing '/') is the
// output folder; with 1, txtBatchOutput. BaseName is the file name with its
// extension, as the batch list shows it, until MakeBaseNamesDistinct
// (DistinctBaseNames.h) renames the later of documents whose pictures would
// meet in one output folder, or whose folder per document holds another
// document's pictures (read through origins; null reads the files' own
// attributes, as the run does).
JobList BuildBatchJobList(const std::vector<std::string>& documentPaths, int optBatchOutput,
                          const std::string& txtBatchOutput, int chkBatchCreateFolders,
                          std::shared_ptr<const OriginAttributes> origins = nullptr);

}  // namespace glimmer
