#pragma once
// One key at a time in a sectioned text file: the settings.ini of portable
// mode, and hand-edited or inherited copies of it.
//
// Format: CR LF line ends; a header is a whole line "[name]"; a key line is
// "key=value" from the first character, no blanks around "=". Sections and
// keys match without regard to letter case. Only a line that begins with
// "[" ends the current section, so a value holding "[" (a folder such as
// "Photos [2020]") is found like any other and keeps the keys below it.
// Files written by earlier Windows installations are in Windows-1252; every
// write produces UTF-8 without a byte-order mark.
//
// Both routines first "prepare" the file: create it empty when missing and
// make it writable by its owner when it is not. Nothing is cached; every call
// opens, reads (and rewrites) the whole file. Neither routine reports
// anything to the user; failure is returned to the caller, which skips that
// one setting.

#include <QString>
#include <optional>

namespace glimmer::settings {

// The value of the first line for key in section, or defaultText when the
// section or key is missing (an empty value is a value, not a miss).
// nullopt when the file cannot be created, made writable or read.
std::optional<QString> ReadIniValue(const QString& filePath, const QString& section,
                                    const QString& key, const QString& defaultText);

// Sets key in section to value: replaces the first line of the key, or
// inserts a new line directly below the section header, or appends the
// section at the end. Runs of blank lines shrink to one, blank lines at
// the start and end go, and the file ends with CR LF. The new content
// replaces the old through a temporary file in the same folder, so a
// failure part-way leaves the old file whole; when the folder cannot take
// a temporary file the file is rewritten in place. The file keeps its
// permissions. Returns false, leaving the file as it is, when section, key
// or value holds a line break (a Linux file name may), and when the file
// cannot be prepared, read or written.
bool WriteIniValue(const QString& filePath, const QString& section, const QString& key,
                   const QString& value);

}  // namespace glimmer::settings
