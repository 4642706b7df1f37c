#pragma once
// The contract of our converter tools (doc2x, ppt2x, fb2toepub, hh,
// swfextract), stated once for the tools and for the engine that runs them.
//
// Exit status, and nothing else:
//   0 done;
//   1 damaged input: not what it should be (damaged, truncated, not a compound
//     file, not a Word/PowerPoint document, not a help file, not a readable
//     book or movie). What could be read is still written;
//   2 usage: a wrong command line;
//   3 encrypted: password protected; nothing is written;
//   4 cannot write: the output could not be written (folder missing, full
//     disk, read-only);
//   5 unsupported: a version of the kind that the tool does not read at all
//     (a Word 6.0/95 document, an Excel 5.0/95 workbook); nothing is written.
//
// Everything a tool has to say goes to stderr, one line per message, each
// line beginning with the tool's name and ": ". A warning (something left out
// while the rest goes on) is such a line too, whatever the exit status.

#include <string>
#include <string_view>

namespace glimmer::tool {

enum ExitCode : int {
    kExitDone = 0,
    kExitDamagedInput = 1,
    kExitUsage = 2,
    kExitEncrypted = 3,
    kExitCannotWrite = 4,
    kExitUnsupported = 5,
};

// Text for one message line: names and reasons come from documents and file
// systems and may hold line breaks or other control characters; each becomes
// a '?' so that one message stays one line.
inline std::string OneLine(std::string_view text) {
    std::string line(text);
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') c = '?';
    }
    return line;
}

}  // namespace glimmer::tool
