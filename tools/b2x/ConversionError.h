#pragma once
// The one error shape of the b2x converters: what went wrong, as a kind that
// picks the exit code of the tools' shared contract (ToolExitCodes.h), and a
// message for stderr.

#include <optional>
#include <stdexcept>
#include <string>

#include "ToolExitCodes.h"

namespace b2x {

enum class Failure {
    Usage,            // the command line is wrong
    NotCompoundFile,  // the input is no compound file at all (or cannot be read)
    WrongKind,        // a compound file, but not a Word or PowerPoint 97-2003 document
    OlderVersion,     // the right kind, of a version before 97-2003, which is not read at all
    Encrypted,        // protected by a password
    Damaged,          // a structure points outside its stream or contradicts itself
    WriteFailed,      // the package could not be written
};

// The exit status of the tools for a failure of that kind.
constexpr int exitCodeOf(Failure failure) {
    switch (failure) {
        case Failure::Usage:
            return glimmer::tool::kExitUsage;
        case Failure::Encrypted:
            return glimmer::tool::kExitEncrypted;
        case Failure::WriteFailed:
            return glimmer::tool::kExitCannotWrite;
        case Failure::OlderVersion:
            return glimmer::tool::kExitUnsupported;
        case Failure::NotCompoundFile:
        case Failure::WrongKind:
        case Failure::Damaged:
            break;
    }
    return glimmer::tool::kExitDamagedInput;
}

class ConversionError : public std::runtime_error {
  public:
    ConversionError(Failure failure, const std::string& message)
        : std::runtime_error(message), failure_(failure) {}
    Failure failure() const { return failure_; }

  private:
    Failure failure_;
};

[[noreturn]] inline void damaged(const std::string& message) {
    throw ConversionError(Failure::Damaged, "damaged document: " + message);
}

// What read gives, or nothing where it finds the document damaged: a
// structure that only tells where pictures are shown may be lost without
// losing the pictures. Any other failure goes on.
template <typename Read>
auto nothingWhereDamaged(Read&& read) -> std::optional<decltype(read())> {
    try {
        return read();
    } catch (const ConversionError& e) {
        if (e.failure() != Failure::Damaged) throw;
        return std::nullopt;
    }
}

}  // namespace b2x
