#pragma once
// What an engine is set up with: its folders, the converters' runner, the
// pause, the stop, the limits and the picture filter. Its own header so that
// the layers below the engine entry (JobContext, the routes) need not see it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ExtractionJob.h"
#include "PictureFilter.h"

namespace glimmer {

class ConsoleRunner;
class OriginAttributes;

// How far a document has got: the pictures it has written so far (kept or
// left out), how many its route expects (0 when the route cannot know
// before it has read them all), and the bytes written.
struct PictureProgress {
    std::uint64_t Done = 0;
    std::uint64_t Expected = 0;
    std::uint64_t Bytes = 0;
};

struct EngineOptions {
    // The process's private work folder (see PrivateWorkFolder); each job
    // makes its own folder inside it.
    std::string WorkFolder;
    // The application folder: the converter tools live in its subfolders.
    std::string AppFolder;
    // The pause at the start of every job and after each container
    // extraction: none in the programs; tests of the wizard set one to see
    // its pages between the steps.
    int PauseMilliseconds = 0;
    // Runs the converter tools; when null, a runner that starts processes.
    std::shared_ptr<const ConsoleRunner> Runner;
    // With the runner that starts processes: each worker of RunJobs keeps one
    // process of each converter that can serve running for its documents
    // (WorkerConsoleRunner.h) instead of starting one per document.
    bool KeepConvertersRunning = true;
    // Given "Password protected documents are not yet supported..." once
    // per document whose archive holds encrypted pictures. Called on the
    // thread that processes the job; it may block until the user has read it.
    std::function<void(const ExtractionJob& job, const std::string& message)> PasswordNotice;
    // Told after every picture a document writes. Called on the thread that
    // processes the job, with the route waiting: it must be quick.
    std::function<void(const ExtractionJob& job, const PictureProgress& progress)> PictureWritten;
    // When it turns true, the job in progress stops before its next picture
    // and ends Stopped; what was written stays.
    const std::atomic<bool>* StopRequested = nullptr;
    // The most a document may write: unset, 100 times the document's size
    // and at least 1 GiB; 0, no limit. A picture that would pass it is
    // removed and the document ends there (a small file that inflates to
    // gigabytes is no document).
    std::optional<std::uint64_t> MaxOutputBytes;
    // Documents embedded in a document (a spreadsheet in a report, a
    // presentation in a presentation) are opened for their pictures too.
    bool ReadEmbedded = true;
    // Which pictures are kept (all by default). A picture left out is
    // removed once complete and recorded in the job's LeftOut.
    PictureFilter Filter;
    // The run's kept pictures by content, for Filter.Dedup; the engine makes
    // it when unset, so that every job it processes shares it.
    std::shared_ptr<SeenPictures> Seen;
    // Look, do not write: the routes write into the job's work folder, each
    // picture is measured (its pixel size too) and removed, and the job
    // reports it under the name a real run gives it in its destination,
    // which is not made.
    bool ListOnly = false;
    // The pictures of a comic-book archive keep its folders below the
    // destination (ch1/001.jpg, ch2/001.jpg), as an unpacker keeps them;
    // off, every picture goes in the destination itself.
    bool KeepFolders = false;
    // Reads and writes the pictures' origin attribute; when null, the files'
    // extended attributes (tests put a file system without them here).
    std::shared_ptr<const OriginAttributes> Origins;
    // The most files a document may write (pictures, kept or left out): a
    // small archive of a million empty entries is no comic book. The file
    // past it is removed and the document ends there, partial. 0: no budget.
    std::uint64_t MaxFilesPerDocument = 100000;
    // The most documents embedded in a document (at every depth, together)
    // that are opened: a document holding copies of itself at each level
    // grows as a power of the copies. 0: no budget.
    std::uint64_t MaxEmbeddedDocuments = 1000;
    // The most distinct notes a document keeps; the rest are summed up in
    // one last note, "and N more notes". 0: no cap.
    std::uint64_t MaxNotesPerDocument = 1000;
};

}  // namespace glimmer
