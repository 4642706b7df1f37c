/*
 * Turns the argument vector into a CliOptions, or into an exit status when there is nothing to
 * run. Options are first bound to variables, CLI11 then fills those during the parse, and after it
 * come the checks that involve several options or need a text taken apart. Values for which "not
 * given" differs from zero, or which need more parsing, land in locals first and are copied into
 * the options only if the option was counted. RunCli goes on only when the result holds options;
 * otherwise it returns the exit status at once.
 */
#include "CliOptions.h"

#include <CLI/CLI.hpp>
#include <thread>

#include "FilterArguments.h"
#include "ProgramDescription.h"

namespace glimmer::cli {

namespace {

// A count of things (files, documents): digits only, so that a negative or
// a too large one is refused rather than wrapped or rounded.
const CLI::Validator kCount(
    [](std::string& text) -> std::string {
        // Eighteen digits make at most 999999999999999999, which is below 2^64, so whatever passes
        // fits the std::uint64_t it is read into. Leading zeros count as digits too: a
        // 19-character "0000000000000000005" is refused.
        if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
            return "'" + text + "' is no count; give a whole number from 0";
        // To CLI11 an empty string from a validator means the value is good; any other text
        // becomes the error message.
        return "";
    },
    "");

}  // namespace

ParseResult ParseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    // CLI11 keeps references to the variables bound below and writes to them in parse(), so this
    // object and the locals must stay alive and in place until the parse is over.
    CliOptions options;
    CLI::App app{ProgramDescription(), "glimmerdoc-cli"};
    // Giving this flag makes parse() throw CallForVersion, which is caught below.
    app.set_version_flag("--version", std::string("glimmerdoc-cli ") + GLIMMERDOC_VERSION);
    // Not marked as required: --files-from or --list-kinds can stand in for a path, which is
    // checked after the parse.
    app.add_option("paths", options.paths, "Documents and folders to extract from")
        ->type_name("PATH");
    // The option's pointer is kept so that its count can tell an empty -o from none at all; the
    // bound string is empty in both cases.
    CLI::Option* output = app.add_option("-o,--output", options.outputFolder,
                                         "Save the pictures in DIR (default: each document's own folder)")
                              ->type_name("DIR");
    app.add_flag("-f,--folder-per-document", options.folderPerDocument,
                 "Make a folder per document instead of prefixing the picture names");
    app.add_flag("--keep-folders", options.keepFolders,
                 "Keep the folders of a comic book's pages (cbz, cbr, cb7, cbt) below the output folder, "
                 "as an unpacker does: ch1/001.jpg and ch2/001.jpg stay apart and in reading order (no "
                 "'..' or absolute part is kept; an Office, OpenDocument, EPUB or XPS package's folders "
                 "are its format's and are not kept)");
    // The range applies to a given value only. So 0 is refused from the user, and a jobs of 0
    // after the parse can only mean that the option was left out.
    app.add_option("-j,--jobs", options.jobs, "Process N documents at once (default: number of cores)")
        ->type_name("N")
        ->check(CLI::Range(1, 1024));
    app.add_option("--files-from", options.filesFrom,
                   "Read more paths from FILE, one a line ('-' for standard input); a line with a "
                   "control character is an error (use -0)")
        ->type_name("FILE");
    // Not CLI11's needs(): its "Needs:" in --help would read as a value name
    // to the generated bash completion.
    app.add_flag("-0,--null", options.nullSeparated,
                 "The --files-from list ends each path with a NUL, as find -print0 writes it");
    app.add_flag("--json", options.json, "Print one JSON report instead of the text lines");
    app.add_flag("--json-lines", options.jsonLines,
                 "Print one JSON record a line instead: the run, each document as it ends (with its place "
                 "in the list), the totals");
    app.add_option("--journal", options.journal,
                   "Append the run's record and each finished document's record to FILE, each on disk "
                   "before its document counts as done, to resume from")
        ->type_name("FILE");
    app.add_flag("--resume", options.resume,
                 "With --journal: leave out every document the journal says ended, unless it or the "
                 "options changed; the others are done again into the same names");
    // RunCli opens this file to append when --resume is given and to truncate otherwise.
    app.add_option("--manifest", options.manifest,
                   "Write the SHA-256 of every picture written to FILE as sha256sum lists it, the paths "
                   "relative to the output folder (cd DIR && sha256sum -c FILE)")
        ->type_name("FILE");
    // Held as text, because the two numbers are valid only in relation to each other; it is split
    // and checked after the parse.
    std::string shard;
    CLI::Option* shardOption =
        app.add_option("--shard", shard,
                       "Do part I of N of the list (I from 0): the documents at places I+1, I+1+N, ... of "
                       "the whole list, named as one run of the whole list names them")
            ->type_name("I/N");
    app.add_flag("-q,--quiet", options.quiet,
                 "Print no log lines, headline, progress or notes; a document not read in full still "
                 "gets one line on standard error");
    app.add_flag("-v,--verbose", options.verbose,
                 "After each log line, one line per picture written: its path, where it came from, its size");
    // A local and not the optional in the options: whether the option was given is decided by its
    // count, so that a given 0 (no limit) stays apart from the engine's default.
    std::uint64_t maxOutput = 0;
    CLI::Option* maxOutputOption =
        app.add_option("--max-output", maxOutput,
                       "The most one document may write, e.g. 500M or 2G (default: 100 times the "
                       "document's size, at least 1G; 0: no limit)")
            ->type_name("SIZE")
            ->transform(CLI::AsSizeValue(false));
    std::uint64_t maxFiles = 0;
    CLI::Option* maxFilesOption =
        app.add_option("--max-files", maxFiles,
                       "The most files one document may write (default: 100000; 0: no limit)")
            ->type_name("N")
            ->check(kCount);
    std::uint64_t maxEmbedded = 0;
    CLI::Option* maxEmbeddedOption =
        app.add_option("--max-embedded", maxEmbedded,
                       "The most documents embedded in one document, at every depth, that are opened "
                       "(default: 1000; 0: no limit)")
            ->type_name("N")
            ->check(kCount);
    app.add_flag("--list", options.list,
                 "Write nothing: print each picture with the name a real run gives it, its source, "
                 "size, media type, pixel size and where the document shows it (with --json as JSON)");
    std::string typeList;
    CLI::Option* typesOption =
        app.add_option("--types", typeList,
                       std::string("Keep only pictures of these media types, e.g. jpeg,png; the words: ") +
                           kMediaTypeWords)
            ->type_name("LIST");
    // AsSizeValue(false) takes k as 1024 and not 1000, so 2k is stored as 2048. The transform
    // replaces the text by the number before it is converted.
    app.add_option("--min-size", options.filter.MinBytes,
                   "Leave out pictures of fewer bytes, e.g. 2k or 10K (k = 1024)")
        ->type_name("SIZE")
        ->transform(CLI::AsSizeValue(false));
    std::string minPixels;
    CLI::Option* minPixelsOption =
        app.add_option("--min-pixels", minPixels,
                       "Leave out pictures narrower than W or lower than H pixels (N alone: NxN); a "
                       "picture whose size its header does not give is kept")
            ->type_name("WxH");
    app.add_flag("--dedup", options.filter.Dedup,
                 "Write a picture whose bytes this run wrote already only once; the report points "
                 "each copy left out at the file kept");
    app.add_flag("--no-embedded", options.noEmbedded,
                 "Leave out the documents embedded in a document (a spreadsheet in a report, a "
                 "presentation in a presentation); their pictures are taken by default");
    app.add_flag("--list-kinds", options.listKinds,
                 "Print the kinds of documents read (tab-separated: kind, suffixes, media types, "
                 "what is taken; with --json as JSON) and exit");
    // These statuses repeat the kExit constants in CliOptions.h; change both together.
    app.footer(
        "Exit status: 0 when every document was read in full (ok or no-pictures), 1 when any was\n"
        "not (partial, damaged, unreadable, unsupported, encrypted, failed) or a path named\n"
        "nothing, 2 for a usage error, 130 when stopped by SIGINT or SIGTERM, 141 when stopped\n"
        "because the reader of the output went away (SIGPIPE, as in '| head').\n"
        "\nExamples:\n"
        "  glimmerdoc-cli -o ~/Pictures/report report.docx\n"
        "  glimmerdoc-cli -f -o out/ comics/ thesis.odt\n"
        "  find /archive -name '*.epub' | glimmerdoc-cli --files-from - -o out --json > report.json\n"
        "  find /archive -name '*.epub' -print0 | glimmerdoc-cli -0 --files-from - -o out\n"
        "  glimmerdoc-cli --files-from list -o out --shard 3/64 --journal j.3 --resume --json-lines");

    // A usage error: what is wrong, and where to read more.
    auto refuse = [&](const std::string& text) {
        // Returns a result without options, so that a check can end the function with "return
        // refuse(...)".
        err << "glimmerdoc-cli: " << text << "\nTry 'glimmerdoc-cli --help' for more information.\n";
        return ParseResult{std::nullopt, kExitUsage};
    };
    // Help and version are thrown as classes derived from ParseError, so their handlers must stand
    // before its own; after it, --help would end as a usage error with status 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // Help that was asked for is output, not an error: it goes to out with status 0.
        out << app.help();
        return {std::nullopt, kExitSuccess};
    } catch (const CLI::CallForVersion&) {
        out << app.version() << '\n';
        return {std::nullopt, kExitSuccess};
    } catch (const CLI::ParseError& e) {
        return refuse(e.what());
    }
    // Any one of the three is enough. --list-kinds needs no document, since RunCli prints the
    // kinds and returns before it gathers paths.
    if (options.paths.empty() && options.filesFrom.empty() && !options.listKinds) {
        return refuse("no document or folder given\nUsage: glimmerdoc-cli [OPTIONS] PATH...");
    }
    // Only the reader of the --files-from list looks at this flag, so without a list it would
    // silently do nothing.
    if (options.nullSeparated && options.filesFrom.empty()) {
        return refuse("-0 (--null) says how the --files-from list separates its paths; name the list with "
                      "--files-from");
    }
    // An empty -o would mean the current folder to some and the root to the
    // engine; neither is what the user asked for.
    if (output->count() > 0 && options.outputFolder.empty()) {
        return refuse("the output folder (-o) is empty; name a folder, or leave -o out to save the pictures "
                      "beside each document");
    }
    // Both forms are written to the same output stream, where the records would land in the middle
    // of the one object.
    if (options.json && options.jsonLines) {
        return refuse("--json and --json-lines are two forms of one report; give one");
    }
    if (options.list && !options.manifest.empty())
        return refuse("--manifest lists the pictures a run writes, and --list writes none; leave one out");
    // RunCli loads the ended documents from the journal's path, which would be empty here.
    if (options.resume && options.journal.empty()) {
        return refuse("--resume reads what the journal says ended; name it with --journal");
    }
    if (shardOption->count() > 0) {
        const std::size_t slash = shard.find('/');
        std::size_t index = 0, count = 0;
        // The order matters: the test for npos comes first, since npos + 1 wraps to 0. The rest
        // asks for exactly one slash with one to nine digits on each side. "3/64" has its slash at
        // 1 and 4 - 1 - 1 = 2 digits after it; "/4", "3/" and "1/2/3" fail.
        bool good = slash != std::string::npos && slash > 0 && slash + 1 < shard.size() &&
                    shard.find_first_not_of("0123456789/") == std::string::npos &&
                    shard.find('/', slash + 1) == std::string::npos && slash <= 9 && shard.size() - slash - 1 <= 9;
        if (good) {
            // Nine digits make at most 999999999, which fits an unsigned long even of 32 bits, so
            // stoul cannot throw here.
            index = std::stoul(shard.substr(0, slash));
            count = std::stoul(shard.substr(slash + 1));
            // A count of 0 would later be the divisor of a remainder, and an index not below the
            // count would match no place. For 3/64 the places are 4, 68, 132 and so on.
            good = count >= 1 && index < count;
        }
        if (!good) {
            return refuse("--shard: '" + shard + "' is no part of a list; give I/N with 0 <= I < N, e.g. 0/4 for the first of four");
        }
        // Without --shard the defaults 0 and 1 stay, and with them every place of the list belongs
        // to this run.
        options.shardIndex = index;
        options.shardCount = count;
    }
    // The count is asked, not the value: "--max-output 0" stores a 0, while leaving it out keeps
    // the optional empty. The two limits below work the same way.
    if (maxOutputOption->count() > 0) options.maxOutput = maxOutput;
    if (maxFilesOption->count() > 0) options.maxFiles = maxFiles;
    if (maxEmbeddedOption->count() > 0) options.maxEmbedded = maxEmbedded;
    if (typesOption->count() > 0) {
        MediaTypeList types = ParseMediaTypes(typeList);
        // A list that yields no type is refused like an unknown word. The message reads
        // unknownWord only when it is set.
        if (types.unknownWord || types.types.empty()) {
            return refuse("--types: " +
                          (types.unknownWord ? "'" + *types.unknownWord + "' names no picture type"
                                             : std::string("no type given")) +
                          "; the words are " + kMediaTypeWords);
        }
        options.filter.MediaTypes = std::move(types.types);
    }
    if (minPixelsOption->count() > 0) {
        std::optional<PixelSize> size = ParsePixelSize(minPixels);
        if (!size) {
            return refuse("--min-pixels: '" + minPixels +
                          "' is no pixel size; give WIDTHxHEIGHT, e.g. 64x64, or one number for both");
        }
        options.filter.MinPixels = *size;
    }
    // hardware_concurrency() may return 0 when the number of cores is unknown; the maximum with 1
    // then still gives one job.
    if (options.jobs == 0) options.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return {options, kExitSuccess};
}

}  // namespace glimmer::cli
