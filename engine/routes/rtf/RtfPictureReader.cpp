/*
 * Follows the nesting of groups with counters to find each picture's data and decode them.
 * NextPicture walks the tokens until data begin and keeps that first run in pending_; ReadData
 * goes on from there with the same tokenizer, so the two share the depths and the half-read byte.
 * Both hand group ends to Close and the end of the data to EndData. pending_ points into the
 * tokenizer's buffer, so it must be used up or dropped before tokens_.Next() is called again.
 */
#include "RtfPictureReader.h"

#include <algorithm>
#include <array>

#include "HexDigit.h"

namespace glimmer {

namespace {

bool IsSpace(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

void RtfPictureReader::Open(const RtfToken& first) {
    // Called for the first control word of a group (after \*, if any).
    const std::string_view word = first.word;
    if (word == "pict") {
        // A \pict inside another picture, object data or a skipped copy gets no number, and its
        // data are passed over.
        if (pictDepth_ != 0 || fallbackDepth_ != 0) return;
        primaryHeldPicture_ = false;  // a picture of its own: what follows is no copy of the one before
        pictDepth_ = depth_;
        dataStarted_ = false;
        picture_ = RtfPicture{};
        picture_.number = ++count_;
        picture_.offset = tokens_.Offset();
    } else if (word == "objdata") {
        if (!objectData_ || pictDepth_ != 0 || fallbackDepth_ != 0) return;
        pictDepth_ = depth_;
        dataStarted_ = false;
        picture_ = RtfPicture{};
        picture_.objectData = true;
        picture_.number = ++objectCount_;
        picture_.offset = tokens_.Offset();
    } else if (word == "shppict" || word == "shpinst") {
        // The outermost of these groups counts: a \shppict inside a \shpinst does not replace the
        // count taken when the \shpinst opened. Close compares that count with the one at the end,
        // so 3 then and 4 later means the group held a picture.
        if (primaryDepth_ == 0 && pictDepth_ == 0) {
            primaryDepth_ = depth_;
            pictureCountAtPrimary_ = count_;
        }
    } else if (word == "nonshppict" || word == "shprslt") {
        // The flag serves one copy. It is cleared whether or not this group is skipped, so a
        // second \nonshppict in a row is handed out.
        if (primaryHeldPicture_ && fallbackDepth_ == 0 && pictDepth_ == 0) fallbackDepth_ = depth_;
        primaryHeldPicture_ = false;
    }
}

void RtfPictureReader::Close() {
    // A stray closing brace leaves the depth at 0; the unsigned counter would wrap round
    // otherwise.
    if (depth_ > 0) --depth_;
    // A group is over once the depth falls below the one it opened at: begun at 3, it outlasts the
    // step from 4 to 3 and ends with the step from 3 to 2.
    if (fallbackDepth_ != 0 && depth_ < fallbackDepth_) fallbackDepth_ = 0;
    if (primaryDepth_ != 0 && depth_ < primaryDepth_) {
        primaryHeldPicture_ = count_ > pictureCountAtPrimary_;
        primaryDepth_ = 0;
    }
}

void RtfPictureReader::ControlWord(const RtfToken& token) {
    // A property of the picture, given before its data.
    const std::string_view word = token.word;
    const std::int64_t value = token.hasParameter ? token.parameter : 0;
    auto kind = [&](RtfPictureKind k) {
        picture_.kind = k;
        // Copied, because token.word is a view of letters that the next control word overwrites.
        picture_.kindWord = std::string(word);
        picture_.kindParameter = value;
    };
    // The known names come before the test for the ending "blip", which would make \pngblip an
    // unknown kind. When a picture names several kinds, the last one holds.
    if (word == "pngblip") kind(RtfPictureKind::Png);
    else if (word == "jpegblip") kind(RtfPictureKind::Jpeg);
    else if (word == "emfblip") kind(RtfPictureKind::Emf);
    else if (word == "wmetafile") kind(RtfPictureKind::Wmf);
    else if (word == "dibitmap") kind(RtfPictureKind::Dib);
    else if (word == "wbitmap") kind(RtfPictureKind::Ddb);
    else if (word == "macpict") kind(RtfPictureKind::MacPict);
    else if (word == "pmmetafile" || EndsWith(word, "blip")) kind(RtfPictureKind::Unknown);
    else if (word == "picw") picture_.width = value;
    else if (word == "pich") picture_.height = value;
    else if (word == "picwgoal") picture_.goalWidth = value;
    else if (word == "pichgoal") picture_.goalHeight = value;
    else if (word == "wbmbitspixel") picture_.bitsPerPixel = value;
    else if (word == "wbmplanes") picture_.planes = value;
    else if (word == "wbmwidthbytes") picture_.widthBytes = value;
}

// Leaves pictDepth_ alone: callers that have reached the end of the group or document clear it
// themselves.
void RtfPictureReader::EndData(RtfDataEnd how) {
    inData_ = false;
    dataEnd_ = how;
    pending_ = {};
    highNibble_ = -1;
}

std::optional<RtfPicture> RtfPictureReader::NextPicture() {
    // Unread data are read to their end first, so that the depth is right again and no half byte
    // reaches the next picture.
    if (inData_) {
        std::array<std::uint8_t, 4096> scratch;
        while (ReadData(scratch) > 0) {
        }
    }
    for (;;) {
        const RtfToken token = tokens_.Next();
        switch (token.type) {
            case RtfTokenType::End:
                // A picture cut off before its data is still handed out, so that it can be
                // reported. Clearing pictDepth_ makes the next call return nothing instead of the
                // same picture again.
                if (pictDepth_ != 0 && !dataStarted_) {
                    pictDepth_ = 0;
                    EndData(tokens_.BinaryCut() ? RtfDataEnd::BinaryCut : RtfDataEnd::Truncated);
                    return picture_;
                }
                return std::nullopt;
            case RtfTokenType::GroupStart:
                ++depth_;
                groupJustOpened_ = true;
                break;
            case RtfTokenType::GroupEnd: {
                // Must be worked out before Close, which lowers depth_.
                const bool pictureEnds = pictDepth_ != 0 && depth_ == pictDepth_;
                Close();
                groupJustOpened_ = false;
                if (pictureEnds) {
                    pictDepth_ = 0;
                    if (!dataStarted_) {
                        EndData(RtfDataEnd::Empty);
                        return picture_;
                    }
                }
                break;
            }
            case RtfTokenType::ControlWord:
                if (groupJustOpened_) {
                    groupJustOpened_ = false;
                    Open(token);
                } else if (pictDepth_ != 0 && depth_ == pictDepth_ && !dataStarted_ && !picture_.objectData) {
                    ControlWord(token);
                }
                break;
            case RtfTokenType::ControlSymbol:
                // After \* the group is still unnamed, so in {\*\shppict the word \shppict reaches
                // Open.
                if (token.symbol != '*') groupJustOpened_ = false;
                break;
            case RtfTokenType::Text:
            case RtfTokenType::Binary: {
                const bool hex = token.type == RtfTokenType::Text;
                // Line breaks between a picture's properties do not start its data, nor do they
                // keep the next word from naming a group. Binary bytes count as data even when
                // they look like white space.
                if (hex && std::all_of(token.bytes.begin(), token.bytes.end(), IsSpace)) break;
                groupJustOpened_ = false;
                // Text in groups nested inside the picture lies deeper than pictDepth_ and is not
                // taken for its data.
                if (pictDepth_ != 0 && depth_ == pictDepth_ && !dataStarted_) {
                    dataStarted_ = true;
                    inData_ = true;
                    dataEnd_ = RtfDataEnd::Complete;
                    pending_ = token.bytes;
                    pendingIsHex_ = hex;
                    highNibble_ = -1;
                    return picture_;
                }
                break;
            }
        }
    }
}

// Fills out completely unless the data end first, so a short count means the end was reached and
// DataEnd() is already set.
std::size_t RtfPictureReader::ReadData(std::span<std::uint8_t> out) {
    std::size_t n = 0;
    while (inData_ && n < out.size()) {
        if (!pending_.empty()) {
            if (pendingIsHex_) {
                std::size_t i = 0;
                for (; i < pending_.size() && n < out.size(); ++i) {
                    const std::uint8_t c = pending_[i];
                    const int value = HexDigitValue(c);
                    if (value >= 0) {
                        // The first digit of a pair waits in a member, so a pair may be split by
                        // white space, a token or two calls: "4" now and "A" later give 4 * 16 +
                        // 10 = 74.
                        if (highNibble_ < 0) {
                            highNibble_ = value;
                        } else {
                            out[n++] = static_cast<std::uint8_t>(highNibble_ << 4 | value);
                            highNibble_ = -1;
                        }
                    } else if (!IsSpace(c)) {
                        badCharacter_ = static_cast<char>(c);
                        // pictDepth_ stays set because the group is still open. NextPicture then
                        // ignores the rest of it, as dataStarted_ is true, until its closing
                        // brace.
                        EndData(RtfDataEnd::NotHex);
                        return n;
                    }
                }
                pending_ = pending_.subspan(i);
            } else {
                const std::size_t take = std::min(pending_.size(), out.size() - n);
                std::copy_n(pending_.begin(), take, out.begin() + static_cast<std::ptrdiff_t>(n));
                n += take;
                pending_ = pending_.subspan(take);
            }
            continue;
        }
        const RtfToken token = tokens_.Next();
        switch (token.type) {
            case RtfTokenType::End:
                pictDepth_ = 0;
                EndData(tokens_.BinaryCut() ? RtfDataEnd::BinaryCut : RtfDataEnd::Truncated);
                break;
            case RtfTokenType::GroupStart:
                ++depth_;
                break;
            case RtfTokenType::GroupEnd: {
                const bool pictureEnds = depth_ == pictDepth_;
                Close();
                if (pictureEnds) {
                    pictDepth_ = 0;
                    // A digit left without its partner tells the odd case: "ABC" delivers the byte
                    // AB and ends with C waiting. The choice is made before EndData resets
                    // highNibble_.
                    EndData(highNibble_ >= 0 ? RtfDataEnd::OddHexDigits : RtfDataEnd::Complete);
                }
                break;
            }
            case RtfTokenType::Text:
            case RtfTokenType::Binary:
                if (depth_ == pictDepth_) {
                    pending_ = token.bytes;
                    pendingIsHex_ = token.type == RtfTokenType::Text;
                }
                break;
            case RtfTokenType::ControlWord:
            case RtfTokenType::ControlSymbol:
                // Words after the data (or inside its groups, \*\blipuid)
                // change nothing of what was read.
                break;
        }
    }
    return n;
}

}  // namespace glimmer
