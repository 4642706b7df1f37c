#pragma once
// The one error shape of the b2x converters: what went wrong, as a kind that
// picks the exit code, and a message for stderr.

#include <stdexcept>
#include <string>

namespace b2x {

enum class Failure {
    Usage = 1,            // the command line is wrong
    NotCompoundFile = 2,  // the input is no compound file at all (or cannot be read)
    WrongKind = 3,        // a compound file, but not a Word or PowerPoint 97-2003 document
    Encrypted = 4,        // protected by a password
    Damaged = 5,          // a structure points outside its stream or contradicts itself
    WriteFailed = 6,      // the package could not be written
};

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

}  // namespace b2x
