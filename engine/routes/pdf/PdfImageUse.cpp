#include "PdfImageUse.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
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

using Kind = PdfContentScanner::Kind;

const char* Category(Kind kind) {
    switch (kind) {
        case Kind::XObject: return "/XObject";
        case Kind::Pattern: return "/Pattern";
        case Kind::GraphicsState: return "/ExtGState";
        case Kind::Font: return "/Font";
    }
    return "/XObject";
}

// The resources a content is read with: its own innermost (last), then
// those of what draws it, out to the page's. A name is looked up from the
// innermost out.
using Scope = std::vector<QPDFObjectHandle>;

QPDFObjectHandle Lookup(const Scope& scope, const char* category, const std::string& name) {
    for (auto it = scope.rbegin(); it != scope.rend(); ++it) {
        QPDFObjectHandle resources = *it;
        QPDFObjectHandle group = resources.getKey(category);
        if (!group.isDictionary()) continue;
        QPDFObjectHandle value = group.getKey(name);
        if (!value.isNull()) return value;
    }
    return QPDFObjectHandle::newNull();
}

// Whether what a name stands for is of the kind painted with it.
bool Fits(Kind kind, QPDFObjectHandle value) {
    return kind == Kind::XObject || kind == Kind::Pattern ? value.isStream() : value.isDictionary();
}

Scope Within(const Scope& outer, QPDFObjectHandle own) {
    Scope scope = outer;
    if (own.isDictionary() && (scope.empty() || !scope.back().isSameObjectAs(own))) scope.push_back(own);
    return scope;
}

bool SameScope(Scope a, Scope b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!a[i].isSameObjectAs(b[i])) return false;
    return true;
}

// The abbreviations of inline image dictionaries, and the full names.
const char* FullKey(const std::string& key) {
    static const std::pair<const char*, const char*> kKeys[] = {
        {"/BPC", "/BitsPerComponent"}, {"/CS", "/ColorSpace"}, {"/D", "/Decode"}, {"/DP", "/DecodeParms"},
        {"/F", "/Filter"},             {"/H", "/Height"},      {"/IM", "/ImageMask"}, {"/I", "/Interpolate"},
        {"/W", "/Width"},              {"/L", "/Length"}};
    for (const auto& [shortKey, longKey] : kKeys)
        if (key == shortKey) return longKey;
    return nullptr;
}

QPDFObjectHandle FullFilter(QPDFObjectHandle filter) {
    static const std::pair<const char*, const char*> kFilters[] = {
        {"/AHx", "/ASCIIHexDecode"}, {"/A85", "/ASCII85Decode"}, {"/LZW", "/LZWDecode"}, {"/Fl", "/FlateDecode"},
        {"/RL", "/RunLengthDecode"}, {"/CCF", "/CCITTFaxDecode"}, {"/DCT", "/DCTDecode"}};
    if (filter.isArray()) {
        QPDFObjectHandle names = QPDFObjectHandle::newArray();
        for (QPDFObjectHandle item : filter.aitems()) names.appendItem(FullFilter(item));
        return names;
    }
    if (filter.isName())
        for (const auto& [shortName, longName] : kFilters)
            if (filter.getName() == shortName) return QPDFObjectHandle::newName(longName);
    return filter;
}

// A colour space of an inline image: a device name or its abbreviation, a
// name of the resources' /ColorSpace, or an indexed space over either.
QPDFObjectHandle FullSpace(QPDFObjectHandle space, const Scope& scope, int depth, bool& lookedUp) {
    if (space.isName()) {
        const std::string name = space.getName();
        if (name == "/G") return QPDFObjectHandle::newName("/DeviceGray");
        if (name == "/RGB") return QPDFObjectHandle::newName("/DeviceRGB");
        if (name == "/CMYK") return QPDFObjectHandle::newName("/DeviceCMYK");
        if (name == "/DeviceGray" || name == "/DeviceRGB" || name == "/DeviceCMYK" || name == "/Pattern") return space;
        lookedUp = true;
        QPDFObjectHandle named = Lookup(scope, "/ColorSpace", name);
        return named.isNull() ? space : named;
    }
    if (space.isArray() && space.getArrayNItems() == 4 && depth == 0) {
        QPDFObjectHandle head = space.getArrayItem(0);
        if (head.isName() && (head.getName() == "/I" || head.getName() == "/Indexed")) {
            QPDFObjectHandle full = QPDFObjectHandle::newArray();
            full.appendItem(QPDFObjectHandle::newName("/Indexed"));
            full.appendItem(FullSpace(space.getArrayItem(1), scope, depth + 1, lookedUp));
            full.appendItem(space.getArrayItem(2));
            full.appendItem(space.getArrayItem(3));
            return full;
        }
    }
    return space;
}

// The dictionary of an inline image as an image XObject's; lookedUp is
// set when its colour space is a name of the resources. Throws what qpdf
// throws for text that is no dictionary.
QPDFObjectHandle FullDictionary(std::string_view text, const Scope& scope, bool& lookedUp) {
    QPDFObjectHandle parsed = QPDFObjectHandle::parse("<<" + std::string(text) + ">>", "an inline image");
    if (!parsed.isDictionary()) throw std::runtime_error("its dictionary is not readable");
    QPDFObjectHandle full = QPDFObjectHandle::newDictionary();
    full.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    full.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    for (auto& [key, value] : parsed.ditems()) {
        const char* longKey = FullKey(key);
        const std::string name = longKey ? longKey : key;
        if (name == "/Length") continue;  // the data's own length is what counts
        if (name == "/Filter")
            full.replaceKey(name, FullFilter(value));
        else if (name == "/ColorSpace")
            full.replaceKey(name, FullSpace(value, scope, 0, lookedUp));
        else
            full.replaceKey(name, value);
    }
    return full;
}

// The samples per pixel of a colour space, when it is one a length can be
// told for.
std::optional<std::uint64_t> Components(QPDFObjectHandle space) {
    if (space.isName()) {
        const std::string name = space.getName();
        if (name == "/DeviceGray" || name == "/CalGray") return 1;
        if (name == "/DeviceRGB" || name == "/CalRGB") return 3;
        if (name == "/DeviceCMYK") return 4;
        return std::nullopt;
    }
    if (!space.isArray() || space.getArrayNItems() < 1 || !space.getArrayItem(0).isName()) return std::nullopt;
    const std::string kind = space.getArrayItem(0).getName();
    if (kind == "/Indexed") return 1;
    if (kind == "/CalGray") return 1;
    if (kind == "/CalRGB" || kind == "/Lab") return 3;
    if (kind == "/ICCBased" && space.getArrayNItems() >= 2 && space.getArrayItem(1).isStream()) {
        QPDFObjectHandle n = space.getArrayItem(1).getDict().getKey("/N");
        if (n.isInteger() && n.getIntValue() >= 1 && n.getIntValue() <= 4) return static_cast<std::uint64_t>(n.getIntValue());
    }
    return std::nullopt;
}

// The bytes the data of an unfiltered inline image holds: its rows.
std::optional<std::uint64_t> UnfilteredLength(QPDFObjectHandle dict) {
    QPDFObjectHandle filter = dict.getKey("/Filter");
    if (!filter.isNull() && !(filter.isArray() && filter.getArrayNItems() == 0)) return std::nullopt;
    QPDFObjectHandle width = dict.getKey("/Width");
    QPDFObjectHandle height = dict.getKey("/Height");
    if (!width.isInteger() || !height.isInteger()) return std::nullopt;
    const long long w = width.getIntValue();
    const long long h = height.getIntValue();
    if (w < 1 || h < 1 || w > (1 << 24) || h > (1 << 24)) return std::nullopt;
    std::uint64_t components = 1;
    std::uint64_t bits = 1;
    QPDFObjectHandle mask = dict.getKey("/ImageMask");
    if (!(mask.isBool() && mask.getBoolValue())) {
        std::optional<std::uint64_t> n = Components(dict.getKey("/ColorSpace"));
        QPDFObjectHandle bpc = dict.getKey("/BitsPerComponent");
        if (!n || !bpc.isInteger()) return std::nullopt;
        const long long b = bpc.getIntValue();
        if (b != 1 && b != 2 && b != 4 && b != 8 && b != 16) return std::nullopt;
        components = *n;
        bits = static_cast<std::uint64_t>(b);
    }
    const std::uint64_t row = (static_cast<std::uint64_t>(w) * components * bits + 7) / 8;
    return row * static_cast<std::uint64_t>(h);
}

class Walker {
public:
    Walker(QPDF& pdf, PdfImageUses& out, const std::atomic<bool>* stop, std::uint64_t budget)
        : pdf_(pdf), out_(out), stop_(stop), budget_(budget) {}

    bool Ended() const { return out_.stopped || out_.overBudget; }

    void Page(QPDFPageObjectHelper page, int number) {
        page_ = number;
        inlineOnPage_ = 0;
        seen_.clear();
        const Scope scope = Within({}, page.getAttribute("/Resources", false));
        QPDFObjectHandle contents = page.getObjectHandle().getKey("/Contents");
        std::vector<QPDFObjectHandle> streams;
        if (contents.isStream()) {
            streams.push_back(contents);
        } else if (contents.isArray()) {
            for (QPDFObjectHandle item : contents.aitems())
                if (item.isStream()) streams.push_back(item);
        }
        const Read read =
            Scan(streams, scope, "page " + std::to_string(number) + ": its content could not be read in full");
        // What the content painted before the budget ran out is kept.
        Follow(read, scope, 0);
        QPDFObjectHandle annots = page.getObjectHandle().getKey("/Annots");
        if (!annots.isArray()) return;
        for (QPDFObjectHandle annot : annots.aitems()) {
            if (Ended()) return;
            if (!annot.isDictionary()) continue;
            QPDFObjectHandle ap = annot.getKey("/AP");
            if (!ap.isDictionary()) continue;
            QPDFObjectHandle normal = ap.getKey("/N");
            if (normal.isStream()) {
                Content(normal, scope, 1);
            } else if (normal.isDictionary()) {
                for (auto& [state, appearance] : normal.ditems())
                    if (appearance.isStream()) Content(appearance, scope, 1);
            }
        }
    }

private:
    // What a content paints, read with these resources: the names it uses
    // and the inline images it holds (indexes of out_.inlineImages). When
    // every name it paints was found and no inline image looked up a colour
    // space, the same holds with any resources (a form that pages with
    // resources of their own each draw is read once).
    struct Read {
        Scope scope;
        std::vector<PdfContentScanner::Use> uses;
        std::vector<std::size_t> inlines;
        bool anyScope = true;
    };

    // What the streams paint that the resources hold, read as they are
    // decoded. A stream that cannot be read in full gives what came before
    // the damage, and a line in troubles.
    Read Scan(const std::vector<QPDFObjectHandle>& streams, const Scope& scope, const std::string& trouble) {
        Read read;
        read.scope = scope;
        PdfContentScanner scanner([&scope](Kind kind, const std::string& name) {
            return Fits(kind, Lookup(scope, Category(kind), name));
        });
        PdfContentScanner::InlineImages inlines;
        inlines.maxBytes = kMaxInlineBytes;
        inlines.length = [&scope](std::string_view dictionary) -> std::optional<std::uint64_t> {
            try {
                bool lookedUp = false;
                return UnfilteredLength(FullDictionary(dictionary, scope, lookedUp));
            } catch (const std::exception&) {
                return std::nullopt;
            }
        };
        inlines.image = [&](std::string_view dictionary, std::string_view data, bool cut) {
            const std::size_t index = Inline(dictionary, data, cut, scope, read.anyScope);
            if (index != kNone && (read.inlines.empty() || read.inlines.back() != index)) read.inlines.push_back(index);
        };
        scanner.KeepInlineImages(std::move(inlines));
        if (!scope.empty()) ReadAhead(scope.back());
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
        read.uses = scanner.Uses();
        if (scanner.RefusedSome()) read.anyScope = false;
        return read;
    }

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // qpdf reads a stream's data from the file piece by piece from where it
    // sought once: an object read from the file while a content is being
    // decoded (a resource looked up for the first time) moves the file
    // under it, and the rest of the content is garbage. So what a scan may
    // look up in these resources is read before it: the entries of the
    // categories the names are looked up in, and the colour spaces with
    // their parts (an inline image's profile or palette). The outer
    // resources of a scope were read when the content that drew this one
    // was scanned.
    void ReadAhead(QPDFObjectHandle resources) {
        if (!resources.isDictionary()) return;
        for (const char* category : {"/XObject", "/Pattern", "/ExtGState", "/Font", "/ColorSpace"}) {
            QPDFObjectHandle group = resources.getKey(category);
            if (!group.isDictionary()) continue;
            if (group.isIndirect() && !readAhead_.insert(group.getObjGen()).second) continue;
            const bool spaces = std::string(category) == "/ColorSpace";
            for (auto& [name, value] : group.ditems()) {
                if (!spaces) {
                    value.isDictionary();  // read from the file, if it is there
                    continue;
                }
                if (!value.isArray()) continue;
                for (QPDFObjectHandle part : value.aitems()) {
                    if (!part.isArray()) continue;
                    for (QPDFObjectHandle inner : part.aitems()) inner.isStream();
                }
            }
        }
    }

    // Lists an inline image met on this page, or the one equal to it met
    // before; its index, or kNone when no more are listed.
    std::size_t Inline(std::string_view dictionary, std::string_view data, bool cut, const Scope& scope,
                       bool& anyScope) {
        PdfInlineImage image;
        image.pages = {page_};
        if (cut) {
            image.whyNot = "its data passes " + MiB(kMaxInlineBytes) +
                           ", more than Glimmerdoc keeps of an inline picture";
        } else {
            try {
                bool lookedUp = false;
                image.dictionary = FullDictionary(dictionary, scope, lookedUp).unparse();
                if (lookedUp) anyScope = false;
            } catch (const std::exception& e) {
                image.whyNot = std::string("its dictionary cannot be read (") + e.what() + ")";
            }
        }
        const std::size_t hash =
            std::hash<std::string>()(image.dictionary) ^ (std::hash<std::string_view>()(data) * 31);
        if (image.whyNot.empty()) {
            auto same = byContent_.find(hash);
            if (same != byContent_.end()) {
                for (std::size_t index : same->second) {
                    PdfInlineImage& listed = out_.inlineImages[index];
                    if (listed.dictionary == image.dictionary && listed.data == data) {
                        AddPage(listed.pages);
                        return index;
                    }
                }
            }
        }
        if (out_.inlineImages.size() >= kMaxInlineImages) {
            if (!tooManyInline_)
                out_.troubles.push_back("page " + std::to_string(page_) + ": the document holds more than " +
                                        std::to_string(kMaxInlineImages) +
                                        " different inline pictures; the rest were left out");
            tooManyInline_ = true;
            return kNone;
        }
        if (image.whyNot.empty()) {
            if (held_ + image.dictionary.size() + data.size() > kMaxInlineHeld) {
                image.whyNot = "the inline pictures of the document pass " + MiB(kMaxInlineHeld) +
                               ", more than Glimmerdoc holds at once";
                image.dictionary.clear();
            } else {
                held_ += image.dictionary.size() + data.size();
                image.data.assign(data);
                byContent_[hash].push_back(out_.inlineImages.size());
            }
        }
        image.position = ++inlineOnPage_;
        out_.inlineImages.push_back(std::move(image));
        return out_.inlineImages.size() - 1;
    }

    void AddPage(std::vector<int>& pages) {
        if (pages.back() != page_) pages.push_back(page_);
    }

    // A form, a pattern, an appearance, a soft mask's group or a glyph
    // procedure, read with its own resources over those of what draws it.
    // Read once per document for the same resources.
    void Content(QPDFObjectHandle stream, const Scope& outer, int depth) {
        if (depth > kMaxDepth || !seen_.insert(stream.getObjGen()).second || Ended()) return;
        ReadWith(stream, Within(outer, stream.getDict().getKey("/Resources")), depth);
    }

    void ReadWith(QPDFObjectHandle stream, const Scope& scope, int depth) {
        std::vector<Read>& reads = read_[stream.getObjGen()];
        for (std::size_t i = 0; i < reads.size(); ++i) {
            if (reads[i].anyScope || SameScope(reads[i].scope, scope)) {
                for (std::size_t index : reads[i].inlines) AddPage(out_.inlineImages[index].pages);
                // Follow may read more forms: reads may move.
                const std::vector<PdfContentScanner::Use> uses = reads[i].uses;
                Follow(uses, scope, depth);
                return;
            }
        }
        Read read = Scan({stream}, scope, "page " + std::to_string(page_) + ": a form or pattern could not be read in full");
        // A form cut short by the budget or the stop is not kept as read.
        const std::vector<PdfContentScanner::Use> uses = read.uses;
        if (!Ended()) reads.push_back(std::move(read));
        Follow(uses, scope, depth);
    }

    void Follow(const Read& read, const Scope& scope, int depth) { Follow(read.uses, scope, depth); }

    void Follow(const std::vector<PdfContentScanner::Use>& uses, const Scope& scope, int depth) {
        for (const PdfContentScanner::Use& use : uses) {
            if (out_.stopped) return;
            if (stop_ && stop_->load()) {
                out_.stopped = true;
                return;
            }
            QPDFObjectHandle target = Lookup(scope, Category(use.kind), use.name);
            if (!Fits(use.kind, target)) continue;
            switch (use.kind) {
                case Kind::XObject: {
                    QPDFObjectHandle dict = target.getDict();
                    if (HasName(dict, "/Subtype", "/Image"))
                        Record(target);
                    else if (HasName(dict, "/Subtype", "/Form"))
                        Content(target, scope, depth + 1);
                    break;
                }
                case Kind::Pattern: {
                    QPDFObjectHandle type = target.getDict().getKey("/PatternType");
                    if (type.isInteger() && type.getIntValue() == 1) Content(target, scope, depth + 1);
                    break;
                }
                case Kind::GraphicsState: {
                    // A soft mask's group is a form drawn where the state is set.
                    QPDFObjectHandle mask = target.getKey("/SMask");
                    if (!mask.isDictionary()) break;
                    QPDFObjectHandle group = mask.getKey("/G");
                    if (group.isStream()) Content(group, scope, depth + 1);
                    break;
                }
                case Kind::Font: {
                    if (!HasName(target, "/Subtype", "/Type3")) break;
                    QPDFObjectHandle procs = target.getKey("/CharProcs");
                    if (!procs.isDictionary() || depth + 1 > kMaxDepth) break;
                    // The glyphs read with the font's resources over those of
                    // what selects the font.
                    const Scope glyphs = Within(scope, target.getKey("/Resources"));
                    for (auto& [glyph, proc] : procs.ditems()) {
                        if (Ended()) break;
                        if (proc.isStream() && seen_.insert(proc.getObjGen()).second)
                            ReadWith(proc, glyphs, depth + 1);
                    }
                    break;
                }
            }
        }
    }

    void Record(QPDFObjectHandle image) {
        auto [it, added] = index_.emplace(image.getObjGen(), out_.images.size());
        if (added) {
            out_.images.push_back({image, {page_}});
            return;
        }
        AddPage(out_.images[it->second].pages);
    }

    QPDF& pdf_;
    PdfImageUses& out_;
    const std::atomic<bool>* stop_;
    std::uint64_t budget_;
    std::uint64_t used_ = 0;
    int page_ = 0;
    int inlineOnPage_ = 0;
    std::set<QPDFObjGen> seen_;  // forms, patterns and glyphs already followed on this page
    std::map<QPDFObjGen, std::vector<Read>> read_;
    std::map<QPDFObjGen, std::size_t> index_;
    std::set<QPDFObjGen> readAhead_;  // resource groups whose entries were read
    // The inline images listed, by a hash of dictionary and data.
    std::unordered_map<std::size_t, std::vector<std::size_t>> byContent_;
    std::size_t held_ = 0;
    bool tooManyInline_ = false;
};

}  // namespace

namespace {

// The data of an inline image, handed to qpdf as a stream's would be. qpdf
// hands what a pipeline throws on to the caller for data it did not read
// from the file: the end a picture's writer makes once it has all its rows
// (PdfStreamComplete) is caught here, as qpdf itself does for a file's
// stream, so that the writer sees it as complete.
class InlineData : public QPDFObjectHandle::StreamDataProvider {
public:
    explicit InlineData(std::string data) : StreamDataProvider(true), data_(std::move(data)) {}
    bool provideStreamData(QPDFObjGen const&, Pipeline* pipeline, bool, bool) override {
        try {
            pipeline->write(reinterpret_cast<const unsigned char*>(data_.data()), data_.size());
            pipeline->finish();
        } catch (const PdfStreamComplete&) {
            // What the decoders still hold is past the picture's end.
        }
        return true;
    }

private:
    std::string data_;
};

}  // namespace

QPDFObjectHandle InlineImageStream(QPDF& pdf, PdfInlineImage& image) {
    // Its colour space may be one of the document's objects.
    QPDFObjectHandle dictionary = QPDFObjectHandle::parse(&pdf, image.dictionary, "an inline image");
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf);
    stream.replaceDict(dictionary);
    stream.replaceStreamData(std::make_shared<InlineData>(std::move(image.data)), dictionary.getKey("/Filter"),
                             dictionary.getKey("/DecodeParms"));
    return stream;
}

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
