#pragma once
// Finds what a content stream paints while it is being decoded, chunk by
// chunk: the names before the operators Do (an XObject) and scn or SCN (a
// pattern), each once, in the order of first use.
//
// qpdf's own content tokeniser holds the whole decoded stream and every
// token in memory; a content stream of a few kilobytes may inflate to
// gigabytes, so this one keeps only the state between two chunks, at most
// kMaxToken bytes of the token it is in, and at most kMaxNames names, and
// only those the caller wants. It
// knows what a content stream holds beside operators: strings (nested
// parentheses, escapes), hex strings, comments, and inline image data (from
// ID to EI), whose bytes are never taken for operators.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace glimmer {

class PdfContentScanner {
public:
    struct Use {
        bool xobject;  // false: a pattern
        std::string name;
    };
    // No real name or operator is longer; a longer token is never one we look for.
    static constexpr std::size_t kMaxToken = 256;
    // More distinct painted names than a resource dictionary of any real
    // document holds.
    static constexpr std::size_t kMaxNames = 65536;

    // Whether a painted name is worth keeping (the resources hold it); a
    // name refused is looked up again when painted again, so that only
    // names of the resources, which the document itself bounds, are kept.
    using Wanted = std::function<bool(bool xobject, const std::string& name)>;
    explicit PdfContentScanner(Wanted wanted) : wanted_(std::move(wanted)) {}

    void Feed(const unsigned char* data, std::size_t size);
    // The end of one stream of several that make one content: a token ends there.
    void EndOfStream();

    const std::vector<Use>& Uses() const { return uses_; }
    // Names painted after kMaxNames distinct ones were kept are not kept.
    bool TooManyNames() const { return tooMany_; }

private:
    enum class State { Between, Comment, Name, Word, String, StringEscape, AfterLess, HexString, InlineData };
    void EndToken();
    void Operator(std::string_view op);
    void Record(bool xobject);

    Wanted wanted_;
    State state_ = State::Between;
    char token_[kMaxToken];
    std::size_t tokenSize_ = 0;
    bool overlong_ = false;
    int depth_ = 0;  // of parentheses inside a string
    std::string lastName_;
    bool afterName_ = false;
    int inlineMatch_ = 0;  // how much of whitespace + "EI" the inline data ended with so far
    std::vector<Use> uses_;
    std::unordered_set<std::string> seen_[2];  // patterns, XObjects
    // The last use kept: content that paints one name over and over is
    // not looked up each time.
    bool lastKeptXObject_ = false;
    std::string lastKept_;
    bool tooMany_ = false;
};

}  // namespace glimmer
