#pragma once
// The compound-file reader and its byte sources, which the engine shares
// (external/archives/), named as b2x's own, and what its errors mean to the
// converters.

#include "ByteSource.h"
#include "CompoundFile.h"
#include "CompoundFileError.h"
#include "ConversionError.h"
#include "LittleEndian.h"

namespace b2x {

using glimmer::ByteSource;
using glimmer::CompoundFile;
using glimmer::CompoundFileError;
using glimmer::MemorySource;

// All OfficeArt and Word fields are little-endian whatever the machine; the
// record walkers read them with the shared readers.
using glimmer::ReadLe16;
using glimmer::ReadLe32;
using glimmer::ReadLe32Signed;

// The converters' failure for an error of the compound-file reader: its
// message is kept, and with it the exit code.
constexpr Failure failureOf(CompoundFileError::Kind kind) {
    switch (kind) {
        case CompoundFileError::Kind::NotCompoundFile:
            return Failure::NotCompoundFile;
        case CompoundFileError::Kind::Damaged:
            return Failure::Damaged;
        case CompoundFileError::Kind::WriteFailed:
            break;
    }
    return Failure::WriteFailed;
}

inline ConversionError asConversionError(const CompoundFileError& error) {
    return ConversionError(failureOf(error.kind()), error.what());
}

}  // namespace b2x
