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
        if (raw[i] == '#' && i + 2 < raw.size() && HexValue(raw[i + 1]) >= 0 && HexValue(raw[i + 2]) >= 0) {
            name.push_back(static_cast<char>(HexValue(raw[i + 1]) * 16 + HexValue(raw[i + 2])));
            i += 2;
        } else {
            name.push_back(raw[i]);
        }
    }
    return name;
}

}  // namespace

void PdfContentScanner::Record(bool xobject) {
    if (xobject == lastKeptXObject_ && lastName_ == lastKept_) return;
    std::unordered_set<std::string>& seen = seen_[xobject ? 1 : 0];
    if (seen.count(lastName_)) return;
    if (wanted_ && !wanted_(xobject, lastName_)) return;
    if (uses_.size() >= kMaxNames) {
        tooMany_ = true;
        return;
    }
    seen.insert(lastName_);
    uses_.push_back({xobject, lastName_});
    lastKeptXObject_ = xobject;
    lastKept_ = lastName_;
}

void PdfContentScanner::Operator(std::string_view op) {
    if (afterName_ && op == "Do") Record(true);
    if (afterName_ && (op == "scn" || op == "SCN")) Record(false);
    afterName_ = false;
    if (op == "ID") {
        state_ = State::InlineData;
        inlineMatch_ = 1;  // the space that ended "ID"
    }
}

void PdfContentScanner::EndToken() {
    const State was = state_;
    state_ = State::Between;
    const bool overlong = overlong_;
    overlong_ = false;
    const std::string_view token(token_, tokenSize_);
    tokenSize_ = 0;
    if (was == State::Name) {
        afterName_ = !overlong;
        if (overlong) return;
        if (token.find('#') == std::string_view::npos)
            lastName_.assign(token);
        else
            lastName_ = DecodeName(token);
    } else if (was == State::Word) {
        if (overlong)
            afterName_ = false;
        else
            Operator(token);
    }
}

void PdfContentScanner::EndOfStream() {
    if (state_ == State::Name || state_ == State::Word) EndToken();
    if (state_ == State::InlineData && inlineMatch_ == 3) state_ = State::Between;
    // Strings, comments and inline data do not run on into the next stream
    // of the page's content in the documents that split their content.
    if (state_ != State::InlineData) state_ = State::Between;
}

void PdfContentScanner::Feed(const unsigned char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        unsigned char c = data[i];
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
                const std::size_t take = std::min(end - i, kMaxToken - tokenSize_);
                std::copy(data + i, data + i + take, token_ + tokenSize_);
                tokenSize_ += take;
                if (take < end - i) overlong_ = true;
                if (end == size) return;  // the token goes on in the next chunk
                i = end;
                c = data[i];
                EndToken();
                if (state_ == State::InlineData) continue;  // the space after ID
                break;  // the space or delimiter that ended the token
            }
            case State::String:
                if (c == '\\')
                    state_ = State::StringEscape;
                else if (c == '(')
                    ++depth_;
                else if (c == ')' && --depth_ == 0)
                    state_ = State::Between;
                continue;
            case State::StringEscape:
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
                if (inlineMatch_ == 3 && (IsSpace(c) || IsDelimiter(c))) {
                    state_ = State::Between;
                    inlineMatch_ = 0;
                    break;
                }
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
        afterName_ = false;  // a string, array or dictionary is no operator
    }
}

}  // namespace glimmer
