#pragma once
// Finds what a content stream paints while it is being decoded, chunk by
// chunk: the names before the operators Do (an XObject), scn or SCN (a
// pattern), gs (a graphics state, which may hold a soft mask that paints)
// and Tf (a font, whose glyphs may paint), each once, in the order of
// first use; and, for an owner that asks, each inline image (BI ... ID ...
// EI) with its dictionary and data.
//
// qpdf's own content tokeniser holds the whole decoded stream and every
// token in memory; a content stream of a few kilobytes may inflate to
// gigabytes, so this one keeps only the state between two chunks, at most
// kMaxToken bytes of the token it is in, at most kMaxNames names, and only
// those the caller wants; of an inline image at most kMaxInlineDictionary
// bytes of its dictionary and the bytes of data its owner keeps
// (InlineImages::maxBytes). It knows what a content stream holds beside
// operators: strings (nested parentheses, escapes), hex strings, comments,
// and inline image data (from ID to EI), whose bytes are never taken for
// operators.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace glimmer {

class PdfContentScanner {
public:
    // What a name is painted as: the resource dictionary it is looked up in
    // (/XObject, /Pattern, /ExtGState, /Font).
    enum class Kind { XObject, Pattern, GraphicsState, Font };
    static constexpr int kKinds = 4;
    struct Use {
        Kind kind;
        std::string name;
    };
    // No real name or operator is longer; a longer token is never one we look for.
    static constexpr std::size_t kMaxToken = 256;
    // More distinct painted names than a resource dictionary of any real
    // document holds.
    static constexpr std::size_t kMaxNames = 65536;
    // An inline image's dictionary holds a few keys and at most a palette
    // of 256 colours written in hex: a longer one is no real dictionary.
    static constexpr std::size_t kMaxInlineDictionary = 64 * 1024;

    // Whether a painted name is worth keeping (the resources hold it); a
    // name refused is looked up again when painted again, so that only
    // names of the resources, which the document itself bounds, are kept.
    using Wanted = std::function<bool(Kind kind, const std::string& name)>;
    explicit PdfContentScanner(Wanted wanted) : wanted_(std::move(wanted)) {}

    // What the owner does with inline images. Without it their data is
    // passed over unkept, as any scanner does.
    struct InlineImages {
        // At ID, with the dictionary's text (what stands between BI and
        // ID): the data's exact length when the dictionary tells it (no
        // filter: the rows the width, height and colour space make), so
        // that bytes of the data that read " EI " do not end it. Empty:
        // the data ends at the first white space, EI and white space or
        // delimiter, as a writer must make sure.
        std::function<std::optional<std::uint64_t>(std::string_view dictionary)> length;
        // At EI. dataCut: the data passed maxBytes (or the dictionary
        // kMaxInlineDictionary) and what is given is not all of it.
        std::function<void(std::string_view dictionary, std::string_view data, bool cut)> image;
        std::size_t maxBytes = 0;
    };
    void KeepInlineImages(InlineImages handler) { inline_ = std::move(handler); }

    void Feed(const unsigned char* data, std::size_t size);
    // The end of one stream of several that make one content: a token ends there.
    void EndOfStream();

    const std::vector<Use>& Uses() const { return uses_; }
    // Names painted after kMaxNames distinct ones were kept are not kept.
    bool TooManyNames() const { return tooMany_; }
    // Some name painted was not wanted: what Uses() gives depends on what
    // the caller wanted.
    bool RefusedSome() const { return refused_; }

private:
    enum class State { Between, Comment, Name, Word, String, StringEscape, AfterLess, HexString, InlineData };
    void EndToken();
    void Operator(std::string_view op);
    void Record(Kind kind);
    void KeepDictionary(const unsigned char* data, std::size_t size);
    void BeginInlineData();
    void KeepData(const unsigned char* data, std::size_t size);
    void EndInlineData();

    Wanted wanted_;
    State state_ = State::Between;
    char token_[kMaxToken];
    std::size_t tokenSize_ = 0;
    bool overlong_ = false;
    int depth_ = 0;  // of parentheses inside a string
    std::string lastName_;
    bool afterName_ = false;
    bool afterNameNumber_ = false;  // a name and a number: the operands of Tf
    int inlineMatch_ = 0;  // how much of whitespace + "EI" the inline data ended with so far
    std::vector<Use> uses_;
    std::unordered_set<std::string> seen_[kKinds];
    // The last use kept: content that paints one name over and over is
    // not looked up each time.
    Kind lastKeptKind_ = Kind::XObject;
    std::string lastKept_;
    bool tooMany_ = false;
    bool refused_ = false;

    // The inline image being read, when the owner keeps them.
    InlineImages inline_;
    bool inDictionary_ = false;  // between BI and ID
    bool inlineKept_ = false;    // BI was seen: the data between ID and EI is an image's
    std::string dictionary_;
    std::string inlineData_;
    bool inlineCut_ = false;
    // With a known length: the data bytes still to come (none of them ends
    // the data); once they came, only the EI is looked for.
    std::uint64_t inlineLeft_ = 0;
    bool inlineLengthKnown_ = false;
};

}  // namespace glimmer
