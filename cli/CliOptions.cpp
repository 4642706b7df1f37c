#include "CliOptions.h"

#include <CLI/CLI.hpp>
#include <thread>

namespace glimmer::cli {

ParseResult ParseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CliOptions options;
    CLI::App app{
        "Takes the pictures out of documents and e-books (Office Open XML, OpenDocument,\n"
        "StarOffice, iWork, EPUB, comic archives, XPS/OXPS/DWFX, legacy .doc/.ppt,\n"
        "FictionBook, compiled HTML help, Flash movies) and saves them byte for byte.\n"
        "Folders are searched recursively for supported documents.",
        "glimmerdoc-cli"};
    app.set_version_flag("--version", std::string("glimmerdoc-cli ") + GLIMMERDOC_VERSION);
    app.add_option("paths", options.paths, "Documents and folders to extract from")
        ->type_name("PATH");
    CLI::Option* output = app.add_option("-o,--output", options.outputFolder,
                                         "Save the pictures in DIR (default: each document's own folder)")
                              ->type_name("DIR");
    app.add_flag("-f,--folder-per-document", options.folderPerDocument,
                 "Make a folder per document instead of prefixing the picture names");
    app.add_option("-j,--jobs", options.jobs, "Process N documents at once (default: number of cores)")
        ->type_name("N")
        ->check(CLI::Range(1, 1024));
    app.add_option("--files-from", options.filesFrom,
                   "Read more paths from FILE, one a line ('-' for standard input)")
        ->type_name("FILE");
    app.add_flag("--json", options.json, "Print one JSON report instead of the text lines");
    app.add_flag("-q,--quiet", options.quiet, "Print no log lines, headline, progress or notes on documents");
    app.add_flag("-v,--verbose", options.verbose,
                 "After each log line, one line per picture written: its path, where it came from, its size");
    std::uint64_t maxOutput = 0;
    CLI::Option* maxOutputOption =
        app.add_option("--max-output", maxOutput,
                       "The most one document may write, e.g. 500M or 2G (default: 100 times the "
                       "document's size, at least 1G; 0: no limit)")
            ->type_name("SIZE")
            ->transform(CLI::AsSizeValue(false));
    app.add_flag("--list-kinds", options.listKinds,
                 "Print the kinds of documents read (tab-separated: kind, suffixes, media types, "
                 "what is taken; with --json as JSON) and exit");
    app.footer(
        "Exit status: 0 when every document was read in full (ok or no-pictures), 1 when any was\n"
        "not (partial, damaged, unreadable, unsupported, encrypted, failed) or a path named\n"
        "nothing, 2 for a usage error, 130 when stopped by SIGINT or SIGTERM.\n"
        "\nExamples:\n"
        "  glimmerdoc-cli -o ~/Pictures/report report.docx\n"
        "  glimmerdoc-cli -f -o out/ comics/ thesis.odt\n"
        "  find /archive -name '*.epub' | glimmerdoc-cli --files-from - -o out --json > report.json");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return {std::nullopt, kExitSuccess};
    } catch (const CLI::CallForVersion&) {
        out << app.version() << '\n';
        return {std::nullopt, kExitSuccess};
    } catch (const CLI::ParseError& e) {
        err << "glimmerdoc-cli: " << e.what() << "\nTry 'glimmerdoc-cli --help' for more information.\n";
        return {std::nullopt, kExitUsage};
    }
    if (options.paths.empty() && options.filesFrom.empty() && !options.listKinds) {
        err << "glimmerdoc-cli: no document or folder given\n"
            << "Usage: glimmerdoc-cli [OPTIONS] PATH...\n"
            << "Try 'glimmerdoc-cli --help' for more information.\n";
        return {std::nullopt, kExitUsage};
    }
    // An empty -o would mean the current folder to some and the root to the
    // engine; neither is what the user asked for.
    if (output->count() > 0 && options.outputFolder.empty()) {
        err << "glimmerdoc-cli: the output folder (-o) is empty; name a folder, or leave -o out to save "
               "the pictures beside each document\n"
            << "Try 'glimmerdoc-cli --help' for more information.\n";
        return {std::nullopt, kExitUsage};
    }
    if (maxOutputOption->count() > 0) options.maxOutput = maxOutput;
    if (options.jobs == 0) options.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return {options, kExitSuccess};
}

}  // namespace glimmer::cli
