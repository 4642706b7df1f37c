#include "JsonReport.h"

namespace glimmer::cli {

nlohmann::ordered_json BuildJsonReport(const JobList& jobs, const RunSummary& summary) {
    nlohmann::ordered_json documents = nlohmann::ordered_json::array();
    for (int i = 1; i <= jobs.Count(); ++i) {
        const ExtractionJob& job = jobs.at(i);
        nlohmann::ordered_json doc;
        doc["path"] = job.DocumentPath;
        doc["base_name"] = job.BaseName;
        doc["output_folder"] = job.OutputFolder.empty() ? std::string("/") : job.OutputFolder;
        doc["image_count"] = job.ImageCount;
        doc["error"] = job.HasError;
        doc["message"] = job.ResultMessage;
        if (job.HasError) doc["error_detail"] = job.ErrorDetail;
        doc["password_protected"] = job.PasswordRequested;
        doc["notes"] = job.Notes;
        doc["files"] = job.WrittenFiles;
        documents.push_back(std::move(doc));
    }
    nlohmann::ordered_json report;
    report["documents"] = std::move(documents);
    report["totals"] = {{"documents", jobs.Count()},
                        {"images", summary.ImageTotal},
                        {"documents_with_images", summary.DocumentsWithImages},
                        {"errors", summary.ErrorCount}};
    report["headline"] = summary.Headline;
    return report;
}

}  // namespace glimmer::cli
