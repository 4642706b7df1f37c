#include "PdfImageUse.h"

#include <map>
#include <set>
#include <utility>

#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace glimmer {

namespace {

// Forms inside forms deeper than this are not followed: no real document
// nests so deep, and a hostile one would exhaust the stack.
constexpr int kMaxDepth = 32;

// The names a content stream paints: "/Im1 Do" (an XObject) and "/P1 scn"
// (a pattern), in order.
class PaintedNames : public QPDFObjectHandle::TokenFilter {
public:
    struct Use {
        bool xobject;  // false: a pattern
        std::string name;
    };
    std::vector<Use> uses;

    void handleToken(QPDFTokenizer::Token const& token) override {
        switch (token.getType()) {
            case QPDFTokenizer::tt_space:
            case QPDFTokenizer::tt_comment: return;
            case QPDFTokenizer::tt_name:
                lastName_ = token.getValue();
                afterName_ = true;
                return;
            case QPDFTokenizer::tt_word: {
                const std::string& op = token.getValue();
                if (afterName_ && op == "Do") uses.push_back({true, lastName_});
                if (afterName_ && (op == "scn" || op == "SCN")) uses.push_back({false, lastName_});
                break;
            }
            default: break;
        }
        afterName_ = false;
    }

private:
    std::string lastName_;
    bool afterName_ = false;
};

bool HasName(QPDFObjectHandle object, const char* key, const char* value) {
    QPDFObjectHandle v = object.getKey(key);
    return v.isName() && v.getName() == value;
}

class Walker {
public:
    Walker(PdfImageUses& out) : out_(out) {}

    void Page(QPDFPageObjectHelper page, int number) {
        page_ = number;
        seen_.clear();
        QPDFObjectHandle resources = page.getAttribute("/Resources", false);
        PaintedNames names;
        Pl_Discard discard;
        try {
            page.filterContents(&names, &discard);
        } catch (const std::exception& e) {
            out_.troubles.push_back("page " + std::to_string(number) + ": its content could not be read in full (" +
                                    e.what() + ")");
        }
        Follow(names, resources, 0);
        QPDFObjectHandle annots = page.getObjectHandle().getKey("/Annots");
        if (!annots.isArray()) return;
        for (QPDFObjectHandle annot : annots.aitems()) {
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
    // A form, a pattern or an appearance: its own resources, or else those
    // of what draws it (as old documents rely on).
    void Content(QPDFObjectHandle stream, QPDFObjectHandle outer, int depth) {
        if (depth > kMaxDepth || !seen_.insert(stream.getObjGen()).second) return;
        QPDFObjectHandle own = stream.getDict().getKey("/Resources");
        QPDFObjectHandle resources = own.isDictionary() ? own : outer;
        PaintedNames names;
        Pl_Discard discard;
        try {
            stream.filterAsContents(&names, &discard);
        } catch (const std::exception& e) {
            out_.troubles.push_back("page " + std::to_string(page_) + ": a form or pattern could not be read in full (" +
                                    e.what() + ")");
        }
        Follow(names, resources, depth);
    }

    void Follow(const PaintedNames& names, QPDFObjectHandle resources, int depth) {
        if (!resources.isDictionary()) return;
        for (const PaintedNames::Use& use : names.uses) {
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

    PdfImageUses& out_;
    int page_ = 0;
    std::set<QPDFObjGen> seen_;  // forms and patterns already followed on this page
    std::map<QPDFObjGen, std::size_t> index_;
};

}  // namespace

PdfImageUses FindUsedImages(QPDF& pdf, const std::atomic<bool>* stop) {
    PdfImageUses out;
    Walker walker(out);
    int number = 0;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        if (stop && stop->load()) {
            out.stopped = true;
            break;
        }
        ++number;
        try {
            walker.Page(page, number);
        } catch (const std::exception& e) {
            // What this page gave before the damage stays listed.
            out.troubles.push_back("page " + std::to_string(number) + " could not be read in full (" + e.what() + ")");
        }
    }
    return out;
}

}  // namespace glimmer
