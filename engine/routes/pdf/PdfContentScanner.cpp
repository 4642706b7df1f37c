/*
 * Scans PDF content streams for the resource names their operators use and for inline images,
 * without building up operands. Feed runs a byte-level state machine whose state outlasts the
 * call, so a token, string or image may be split between chunks. Finished tokens go through
 * EndToken to Operator, which pairs a name with the operator behind it and passes it to Record. BI
 * starts collecting an image's dictionary, ID its data, and EI hands both to the image callback.
 * EndOfStream must follow the last chunk of a stream, as a token otherwise ends at the byte after
 * it.
 */
#include "PdfContentScanner.h"

#include <algorithm>
#include <utility>

namespace glimmer {

namespace {

// What each byte is between tokens: 1 white space, 2 a delimiter.
struct Classes {
    unsigned char of[256] = {};
    constexpr Classes() {
        for (unsigned char c : {'\0', '\t', '\n', '\f', '\r', ' '}) of[c] = 1;
        for (unsigned char c : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%'}) of[c] = 2;
    }
};
// Built at compile time, so that classifying a byte takes one table lookup.
constexpr Classes kClasses;

bool IsSpace(unsigned char c) { return kClasses.of[c] == 1; }
bool IsDelimiter(unsigned char c) { return kClasses.of[c] == 2; }
bool EndsToken(unsigned char c) { return kClasses.of[c] != 0; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "/Im#31" is "/Im1", as the resource dictionary's keys are read.
std::string DecodeName(std::string_view raw) {
    std::string name;
    name.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // "/A#20B" becomes "/A B", since 2 * 16 + 0 is 32, the space. A '#' without two hex digits
        // behind it stays as it is.
        if (raw[i] == '#' && i + 2 < raw.size() && HexValue(raw[i + 1]) >= 0 && HexValue(raw[i + 2]) >= 0) {
            name.push_back(static_cast<char>(HexValue(raw[i + 1]) * 16 + HexValue(raw[i + 2])));
            i += 2;
        } else {
            name.push_back(raw[i]);
        }
    }
    return name;
}

// A number operand: "12", "-3", ".5", "+1.25".
bool IsNumber(std::string_view word) {
    // The first character decides; the rest of the word is not checked.
    if (word.empty()) return false;
    const char c = word[0];
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

}  // namespace

// Keeps each name once per kind, in the order of first use. The comparison with the last kept use
// spares the set lookup when one name is used over and over. Refused names are not remembered, so
// wanted_ is asked again at their next use. The limit counts the names of all kinds together.
void PdfContentScanner::Record(Kind kind) {
    if (kind == lastKeptKind_ && lastName_ == lastKept_) return;
    std::unordered_set<std::string>& seen = seen_[static_cast<int>(kind)];
    if (seen.count(lastName_)) return;
    if (wanted_ && !wanted_(kind, lastName_)) {
        refused_ = true;
        return;
    }
    if (uses_.size() >= kMaxNames) {
        tooMany_ = true;
        return;
    }
    seen.insert(lastName_);
    uses_.push_back({kind, lastName_});
    lastKeptKind_ = kind;
    lastKept_ = lastName_;
}

void PdfContentScanner::Operator(std::string_view op) {
    // The flags are cleared before anything else, so a name counts for the very next word alone.
    // The one exception is a font: in "/F1 12 Tf" the number passes the name on to Tf, with
    // lastName_ still "/F1".
    const bool afterName = afterName_;
    const bool afterNameNumber = afterNameNumber_;
    afterName_ = false;
    afterNameNumber_ = false;
    if (afterName) {
        if (op == "Do") return Record(Kind::XObject);
        if (op == "scn" || op == "SCN") return Record(Kind::Pattern);
        if (op == "gs") return Record(Kind::GraphicsState);
        if (IsNumber(op)) {
            afterNameNumber_ = true;  // "/F1 12 Tf"
            return;
        }
    }
    if (afterNameNumber && op == "Tf") return Record(Kind::Font);
    // Without an image callback no dictionary is collected, yet ID still switches to inline data
    // so that the image's bytes are not read as operators.
    if (op == "BI" && inline_.image) {
        inDictionary_ = true;
        dictionary_.clear();
        inlineCut_ = false;
    } else if (op == "ID") {
        BeginInlineData();
    }
}

// Once the limit is passed the text is dropped whole and the image marked as cut, because half a
// dictionary could be misread.
void PdfContentScanner::KeepDictionary(const unsigned char* data, std::size_t size) {
    if (inlineCut_) return;
    if (dictionary_.size() + size > kMaxInlineDictionary) {
        inlineCut_ = true;
        std::string().swap(dictionary_);
        return;
    }
    dictionary_.append(reinterpret_cast<const char*>(data), size);
}

void PdfContentScanner::BeginInlineData() {
    state_ = State::InlineData;
    inlineMatch_ = 1;  // the space that ended "ID"
    inlineLengthKnown_ = false;
    inlineLeft_ = 0;
    inlineKept_ = inDictionary_;  // an ID without BI is passed over all the same
    inDictionary_ = false;
    if (!inlineKept_) return;
    inlineData_.clear();
    // With its dictionary cut, the image has no length to ask for, so its end is found by looking
    // for EI.
    if (inlineCut_) return;
    // What was kept ends with the operator ID itself.
    dictionary_.resize(dictionary_.size() >= 2 ? dictionary_.size() - 2 : 0);
    if (!inline_.length) return;
    const std::optional<std::uint64_t> length = inline_.length(dictionary_);
    // A length of 0 is treated like an unknown one.
    if (length && *length > 0) {
        inlineLengthKnown_ = true;
        inlineLeft_ = *length;
    }
}

// Data over maxBytes is dropped whole too. The scan goes on to the EI, and the callback then
// learns that the image was cut.
void PdfContentScanner::KeepData(const unsigned char* data, std::size_t size) {
    if (!inlineKept_ || inlineCut_) return;
    if (inlineData_.size() + size > inline_.maxBytes) {
        inlineCut_ = true;
        std::string().swap(inlineData_);
        return;
    }
    inlineData_.append(reinterpret_cast<const char*>(data), size);
}

// Hands over the image and resets for the next. Without a known length the EI was collected along
// with the data: "abc", a line feed and "EI" are trimmed to "abc". With a known length, what
// follows the data was not kept, so nothing is trimmed.
void PdfContentScanner::EndInlineData() {
    if (!inlineKept_) return;
    inlineKept_ = false;
    std::string_view data(inlineData_);
    if (!inlineLengthKnown_ && !inlineCut_) {
        // What was kept ends with the white space and the EI that ended it.
        data.remove_suffix(std::min<std::size_t>(2, data.size()));
        if (!data.empty() && IsSpace(static_cast<unsigned char>(data.back()))) data.remove_suffix(1);
    }
    // The data is a view of inlineData_, which is cleared right after the call.
    inline_.image(dictionary_, data, inlineCut_);
    inlineData_.clear();
    // A small buffer is kept for the next image; a large one is given back.
    if (inlineData_.capacity() > 64 * 1024) std::string().swap(inlineData_);
    dictionary_.clear();
    inlineCut_ = false;
}

void PdfContentScanner::EndToken() {
    const State was = state_;
    // Set before Operator runs, because ID moves the state on to InlineData and that must stand.
    state_ = State::Between;
    const bool overlong = overlong_;
    overlong_ = false;
    const std::string_view token(token_, tokenSize_);
    tokenSize_ = 0;
    if (was == State::Name) {
        // An overlong name is incomplete and must not be recorded, so the operator behind it finds
        // no name.
        afterName_ = !overlong;
        afterNameNumber_ = false;
        if (overlong) return;
        if (token.find('#') == std::string_view::npos)
            lastName_.assign(token);
        else
            lastName_ = DecodeName(token);
    } else if (was == State::Word) {
        if (overlong) {
            afterName_ = false;
            afterNameNumber_ = false;
        } else {
            Operator(token);
        }
    }
}

// Ends what the end of the stream completes: a last token, or an image whose EI has no byte behind
// it. An image still waiting for its EI stays open for the next stream. A name that ends one
// stream still pairs with an operator that begins the next.
void PdfContentScanner::EndOfStream() {
    if (state_ == State::Name || state_ == State::Word) EndToken();
    if (state_ == State::InlineData && inlineMatch_ == 3 && inlineLeft_ == 0) {
        EndInlineData();
        state_ = State::Between;
    }
    // Strings, comments and inline data do not run on into the next stream
    // of the page's content in the documents that split their content.
    if (state_ != State::InlineData) state_ = State::Between;
}

void PdfContentScanner::Feed(const unsigned char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        unsigned char c = data[i];
        // Bytes outside names and words are kept one at a time. A token's later bytes are kept as
        // a run below, and the byte that ends it after EndToken, so none is stored twice.
        if (inDictionary_ && state_ != State::Name && state_ != State::Word) KeepDictionary(data + i, 1);
        switch (state_) {
            case State::Between:
                break;  // below
            case State::Comment:
                if (c == '\n' || c == '\r') state_ = State::Between;
                continue;
            case State::Name:
            case State::Word: {
                std::size_t end = i;
                while (end < size && !EndsToken(data[end])) ++end;
                if (inDictionary_) KeepDictionary(data + i, end - i);
                // Bytes beyond kMaxToken are skipped, not stored, but the token is still followed
                // to its end.
                const std::size_t take = std::min(end - i, kMaxToken - tokenSize_);
                std::copy(data + i, data + i + take, token_ + tokenSize_);
                tokenSize_ += take;
                if (take < end - i) overlong_ = true;
                if (end == size) return;  // the token goes on in the next chunk
                i = end;
                // The ending byte is looked at again below, as it may open the next token: in
                // "/Im1/Im2" the second slash ends one name and begins another.
                c = data[i];
                EndToken();
                if (state_ == State::InlineData) continue;  // the space after ID
                if (inDictionary_) KeepDictionary(data + i, 1);
                break;  // the space or delimiter that ended the token
            }
            case State::String:
                // Parentheses nest: "(a(b)c)" takes depth_ from 1 to 2, back to 1 and to 0 at the
                // last one.
                if (c == '\\')
                    state_ = State::StringEscape;
                else if (c == '(')
                    ++depth_;
                else if (c == ')' && --depth_ == 0)
                    state_ = State::Between;
                continue;
            case State::StringEscape:
                // One byte is enough to skip, since the point is to keep an escaped parenthesis
                // from being counted.
                state_ = State::String;
                continue;
            case State::AfterLess:
                // "<<" opens a dictionary; anything else begins a hex string.
                state_ = c == '<' ? State::Between : c == '>' ? State::Between : State::HexString;
                continue;
            case State::HexString:
                if (c == '>') state_ = State::Between;
                continue;
            case State::InlineData:
                if (inlineLeft_ > 0) {
                    // Data of a known length: none of its bytes ends it.
                    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(inlineLeft_, size - i));
                    KeepData(data + i, take);
                    inlineLeft_ -= take;
                    // One less than was taken, because the loop's own ++i adds the last.
                    i += take - 1;
                    if (inlineLeft_ == 0) inlineMatch_ = 1;  // EI may follow at once
                    continue;
                }
                // inlineMatch_ counts the way to the end: 1 after white space, 2 after the E, 3
                // after the I. In "xEI " the E follows no white space, so the image goes on.
                if (inlineMatch_ == 3 && (IsSpace(c) || IsDelimiter(c))) {
                    EndInlineData();
                    state_ = State::Between;
                    inlineMatch_ = 0;
                    // The byte behind EI goes on to the code below, because it may be a delimiter
                    // that opens a token, as in "EI/Im1 Do".
                    break;
                }
                if (!inlineLengthKnown_) KeepData(data + i, 1);
                if (IsSpace(c))
                    inlineMatch_ = 1;
                else if (inlineMatch_ == 1 && c == 'E')
                    inlineMatch_ = 2;
                else if (inlineMatch_ == 2 && c == 'I')
                    inlineMatch_ = 3;
                else
                    inlineMatch_ = 0;
                continue;
        }
        // Between tokens.
        if (IsSpace(c)) continue;
        if (c == '%') {
            state_ = State::Comment;  // comments do not part a name from its operator
            continue;
        }
        if (c == '/') {
            state_ = State::Name;
            token_[0] = '/';
            tokenSize_ = 1;
            continue;
        }
        if (c == '(') {
            state_ = State::String;
            depth_ = 1;
        } else if (c == '<') {
            state_ = State::AfterLess;
        } else if (IsDelimiter(c)) {
            // ')', '>', brackets and braces stand alone.
        } else {
            state_ = State::Word;  // the operator after a name, or another
            token_[0] = static_cast<char>(c);
            tokenSize_ = 1;
            continue;
        }
        // Reached by strings, '<' and lone delimiters; the other cases have continued by now.
        afterName_ = false;  // a string, array or dictionary is no operator
        afterNameNumber_ = false;
    }
}

}  // namespace glimmer
