#pragma once
// One document through the engine, as the engine's tests run it. Apart from
// TestSupport.h, which the tools' tests include without the engine.

#include <string>

#include "ExtractionEngine.h"
#include "ExtractionJob.h"

namespace glimmer::test {

// Builds the job of one document, as the programs build it, and has the
// engine process it.
inline ExtractionJob RunDocument(const ExtractionEngine& engine, const std::string& document,
                                 const std::string& outputFolder, const std::string& baseName,
                                 int folderPerDocument = 0) {
    ExtractionJob job =
        BuildSingleDocumentJobList(document, outputFolder, baseName, folderPerDocument)
            .jobs()
            .front();
    engine.ProcessJob(job);
    return job;
}

}  // namespace glimmer::test
