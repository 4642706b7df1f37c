#pragma once
// One document through the engine, as the engine's tests run it. Apart from
// TestSupport.h, which the tools' tests include without the engine.

#include <string>

#include "ExtractionEngine.h"

namespace glimmer::test {

// Builds the job of one document and has the engine process it.
inline ExtractionJob RunDocument(const ExtractionEngine& engine, const std::string& document,
                                 const std::string& outputFolder, const std::string& baseName,
                                 int folderPerDocument = 0) {
    ExtractionJob job;
    job.DocumentPath = document;
    job.OutputFolder = outputFolder;
    job.BaseName = baseName;
    job.FolderPerDocument = folderPerDocument;
    engine.ProcessJob(job);
    return job;
}

}  // namespace glimmer::test
