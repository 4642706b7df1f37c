#pragma once
// Documents embedded in a package (a spreadsheet in a report, a document in
// a presentation): the parts under an "embeddings/" folder of an Office Open
// XML package that are documents of a kind the container route reads, by
// their suffix and by their first bytes.
//
// After the package's own pictures, each such part is copied into the job's
// work folder (bounded by what is left of the output limit), read by the
// container route as a document of its own, and removed. Its pictures go
// under the job's naming, in a subfolder named after the part with a folder
// per document, else with the part's name in the prefix, and carry the
// chain of parts in their provenance. The output limit and the stop are the
// job's. Embedded documents hold others in turn, to a depth of
// kMaxEmbeddedDepth (a document that holds itself ends there, with a note).
// An embedded document that cannot be read is a note of the job: its
// pictures are lost, the job's document is not damaged for it.
//
// OpenDocument packages keep an embedded object's parts in their own
// archive ("Object 1/Pictures/..."), where the container route takes its
// pictures already: nothing is opened for them.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "FileSignature.h"
#include "JobContext.h"
#include "ZipReader.h"

namespace glimmer {

inline constexpr std::size_t kMaxEmbeddedDepth = 4;

// True for an entry folder (as ZipEntryInfo gives it, without its last '/')
// named "embeddings" (any letter case), at the root or below:
// "word/embeddings", "ppt/embeddings", "xl/embeddings".
bool IsEmbeddingsFolder(std::string_view directory);

// Opens the embedded documents of the package the reader holds, in archive
// order; nothing when the engine's options leave them out.
void HarvestEmbeddedDocuments(JobContext& context, ZipReader& reader);

// Runs `read` with the embedded document at partPath entered: its pictures
// go under placeName. A subfolder of the destination that cannot be made
// loses only this document's pictures, said under partPath; the job's own
// destination failing still ends the job.
void ReadEmbedded(JobContext& context, const std::string& partPath, const std::string& placeName,
                  const std::function<void()>& read);

// Reads an embedded document's work copy in the document's place, as its
// first bytes say: a ZIP archive as a package, a compound file as an OLE
// object.
void HarvestEmbeddedCopy(JobContext& context, const std::string& copyPath, FileSignature signature);

}  // namespace glimmer
