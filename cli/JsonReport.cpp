/*
 * Builds the JSON form of a finished job and of the totals over many jobs. DocumentJson assembles
 * one document from small builders, with PictureJson shared by the written and the left-out
 * pictures so that both carry the same fields. ReportTotals takes one job at a time through Add,
 * keeps only counts, and gives them as JSON or as a sentence. Everything is an ordered_json, so
 * the order of the assignments is the order of the keys in the output.
 */
#include "JsonReport.h"

#include <map>
#include <string_view>

#include "JsonText.h"
#include "PictureFilter.h"
#include "PictureListing.h"

namespace glimmer::cli {

namespace {

nlohmann::ordered_json PictureSourceJson(const PictureSource& source) {
    // Made an object at once, so that a source with nothing known is written as {} and not as
    // null.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    if (!source.Entry.empty()) PutText(json, "entry", source.Entry);
    // Tests whether there is a value, not what it is: an id of 0 is still written.
    if (source.ObjectId) json["object_id"] = *source.ObjectId;
    if (source.StoreIndex) json["store_index"] = *source.StoreIndex;
    return json;
}

// The fields that apply to the document's kind and are known.
void PutProvenance(nlohmann::ordered_json& item, const PictureProvenance& provenance) {
    // An empty list is left out altogether, so a reader of the report must take a missing key as
    // not applicable or not known.
    if (!provenance.Slides.empty()) item["slides"] = provenance.Slides;
    if (!provenance.Sheets.empty()) PutTextList(item, "sheets", provenance.Sheets);
    if (!provenance.Pages.empty()) item["pages"] = provenance.Pages;
    if (!provenance.Spine.empty()) {
        nlohmann::ordered_json spine = nlohmann::ordered_json::array();
        for (const SpinePlace& place : provenance.Spine) {
            nlohmann::ordered_json entry;
            entry["position"] = place.Position;
            PutText(entry, "href", place.Href);
            spine.push_back(std::move(entry));
        }
        item["spine"] = std::move(spine);
    }
    if (!provenance.Parts.empty()) PutTextList(item, "parts", provenance.Parts);
    // Three cases stay apart: true, false, and no key when it is not known.
    if (provenance.Used) item["used"] = *provenance.Used;
    // Always given: empty says the picture is the document's own.
    PutTextList(item, "inside", provenance.Inside);
}

nlohmann::ordered_json PictureJson(const WrittenPicture& picture) {
    nlohmann::ordered_json item;
    PutText(item, "path", picture.Path);
    item["source"] = PictureSourceJson(picture.Source);
    item["bytes"] = picture.Bytes;
    item["sha256"] = picture.Sha256;
    item["media_type"] = picture.MediaType;
    // A file was at the picture's name and is gone (a former run's picture
    // of the same document, or a file of unknown origin).
    item["replaced"] = picture.Replaced;
    // Width and height appear together or not at all.
    if (picture.Pixels) {
        item["width"] = picture.Pixels->Width;
        item["height"] = picture.Pixels->Height;
    }
    // Only where the picture has a mask of its own file.
    if (!picture.Mask.empty()) PutText(item, "mask", picture.Mask);
    PutProvenance(item, picture.Provenance);
    return item;
}

nlohmann::ordered_json PicturesJson(const std::vector<WrittenPicture>& pictures) {
    // Starting from an array makes a document without pictures give [] where a default value would
    // give null.
    nlohmann::ordered_json json = nlohmann::ordered_json::array();
    for (const WrittenPicture& picture : pictures) json.push_back(PictureJson(picture));
    return json;
}

// Each picture as it would have been written, with why it was not.
nlohmann::ordered_json LeftOutJson(const std::vector<LeftOutPicture>& leftOut) {
    nlohmann::ordered_json json = nlohmann::ordered_json::array();
    for (const LeftOutPicture& left : leftOut) {
        // All fields of a written picture come first, then the reason, so both lists can be read
        // by the same code.
        nlohmann::ordered_json item = PictureJson(left.Picture);
        item["reason"] = LeftOutReasonName(left.Why);
        // Only a duplicate has another picture to point to; for other reasons the key is absent.
        if (left.Why == LeftOutReason::Duplicate) PutText(item, "duplicate_of", left.DuplicateOf);
        json.push_back(std::move(item));
    }
    return json;
}

// Only the reasons that occur, in the order of LeftOutReason.
nlohmann::ordered_json LeftOutCountsJson(const std::map<LeftOutReason, int>& counts) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    // std::map walks its keys in ascending order, which is what keeps the order steady from run to
    // run.
    for (const auto& [why, count] : counts) json[LeftOutReasonName(why)] = count;
    return json;
}

}  // namespace

// Most keys are present for every document, even when their lists are empty; error_detail alone
// depends on the job, and appears only with an error.
nlohmann::ordered_json DocumentJson(const ExtractionJob& job) {
    nlohmann::ordered_json doc;
    PutText(doc, "path", job.DocumentPath);
    PutText(doc, "base_name", job.BaseName);
    // An empty output folder stands for the root folder and is written as "/", so that the field
    // is never blank.
    PutText(doc, "output_folder", job.OutputFolder.empty() ? std::string("/") : job.OutputFolder);
    doc["status"] = JobStatusName(job.Status);
    doc["image_count"] = job.ImageCount;
    doc["error"] = job.HasError;
    doc["message"] = job.ResultMessage;
    if (job.HasError) PutText(doc, "error_detail", job.ErrorDetail);
    doc["password_protected"] = job.PasswordRequested;
    PutTextList(doc, "notes", job.Notes);
    PutTextList(doc, "files", job.WrittenFiles);
    doc["pictures"] = PicturesJson(job.Pictures);
    doc["left_out"] = LeftOutJson(job.LeftOut);
    // Counted from the same list that left_out shows, so the two describe the same pictures.
    doc["left_out_counts"] = LeftOutCountsJson(LeftOutCounts(job.LeftOut));
    return doc;
}

// Must be called once per job, after its status and left-out list are final: the values are added
// up at the time of the call, and a second call would count the job twice.
void ReportTotals::Add(const ExtractionJob& job) {
    tally_.Add(job);
    ++statuses_[job.Status];
    if (!IsCleanStatus(job.Status)) ++notReadInFull_;
    // Sums by reason: two duplicates in one document and three in the next give 5. A reason not
    // seen before starts from 0.
    for (const auto& [why, count] : LeftOutCounts(job.LeftOut)) leftOut_[why] += count;
}

nlohmann::ordered_json ReportTotals::Json() const {
    nlohmann::ordered_json statuses = nlohmann::ordered_json::object();
    // Only the statuses that occur, in the order of JobStatus.
    for (const auto& [status, count] : statuses_) statuses[std::string(JobStatusName(status))] = count;
    nlohmann::ordered_json totals;
    totals["documents"] = tally_.Documents();
    totals["images"] = tally_.ImageTotal();
    totals["documents_with_images"] = tally_.DocumentsWithImages();
    // Counts documents whose status is not a clean one; program_errors comes from the tally and is
    // a separate figure.
    totals["not_read_in_full"] = notReadInFull_;
    totals["program_errors"] = tally_.ErrorCount();
    totals["statuses"] = std::move(statuses);
    totals["left_out"] = LeftOutCountsJson(leftOut_);
    totals["skipped"] = skipped_;
    return totals;
}

// Gives an empty text when there is nothing to tell, so a caller can test for that. With 3 such
// documents among 40 it reads "3 of 40 documents could not be read in full."
std::string ReportTotals::NotReadInFullText() const {
    if (notReadInFull_ == 0) return {};
    // Reached only with a count above 0, so a single document must be the one meant, and "1 of 1
    // documents" is avoided.
    if (tally_.Documents() == 1) return "The document could not be read in full.";
    return std::to_string(notReadInFull_) + " of " + std::to_string(tally_.Documents()) +
           " documents could not be read in full.";
}

}  // namespace glimmer::cli
