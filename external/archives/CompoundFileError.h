#pragma once
// What can go wrong reading or copying a compound file (CompoundFile.h). Its
// users give it their own meaning: the legacy converters map it to their
// exit codes, the engine to a note.

#include <stdexcept>
#include <string>

namespace glimmer {

class CompoundFileError : public std::runtime_error {
  public:
    enum class Kind {
        NotCompoundFile,  // the file cannot be read or is no compound file
        Damaged,          // a storage cannot be read (or nests without end)
        WriteFailed,      // a copy cannot be written
    };
    CompoundFileError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

  private:
    Kind kind_;
};

}  // namespace glimmer
