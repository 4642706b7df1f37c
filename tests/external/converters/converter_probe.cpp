// A converter stand-in for the tests of converters kept running: it takes the
// command line of doc2x (DOCUMENT -o OUTPUT) once or, with --serve, one
// request after another, and does what the document's first line says:
//   copy            writes what follows its first line to OUTPUT, status 0
//   say STATUS TEXT says "doc2x: TEXT", status STATUS
//   crash TEXT      says "doc2x: TEXT", then dies of SIGSEGV
//   exit STATUS     exits with STATUS in the middle of the run
//   sleep MS        sleeps, then status 0
//   pid             says "doc2x: pid N"
//   garbage         writes bytes that are no reply where the replies go
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "ConverterServeLoop.h"

namespace {

// Where the replies go when serving, for the garbage written there.
int replies = -1;

int Convert(const std::vector<std::string>& arguments, std::ostream& err) {
    if (arguments.size() != 3 || arguments[1] != "-o") {
        err << "doc2x: usage: doc2x DOCUMENT -o OUTPUT\n";
        return 2;
    }
    std::ifstream document(arguments[0], std::ios::binary);
    if (!document) {
        err << "doc2x: " << arguments[0] << ": cannot read the document\n";
        return 1;
    }
    std::stringstream whole;
    whole << document.rdbuf();
    const std::string content = whole.str();
    std::istringstream firstLine(content.substr(0, content.find('\n')));
    std::string verb;
    firstLine >> verb;
    std::string rest;
    std::getline(firstLine >> std::ws, rest);
    if (verb == "say") {
        std::istringstream words(rest);
        int status = 0;
        words >> status;
        std::string text;
        std::getline(words >> std::ws, text);
        err << "doc2x: " << text << '\n';
        return status;
    }
    if (verb == "crash") {
        err << "doc2x: " << rest << std::endl;
        // The default action, also in a sanitizer build, whose own handler
        // would take its time to report the crash.
        ::signal(SIGSEGV, SIG_DFL);
        ::raise(SIGSEGV);
    }
    if (verb == "exit") ::_exit(std::atoi(rest.c_str()));
    if (verb == "sleep") {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(rest.c_str())));
        return 0;
    }
    if (verb == "pid") {
        err << "doc2x: pid " << ::getpid() << '\n';
        return 0;
    }
    if (verb == "garbage") {
        const char junk[] = "GDr1\xff\xff\xff\xff";
        if (replies < 0 || ::write(replies, junk, sizeof junk - 1) < 0) return 4;
        return 0;
    }
    if (verb == "copy") {
        const std::size_t newline = content.find('\n');
        std::ofstream(arguments[2], std::ios::binary)
            << content.substr(newline == std::string::npos ? content.size() : newline + 1);
        return 0;
    }
    err << "doc2x: " << arguments[0] << ": not a Word 97-2003 document\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--serve") {
        // As RunOrServe does, but knowing the replies' descriptor.
        replies = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
        ::dup2(2, 1);
        return glimmer::serve::ServeRequests(0, replies, "doc2x", Convert, std::cerr);
    }
    return glimmer::serve::RunOrServe(argc, argv, Convert);
}
