#include "PdfImageUse.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "ExtractionBounds.h"
#include "PdfContentScanner.h"
#include "PdfStreamSink.h"

namespace glimmer {

namespace {

// Forms inside forms deeper than this are not followed: no real document
// nests so deep, and a hostile one would exhaust the stack.
constexpr int kMaxDepth = 32;

bool HasName(QPDFObjectHandle object, const char* key, const char* value) {
    QPDFObjectHandle v = object.getKey(key);
    return v.isName() && v.getName() == value;
}

// Our own end of a stream's decoding: the content budget is spent.
struct BudgetSpent {};

std::string MiB(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

class Walker {
public:
    Walker(QPDF& pdf, PdfImageUses& out, const std::atomic<bool>* stop, std::uint64_t budget)
        : pdf_(pdf), out_(out), stop_(stop), budget_(budget) {}

    bool Ended() const { return out_.stopped || out_.overBudget; }

    void Page(QPDFPageObjectHelper page, int number) {
        page_ = number;
        seen_.clear();
        QPDFObjectHandle resources = page.getAttribute("/Resources", false);
        QPDFObjectHandle contents = page.getObjectHandle().getKey("/Contents");
        std::vector<QPDFObjectHandle> streams;
        if (contents.isStream()) {
            streams.push_back(contents);
        } else if (contents.isArray()) {
            for (QPDFObjectHandle item : contents.aitems())
                if (item.isStream()) streams.push_back(item);
        }
        const std::vector<PdfContentScanner::Use> uses =
            Scan(streams, resources, "page " + std::to_string(number) + ": its content could not be read in full");
        // What the content painted before the budget ran out is kept.
        Follow(uses, resources, 0);
        QPDFObjectHandle annots = page.getObjectHandle().getKey("/Annots");
        if (!annots.isArray()) return;
        for (QPDFObjectHandle annot : annots.aitems()) {
            if (Ended()) return;
            if (!annot.isDictionary()) continue;
            QPDFObjectHandle ap = annot.getKey("/AP");
            if (!ap.isDictionary()) continue;
            QPDFObjectHandle normal = ap.getKey("/N");
            if (normal.isStream()) {
                Content(normal, resources, 1);
            } else if (normal.isDictionary()) {
                for (auto& [state, appearance] : normal.ditems())
                    if (appearance.isStream()) Content(appearance, resources, 1);
            }
        }
    }

private:
    // The names the streams paint that the resources hold, read as they are
    // decoded. A stream that cannot be read in full gives what came before
    // the damage, and a line in troubles.
    std::vector<PdfContentScanner::Use> Scan(const std::vector<QPDFObjectHandle>& streams, QPDFObjectHandle resources,
                                             const std::string& trouble) {
        PdfContentScanner scanner([&resources](bool xobject, const std::string& name) {
            if (!resources.isDictionary()) return false;
            QPDFObjectHandle group = resources.getKey(xobject ? "/XObject" : "/Pattern");
            return group.isDictionary() && group.getKey(name).isStream();
        });
        for (QPDFObjectHandle stream : streams) {
            if (Ended()) break;
            for (QPDFExc& warning : pdf_.getWarnings()) out_.warnings.push_back(std::move(warning));
            PdfStreamSink sink(
                [&](const unsigned char* data, std::size_t size) {
                    used_ += size;
                    if (used_ > budget_) throw BudgetSpent{};
                    scanner.Feed(data, size);
                },
                stop_);
            std::string why;
            try {
                stream.pipeStreamData(&sink, nullptr, 0, qpdf_dl_specialized, false, false);
                sink.rethrow();
            } catch (const BudgetSpent&) {
                out_.overBudget = true;
                out_.troubles.push_back("page " + std::to_string(page_) + ": the document's content passes " +
                                        MiB(budget_) + " once decoded; the rest of its pages were not read");
            } catch (const ExtractionCut&) {
                out_.stopped = true;
            } catch (const std::exception& e) {
                why = e.what();
            }
            std::vector<QPDFExc> warnings = pdf_.getWarnings();
            if (Ended()) break;  // qpdf's complaint is of our own ending
            // Data that cannot be decoded qpdf says in its warnings, noted
            // with the document's repairs; what it throws is said here.
            for (QPDFExc& warning : warnings) out_.warnings.push_back(std::move(warning));
            if (!why.empty()) out_.troubles.push_back(trouble + " (" + why + ")");
            scanner.EndOfStream();
        }
        if (scanner.TooManyNames())
            out_.troubles.push_back("page " + std::to_string(page_) + ": a content paints more than " +
                                    std::to_string(PdfContentScanner::kMaxNames) +
                                    " different pictures and forms; the rest were not followed");
        return scanner.Uses();
    }

    // A form, a pattern or an appearance: its own resources, or else those
    // of what draws it (as old documents rely on). Read once per document
    // for the same resources.
    void Content(QPDFObjectHandle stream, QPDFObjectHandle outer, int depth) {
        if (depth > kMaxDepth || !seen_.insert(stream.getObjGen()).second || Ended()) return;
        QPDFObjectHandle own = stream.getDict().getKey("/Resources");
        QPDFObjectHandle resources = own.isDictionary() ? own : outer;
        auto cached = read_.find(stream.getObjGen());
        if (cached == read_.end() || !cached->second.resources.isSameObjectAs(resources)) {
            std::vector<PdfContentScanner::Use> uses =
                Scan({stream}, resources, "page " + std::to_string(page_) + ": a form or pattern could not be read in full");
            // A form cut short by the budget or the stop is not kept as read.
            if (Ended()) {
                Follow(uses, resources, depth);
                return;
            }
            cached = read_.insert_or_assign(stream.getObjGen(), Read{resources, std::move(uses)}).first;
        }
        Follow(cached->second.uses, resources, depth);
    }

    void Follow(const std::vector<PdfContentScanner::Use>& uses, QPDFObjectHandle resources, int depth) {
        if (!resources.isDictionary()) return;
        for (const PdfContentScanner::Use& use : uses) {
            if (out_.stopped) return;
            if (stop_ && stop_->load()) {
                out_.stopped = true;
                return;
            }
            QPDFObjectHandle group = resources.getKey(use.xobject ? "/XObject" : "/Pattern");
            if (!group.isDictionary()) continue;
            QPDFObjectHandle target = group.getKey(use.name);
            if (!target.isStream()) continue;
            QPDFObjectHandle dict = target.getDict();
            if (use.xobject && HasName(dict, "/Subtype", "/Image")) {
                Record(target);
            } else if (use.xobject && HasName(dict, "/Subtype", "/Form")) {
                Content(target, resources, depth + 1);
            } else if (!use.xobject) {
                QPDFObjectHandle type = dict.getKey("/PatternType");
                if (type.isInteger() && type.getIntValue() == 1) Content(target, resources, depth + 1);
            }
        }
    }

    void Record(QPDFObjectHandle image) {
        auto [it, added] = index_.emplace(image.getObjGen(), out_.images.size());
        if (added) {
            out_.images.push_back({image, {page_}});
            return;
        }
        std::vector<int>& pages = out_.images[it->second].pages;
        if (pages.back() != page_) pages.push_back(page_);
    }

    // What a form, pattern or appearance paints, read with these resources.
    struct Read {
        QPDFObjectHandle resources;
        std::vector<PdfContentScanner::Use> uses;
    };

    QPDF& pdf_;
    PdfImageUses& out_;
    const std::atomic<bool>* stop_;
    std::uint64_t budget_;
    std::uint64_t used_ = 0;
    int page_ = 0;
    std::set<QPDFObjGen> seen_;  // forms and patterns already followed on this page
    std::map<QPDFObjGen, Read> read_;
    std::map<QPDFObjGen, std::size_t> index_;
};

}  // namespace

std::uint64_t PdfContentBudget(std::uint64_t documentBytes) {
    constexpr std::uint64_t kFloor = 256ull << 20;
    constexpr std::uint64_t kPerByte = 64;
    if (documentBytes > UINT64_MAX / kPerByte) return UINT64_MAX;
    return std::max(kFloor, documentBytes * kPerByte);
}

PdfImageUses FindUsedImages(QPDF& pdf, const std::atomic<bool>* stop, std::uint64_t contentBudget) {
    PdfImageUses out;
    Walker walker(pdf, out, stop, contentBudget);
    int number = 0;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        if (stop && stop->load()) out.stopped = true;
        if (walker.Ended()) break;
        ++number;
        try {
            walker.Page(page, number);
        } catch (const std::exception& e) {
            // What this page gave before the damage stays listed.
            out.troubles.push_back("page " + std::to_string(number) + " could not be read in full (" + e.what() + ")");
        }
    }
    for (QPDFExc& warning : pdf.getWarnings()) out.warnings.push_back(std::move(warning));
    return out;
}

}  // namespace glimmer
