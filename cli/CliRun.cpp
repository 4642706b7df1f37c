#include "CliRun.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "AppFolder.h"
#include "CliOptions.h"
#include "DeadRunCleanup.h"
#include "DistinctBaseNames.h"
#include "DocumentGathering.h"
#include "ExtractionEngine.h"
#include "JobRunner.h"
#include "Journal.h"
#include "JsonReport.h"
#include "JsonText.h"
#include "KindListing.h"
#include "Manifest.h"
#include "OrderedLog.h"
#include "PathHelpers.h"
#include "PathSpool.h"
#include "PicturePlacement.h"
#include "PictureListing.h"
#include "ProgressBar.h"
#include "RunSummary.h"
#include "ShownName.h"
#include "WorkFolder.h"

namespace glimmer::cli {

namespace {

using Json = nlohmann::ordered_json;

std::string Dumped(const Json& json, int indent = -1) {
    return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

std::string AbsoluteFolder(const std::string& folder) {
    std::error_code ec;
    std::string absolute = std::filesystem::absolute(folder, ec).lexically_normal().string();
    return ec ? folder : absolute;
}

std::uint64_t PathDigest(const std::string& path) { return std::hash<std::string>{}(path); }

// Every document the command line and the list name, in that order, written
// into the spool; the paths that named nothing are returned. Nothing when
// the list cannot be read or holds a bad line (after a message on err):
// nothing is done then, for the shorter path a NUL leaves may be the
// document itself.
struct Gathered {
    std::vector<std::string> missing;
    std::size_t given = 0;  // the paths of the command line and of the list
};
std::optional<Gathered> GatherInto(PathSpool& spool, const CliOptions& options, const CliEnvironment& env) {
    Gathered gathered;
    std::vector<std::string>& missing = gathered.missing;
    auto take = [&](std::string document) { spool.Add(document); };
    for (const std::string& path : options.paths)
        if (!VisitDocuments(path, take)) missing.push_back(path);
    gathered.given = options.paths.size();
    if (options.filesFrom.empty()) return gathered;
    const std::string listName = ShownName(options.filesFrom, env.errIsTerminal);
    std::ifstream file;
    std::istream* in = &env.in;
    if (options.filesFrom != "-") {
        // An ifstream opens a folder without complaint and then reads nothing,
        // which would look like an empty list.
        if (FolderExists(options.filesFrom)) {
            env.err
                << "glimmerdoc-cli: the path list " << listName
                << " is a folder; --files-from reads a file of paths, one a line (name the folder "
                   "itself as a PATH to search it)\n";
            return std::nullopt;
        }
        file.open(options.filesFrom);
        if (!file) {
            env.err << "glimmerdoc-cli: cannot read the path list " << listName << '\n';
            return std::nullopt;
        }
        in = &file;
    }
    PathListReader reader(*in, options.nullSeparated);
    while (std::optional<std::string> path = reader.Next()) {
        ++gathered.given;
        if (!VisitDocuments(*path, take)) missing.push_back(std::move(*path));
    }
    if (reader.BadLine() > 0) {
        const unsigned char c = reader.BadCharacter();
        char code[8];
        std::snprintf(code, sizeof code, "0x%02x", c);
        env.err << "glimmerdoc-cli: " << (options.filesFrom == "-" ? std::string("standard input") : listName)
                << ": line " << reader.BadLine() << " holds "
                << (c == 0 ? std::string("a NUL character") : "a control character (" + std::string(code) + ")")
                << ", which a list of one path a line cannot carry; give a NUL-separated list (find "
                   "-print0) with -0\n";
        return std::nullopt;
    }
    return gathered;
}

// The paths the spool holds more than once, as digests (a digest met by
// chance only makes the exact test below look at two paths).
std::vector<std::uint64_t> RepeatedPaths(const PathSpool& spool) {
    std::vector<std::uint64_t> digests;
    digests.reserve(spool.Count());
    PathSpool::Reader reader(spool);
    while (std::optional<std::string> path = reader.Next()) digests.push_back(PathDigest(*path));
    std::sort(digests.begin(), digests.end());
    std::vector<std::uint64_t> repeated;
    for (std::size_t i = 1; i < digests.size(); ++i)
        if (digests[i] == digests[i - 1] && (repeated.empty() || repeated.back() != digests[i]))
            repeated.push_back(digests[i]);
    return repeated;
}

// The spool's documents, each once, in order: a path named again is passed over.
class UniquePaths {
public:
    UniquePaths(const PathSpool& spool, const std::vector<std::uint64_t>& repeated)
        : reader_(spool), repeated_(repeated) {}
    std::optional<std::string> Next() {
        while (std::optional<std::string> path = reader_.Next()) {
            if (!std::binary_search(repeated_.begin(), repeated_.end(), PathDigest(*path))) return path;
            if (seen_.insert(*path).second) return path;
        }
        return std::nullopt;
    }

private:
    PathSpool::Reader reader_;
    const std::vector<std::uint64_t>& repeated_;
    std::unordered_set<std::string> seen_;  // only the paths named more than once
};

// What the run's output depends on: kept with the journal's records, and
// compared by a resumed run.
Json RunOptionsJson(const CliOptions& options, const std::string& outputFolder) {
    Json json;
    if (outputFolder.empty())
        json["output"] = nullptr;
    else
        PutText(json, "output", outputFolder);
    json["folder_per_document"] = options.folderPerDocument;
    // Only when given: a journal of a run without it still resumes.
    if (options.keepFolders) json["keep_folders"] = true;
    json["list"] = options.list;
    json["embedded"] = !options.noEmbedded;
    if (options.maxOutput)
        json["max_output"] = *options.maxOutput;
    else
        json["max_output"] = nullptr;
    json["types"] = options.filter.MediaTypes;
    json["min_size"] = options.filter.MinBytes;
    json["min_pixels"] = std::to_string(options.filter.MinPixels.Width) + "x" +
                         std::to_string(options.filter.MinPixels.Height);
    json["dedup"] = options.filter.Dedup;
    return json;
}

// What standard error says about a document that did not end cleanly or has
// notes: every note, the failure's detail, and the status when nothing else
// says why the run will end with 1.
std::string DocumentTroubleText(const ExtractionJob& job, bool onTerminal) {
    std::string text;
    const std::string prefix = "glimmerdoc-cli: " + ShownName(job.DocumentPath, onTerminal) + ": ";
    // Notes name entries of the document, which its maker chose.
    for (const std::string& note : job.Notes) text += prefix + ShownName(note, onTerminal) + '\n';
    if (job.HasError) text += prefix + ShownName(job.ErrorDetail, onTerminal) + '\n';
    if (text.empty() && !IsCleanStatus(job.Status))
        text += prefix + std::string(JobStatusName(job.Status)) + '\n';
    return text;
}

// The run's documents as they flow to the workers: each named over the whole
// list, then kept by this run or passed (another shard's, or one the journal
// says ended).
class CliDocuments : public JobSource {
public:
    struct Setup {
        const PathSpool* spool = nullptr;
        const std::vector<std::uint64_t>* repeated = nullptr;
        BaseNameClaims* claims = nullptr;
        const CliOptions* options = nullptr;
        std::string outputFolder;
        const ResumeSet* resume = nullptr;  // with --resume
        std::string optionsText;            // as the journal's run records dump them
        std::size_t share = 0;              // documents of this shard
        // A place of the list that this run does not do; skipped: the
        // journal says it ended.
        std::function<void(std::size_t index, bool skipped)> passed;
    };
    explicit CliDocuments(Setup setup) : setup_(std::move(setup)), paths_(*setup_.spool, *setup_.repeated) {}

    std::optional<StreamedJob> Next() override {
        const CliOptions& options = *setup_.options;
        while (std::optional<std::string> path = paths_.Next()) {
            const std::size_t index = ++place_;
            auto job = std::make_shared<ExtractionJob>(BatchJobFor(
                *path, setup_.outputFolder.empty() ? 0 : 1, setup_.outputFolder, options.folderPerDocument ? 1 : 0));
            // Every document is named, whoever does it, so that all shards and
            // every resumed run give each the same names.
            setup_.claims->Name(*job);
            if ((index - 1) % options.shardCount != options.shardIndex) {
                setup_.passed(index, false);
                continue;
            }
            ++handed_;
            const DocumentStamp stamp = StampOf(job->DocumentPath);
            if (setup_.resume && setup_.resume->Ended(job->DocumentPath, stamp, setup_.optionsText)) {
                setup_.passed(index, true);
                continue;
            }
            // What killed runs left where this one writes goes first; a
            // listing writes nothing and removes nothing.
            if (!options.list) sweep_.Before(*job);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                stamps_[index] = stamp;
            }
            return StreamedJob{index, std::move(job)};
        }
        return std::nullopt;
    }
    std::size_t MostLeft() const override { return setup_.share - std::min(setup_.share, handed_); }

    // The stamp of a document handed out, taken once it is done.
    DocumentStamp TakeStamp(std::size_t index) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = stamps_.find(index);
        if (it == stamps_.end()) return {};
        const DocumentStamp stamp = it->second;
        stamps_.erase(it);
        return stamp;
    }

private:
    Setup setup_;
    UniquePaths paths_;
    DeadRunSweep sweep_;
    std::size_t place_ = 0;
    std::size_t handed_ = 0;
    std::mutex mutex_;
    std::unordered_map<std::size_t, DocumentStamp> stamps_;
};

// The --json report written as the run goes: the head at once, each
// document in list order, the rest at the end; the shape of one object
// dumped whole.
class JsonReportStream {
public:
    JsonReportStream(std::ostream& out, bool listOnly) : out_(out) {
        out_ << "{\n  \"schema\": " << kJsonReportSchema << ",\n  \"list_only\": " << (listOnly ? "true" : "false")
             << ",\n  \"documents\": [";
    }
    // Called in list order.
    void Document(const std::string& dumped) {
        out_ << (first_ ? "\n" : ",\n");
        first_ = false;
        // Indented as an item of the documents array.
        std::size_t start = 0;
        while (start < dumped.size()) {
            std::size_t end = dumped.find('\n', start);
            if (end == std::string::npos) end = dumped.size();
            out_ << "    ";
            out_.write(dumped.data() + start, static_cast<std::streamsize>(end - start));
            if (end < dumped.size()) out_ << '\n';
            start = end + 1;
        }
    }
    void End(const std::vector<std::string>& missing, const Json& totals, const std::string& headline) {
        out_ << (first_ ? "]" : "\n  ]");
        Json rest;
        PutTextList(rest, "missing", missing);
        rest["totals"] = totals;
        rest["headline"] = headline;
        const std::string dumped = Dumped(rest, 2);
        // The object's members after "documents", as one dump places them.
        out_ << ",\n" << dumped.substr(2) << '\n';
        out_.flush();
    }

private:
    std::ostream& out_;
    bool first_ = true;
};

}  // namespace

int RunCli(int argc, const char* const* argv, const CliEnvironment& env) {
    ParseResult parsed = ParseCommandLine(argc, argv, env.out, env.err);
    if (!parsed.options) return parsed.exitStatus;
    const CliOptions& options = *parsed.options;
    if (options.listKinds) {
        if (options.json)
            PrintKindsJson(env.out);
        else
            PrintKinds(env.out);
        return kExitSuccess;
    }

    std::unique_ptr<PrivateWorkFolder> workFolder;
    std::unique_ptr<PathSpool> spool;
    try {
        workFolder = std::make_unique<PrivateWorkFolder>();
        spool = std::make_unique<PathSpool>(workFolder->path() + "/documents");
    } catch (const std::exception& e) {
        env.err << "glimmerdoc-cli: " << e.what() << '\n';
        return kExitDocumentFailed;
    }

    // The whole list first: a bad line refuses the run before anything is
    // done, and every shard counts the same places.
    std::optional<Gathered> gathered;
    std::vector<std::uint64_t> repeated;
    try {
        gathered = GatherInto(*spool, options, env);
        if (!gathered) return kExitUsage;
        spool->Close();
        repeated = RepeatedPaths(*spool);
    } catch (const std::exception& e) {
        env.err << "glimmerdoc-cli: " << e.what() << '\n';
        return kExitDocumentFailed;
    }
    // A path that names nothing is reported and skipped; the others are
    // still worth doing, and the exit status tells that something was amiss.
    const std::vector<std::string>* missing = &gathered->missing;
    for (const std::string& path : *missing)
        env.err << "glimmerdoc-cli: no such file or folder: " << ShownName(path, env.errIsTerminal) << '\n';
    if (spool->Count() == 0) {
        // Nothing at all can be done: that is the command line's fault.
        if (missing->size() < gathered->given || gathered->given == 0)
            env.err << "glimmerdoc-cli: no supported document found\n";
        return kExitUsage;
    }

    const std::string outputFolder =
        options.outputFolder.empty() ? std::string() : AbsoluteFolder(options.outputFolder);
    // The claims of the whole list, and the documents that no picture may
    // replace.
    BaseNameClaims claims;
    InputDocuments inputs;
    std::size_t documents = 0, share = 0;
    {
        claims.Expect(spool->Count());
        UniquePaths paths(*spool, repeated);
        while (std::optional<std::string> path = paths.Next()) {
            claims.Count(BatchJobFor(*path, outputFolder.empty() ? 0 : 1, outputFolder, options.folderPerDocument ? 1 : 0));
            inputs.Add(*path);
            if (documents % options.shardCount == options.shardIndex) ++share;
            ++documents;
        }
        claims.Seal();
        inputs.Seal();
    }

    const Json runOptions = RunOptionsJson(options, outputFolder);
    const std::string optionsText = nlohmann::json::parse(Dumped(runOptions)).dump();
    std::optional<ResumeSet> resume;
    std::unique_ptr<JournalWriter> journal;
    std::unique_ptr<Manifest> manifest;
    try {
        if (options.resume) resume = ResumeSet::Load(options.journal);
        if (!options.journal.empty()) journal = std::make_unique<JournalWriter>(options.journal);
        // A resumed run adds the pictures it writes to those of the runs before.
        if (!options.manifest.empty()) {
            // Its folder is made as the output folder is, which it usually is.
            if (const std::string parent = std::filesystem::path(options.manifest).parent_path().string(); !parent.empty())
                CreateFolderTree(AbsoluteFolder(parent));
            manifest = std::make_unique<Manifest>(
                options.manifest, options.resume ? Manifest::Mode::Append : Manifest::Mode::Truncate, outputFolder);
        }
    } catch (const std::exception& e) {
        env.err << "glimmerdoc-cli: " << ShownName(e.what(), env.errIsTerminal) << '\n';
        return kExitDocumentFailed;
    }
    if (resume && resume->UnreadLines() > 0)
        env.err << "glimmerdoc-cli: the journal " << ShownName(options.journal, env.errIsTerminal) << " holds "
                << resume->UnreadLines() << " line(s) that are no record (cut by a crash?); passed over\n";

    Json runRecord;
    runRecord["record"] = "run";
    runRecord["schema"] = kJsonReportSchema;
    runRecord["program"] = "glimmerdoc-cli";
    runRecord["version"] = GLIMMERDOC_VERSION;
    runRecord["options"] = runOptions;
    if (options.shardCount > 1) runRecord["shard"] = {{"index", options.shardIndex}, {"count", options.shardCount}};
    runRecord["documents"] = documents;
    runRecord["resume"] = options.resume;

    const bool textOutput = !options.quiet && !options.json && !options.jsonLines;
    ProgressBar printer(env.out, env.err, static_cast<int>(share), env.errIsTerminal && !options.quiet,
                        env.outIsTerminal);
    std::optional<JsonReportStream> jsonReport;
    if (options.json) jsonReport.emplace(env.out, options.list);
    // Text lines and the --json documents go out in list order.
    OrderedOutput ordered([&](const std::string& text) {
        if (jsonReport)
            jsonReport->Document(text);
        else
            printer.Print(ProgressBar::Stream::Out, text);
    });
    const bool inOrder = textOutput || options.json;
    std::mutex recordMutex;  // the totals, the journal, the --json-lines records
    ReportTotals totals;
    std::atomic<bool> stop{false};
    std::atomic<bool> journalFailed{false};
    bool manifestFailed = false;
    auto stopRequested = [&] { return stop.load() || (env.stopRequested && env.stopRequested->load()); };

    if (options.jsonLines) {
        env.out << Dumped(runRecord) << '\n';
        env.out.flush();
    }
    if (journal) {
        if (const int err = journal->Append(Dumped(runRecord)); err != 0) {
            env.err << "glimmerdoc-cli: cannot write the journal " << ShownName(options.journal, env.errIsTerminal)
                    << ": " << std::strerror(err) << '\n';
            return kExitDocumentFailed;
        }
    }

    CliDocuments::Setup setup;
    setup.spool = spool.get();
    setup.repeated = &repeated;
    setup.claims = &claims;
    setup.options = &options;
    setup.outputFolder = outputFolder;
    setup.resume = resume ? &*resume : nullptr;
    setup.optionsText = optionsText;
    setup.share = share;
    setup.passed = [&](std::size_t index, bool skipped) {
        if (skipped) {
            std::lock_guard<std::mutex> lock(recordMutex);
            totals.Skip();
        }
        if (skipped) printer.Advance();
        if (inOrder) ordered.Done(index, {});
    };
    CliDocuments source(std::move(setup));

    EngineOptions engineOptions;
    engineOptions.WorkFolder = workFolder->path();
    engineOptions.AppFolder = ApplicationFolder();
    engineOptions.PauseMilliseconds = 0;
    engineOptions.StopRequested = env.stopRequested;
    engineOptions.MaxOutputBytes = options.maxOutput;
    if (options.maxFiles) engineOptions.MaxFilesPerDocument = *options.maxFiles;
    if (options.maxEmbedded) engineOptions.MaxEmbeddedDocuments = *options.maxEmbedded;
    engineOptions.Filter = options.filter;
    engineOptions.ListOnly = options.list;
    engineOptions.KeepFolders = options.keepFolders;
    engineOptions.ReadEmbedded = !options.noEmbedded;
    engineOptions.PasswordNotice = [&](const ExtractionJob& job, const std::string& message) {
        if (!options.quiet)
            printer.Print(ProgressBar::Stream::Err,
                          "glimmerdoc-cli: " + ShownName(job.DocumentPath, env.errIsTerminal) + ": " + message +
                              '\n');
    };
    ExtractionEngine engine(engineOptions);
    RunOutput run(std::move(inputs), engineOptions.Origins);

    // A document's record in the JSON forms.
    auto recordOf = [&](const ExtractionJob& job, std::size_t index, const DocumentStamp& stamp) {
        Json record;
        record["record"] = "document";
        record["index"] = index;
        Json document = DocumentJson(job);
        for (auto& [key, value] : document.items()) record[key] = std::move(value);
        if (stamp.known) {
            record["size"] = stamp.size;
            record["mtime_ns"] = stamp.mtimeNs;
        }
        return record;
    };
    auto report = [&](ExtractionJob& job, std::size_t index, const DocumentStamp& stamp) {
        // The engine's words say what was written; a listing wrote nothing.
        if (options.list && !job.HasError) job.ResultMessage = ListedResultText(job.ImageCount);
        if (!options.quiet) {
            if (std::string trouble = DocumentTroubleText(job, env.errIsTerminal); !trouble.empty())
                printer.Print(ProgressBar::Stream::Err, trouble);
        } else if (std::string trouble = TroubleLine(job, env.errIsTerminal); !trouble.empty()) {
            // Quiet silences the run's chatter, never that a document could
            // not be read.
            printer.Print(ProgressBar::Stream::Err,
                          "glimmerdoc-cli: " + ShownName(job.DocumentPath, env.errIsTerminal) + ": " + trouble + '\n');
        }
        std::string line;
        if (options.jsonLines || journal) line = Dumped(recordOf(job, index, stamp));
        // On disk before the document counts as done.
        const int journalError = journal && !journalFailed ? journal->Append(line) : 0;
        {
            std::lock_guard<std::mutex> lock(recordMutex);
            totals.Add(job);
            if (manifest && !manifestFailed) {
                try {
                    manifest->Add(job);
                } catch (const std::exception& e) {
                    // A list that misses pictures would not check a copy: the run stops.
                    manifestFailed = true;
                    stop = true;
                    printer.Print(ProgressBar::Stream::Err,
                                  "glimmerdoc-cli: " + ShownName(e.what(), env.errIsTerminal) + "; stopping\n");
                }
            }
            if (journalError != 0 && !journalFailed.exchange(true)) {
                // Without its journal the run could not be resumed: it stops.
                stop = true;
                printer.Print(ProgressBar::Stream::Err,
                              "glimmerdoc-cli: cannot write the journal " +
                                  ShownName(options.journal, env.errIsTerminal) + ": " + std::strerror(journalError) +
                                  "; stopping\n");
            }
            if (options.jsonLines) {
                env.out << line << '\n';
                env.out.flush();
            }
        }
        printer.Advance();
        if (textOutput)
            ordered.Done(index, options.list ? ListingText(job, env.outIsTerminal)
                                             : DocumentLogText(job, options.verbose, env.outIsTerminal));
        else if (options.json)
            ordered.Done(index, Dumped(DocumentJson(job), 2));
    };

    StreamCallbacks callbacks;
    callbacks.Parallel = options.jobs;
    callbacks.MaxAhead = inOrder ? 4096 : 0;
    // The user's stop, and the run's own (a journal that cannot be written).
    callbacks.StopRequested = stopRequested;
    callbacks.JobFinished = [&](StreamedJob& streamed) {
        report(*streamed.Job, streamed.Index, source.TakeStamp(streamed.Index));
    };
    printer.Start();
    std::optional<StreamedJob> unstarted = RunJobStream(source, run, engine, callbacks);
    printer.Finish();

    const bool stopped = stopRequested();
    if (stopped && options.json) {
        // The --json report names every document of the run: those a stop
        // kept from starting end "stopped".
        if (!unstarted) unstarted = source.Next();
        for (; unstarted; unstarted = source.Next()) {
            unstarted->Job->Status = JobStatus::Stopped;
            totals.Add(*unstarted->Job);
            ordered.Done(unstarted->Index, Dumped(DocumentJson(*unstarted->Job), 2));
        }
    }
    // A resumed run that found everything done did not look for pictures at all.
    std::string headline = totals.Tally().Documents() == 0 && totals.Skipped() > 0 ? std::string("No document was left to do.")
                           : options.list ? ListedHeadline(totals.Tally())
                                          : totals.Tally().Headline();
    // A listing's headline ends without a stop of its own.
    auto sentence = [&](const std::string& more) {
        if (!headline.empty() && headline.back() != '.' && headline.back() != '!') headline += '.';
        headline += " " + more;
    };
    if (std::string more = totals.NotReadInFullText(); !more.empty()) sentence(more);
    if (totals.Skipped() > 0)
        sentence(totals.Skipped() == 1 ? std::string("1 document skipped: the journal says it ended.")
                                       : std::to_string(totals.Skipped()) + " documents skipped: the journal says they ended.");
    if (options.json) {
        jsonReport->End(*missing, totals.Json(), headline);
    } else if (options.jsonLines) {
        Json last;
        last["record"] = "totals";
        Json sums = totals.Json();
        for (auto& [key, value] : sums.items()) last[key] = std::move(value);
        PutTextList(last, "missing", *missing);
        last["headline"] = headline;
        env.out << Dumped(last) << '\n';
        env.out.flush();
    } else if (textOutput) {
        env.out << headline << '\n' << LeftOutSummaryLine(totals.LeftOut());
    }
    if (journalFailed || manifestFailed) return kExitDocumentFailed;
    if (stopped) {
        // What was complete stays; the report above says which documents
        // ended "stopped".
        const std::int64_t done =
            totals.Tally().Documents() - totals.Statuses(JobStatus::Stopped) + totals.Skipped();
        env.err << "glimmerdoc-cli: stopped; " << done << " of " << share << " documents done\n";
        return env.outputClosed && env.outputClosed->load() ? kExitBrokenPipe : kExitInterrupted;
    }
    // The reader went away after the last document: the report is cut short.
    if (env.outputClosed && env.outputClosed->load()) return kExitBrokenPipe;
    return totals.NotReadInFull() == 0 && missing->empty() ? kExitSuccess : kExitDocumentFailed;
}

}  // namespace glimmer::cli
