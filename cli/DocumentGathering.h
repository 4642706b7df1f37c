#pragma once
// Turns the paths of the command line into the list of documents to process.

#include <cstddef>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace glimmer::cli {

// Hands every document that one path of the command line or of a list
// names to `document`, in order: a named file is taken as it is, whatever
// its suffix (the engine says when it cannot read it); a named folder gives
// every file below it whose suffix is exactly one of a document kind
// (KindForPath), hidden names skipped and links to folders not followed.
// Relative paths are made absolute, so that each document's own folder is a
// real folder. Returns false when the path names nothing.
bool VisitDocuments(const std::string& given, const std::function<void(std::string)>& document);

struct PathList {
    std::vector<std::string> paths;
    // Read by lines: the first line (counted from 1) that holds a control
    // character, and that character; badLine is 0 when no line does. Such a
    // list gives no paths at all.
    std::size_t badLine = 0;
    unsigned char badCharacter = 0;
};

// Reads one path a line; a trailing CR is dropped, and lines that are empty
// or only blanks are skipped. Other lines are kept as they are, blanks
// included, since a file name may begin or end with one. A line that holds
// a control character (a NUL, an ESC, a CR before its end, a tab, DEL) is no
// path that a list of lines can carry: the list of find -print0 read by
// lines is one such, and its NULs would cut each path short.
//
// nulSeparated: each path ends at a NUL (or at the end of the input), as
// find -print0, xargs -0 and tar --null give them; its bytes are taken as
// they stand, line feeds included, and empty items are skipped.
PathList ReadPathList(std::istream& in, bool nulSeparated = false);

// The same, one path at a time, so that a list of any length is read
// through without being held.
class PathListReader {
public:
    PathListReader(std::istream& in, bool nulSeparated) : in_(in), nulSeparated_(nulSeparated) {}
    // The next path; nothing at the end of the list or at a bad line.
    std::optional<std::string> Next();
    std::size_t BadLine() const { return badLine_; }
    unsigned char BadCharacter() const { return badCharacter_; }

private:
    std::istream& in_;
    bool nulSeparated_;
    std::size_t number_ = 0;
    std::size_t badLine_ = 0;
    unsigned char badCharacter_ = 0;
};

}  // namespace glimmer::cli
