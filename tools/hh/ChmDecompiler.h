#pragma once
// Unpacking the content objects of a compiled HTML help file into a folder.
//
// The objects are those of every listing chunk of the file's directory (see
// ChmDirectory.h), each name once; chmlib reads their content.
//
// Every object whose name the help file gives as a path (pages, pictures,
// style sheets, the contents and index files) is written below the
// destination, keeping its folders. The file's internal objects — names
// beginning with '#' or '$' at the top, or with "::" — are not content and
// are left out. Object names come from whoever made the file: a name that
// would leave the destination ("..", an absolute name), or a link or file
// standing where one of its folders or the object itself should go, is
// refused and reported; links are never followed. Each object is written
// through a temporary name, so a failed one leaves nothing behind.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace glimmer::chm {

enum class ObjectNameKind { Content, Internal, Folder, Unsafe };

struct ClassifiedName {
    ObjectNameKind kind;
    std::string relativePath;  // set for Content: the path below the destination
};

// Sorts one object name from the help file's directory.
ClassifiedName ClassifyObjectName(std::string_view name);

struct DecompileResult {
    bool opened = false;        // false: not a readable help file (message written)
    bool destinationOk = true;  // false: the destination cannot be made or is no folder
    int written = 0;            // content objects written
    int refused = 0;            // unsafe names and objects blocked by something in the way
    int unreadable = 0;         // objects (or directory parts) that could not be read
    int unwritable = 0;         // objects or folders that could not be written
    bool ok() const {
        return opened && destinationOk && refused == 0 && unreadable == 0 && unwritable == 0;
    }
    // The exit status of hh (ToolExitCodes.h): 4 when anything could not be
    // written, else 1 when the file is no readable help file or anything of
    // it was refused or unreadable, else 0.
    int exitCode() const;
};

// Unpacks helpFile into destination (created when missing; refused when it is
// a link or not a folder). Problems are reported on err, one line each
// beginning with "hh: "; an object that cannot be read or is refused is
// left out and the others are still written. A file whose headers or
// compression tables would mislead chmlib is refused whole, with one line
// "hh: FILE: damaged help file: <what>"; an object whose bytes (or
// compressed blocks) lie beyond the end of a cut-off file is left out with
// "hh: FILE: /name: cut off; left out". Names beginning with a dot
// (/images/.logo.gif) are content like any other.
//
// With picturesOnly, only the objects whose names are pictures
// (HelpPictureName.h) are written; the others are passed over unread, as if
// the file did not hold them, so that nothing else of theirs is reported
// either. The help route takes only the pictures: the pages, style sheets
// and contents files would be written only to be removed.
//
// With written, each object written gets a line there in sha256sum's form
// (Sha256.h): its digest, taken as it was written, and its path below the
// destination.
DecompileResult DecompileChm(const std::filesystem::path& helpFile,
                             const std::filesystem::path& destination, std::ostream& err,
                             bool picturesOnly = false, std::ostream* written = nullptr);

}  // namespace glimmer::chm
