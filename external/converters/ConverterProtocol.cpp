/*
 * Encodes and parses the request and reply frames as plain byte strings, with no input or output
 * of its own. The parsers start again from the first byte on each call, so the caller keeps its
 * buffer, appends what arrives and calls again while the answer is Incomplete. Results are written
 * only when a frame is Complete.
 */
#include "ConverterProtocol.h"

#include <algorithm>

#include "LittleEndian.h"

namespace glimmer::serve {

namespace {

// The two differ in their third byte, so a frame sent the wrong way is refused there.
constexpr std::string_view kRequestMagic = "GDq1";
constexpr std::string_view kReplyMagic = "GDr1";

void PutU32(std::string& out, std::uint32_t value) {
    // Lowest byte first whatever the host's order: 258 goes out as 02 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// A cursor over the bytes that have arrived; every read says whether they
// were there.
class Cursor {
  public:
    explicit Cursor(std::string_view bytes) : bytes_(bytes) {}
    bool u32(std::uint32_t& value) {
        // at_ never passes the size, so the subtraction cannot wrap; a failed read moves nothing.
        if (bytes_.size() - at_ < 4) return false;
        value = ReadLe32(reinterpret_cast<const std::uint8_t*>(bytes_.data() + at_));
        at_ += 4;
        return true;
    }
    bool take(std::size_t count, std::string_view& part) {
        if (bytes_.size() - at_ < count) return false;
        // A view into the caller's bytes, valid only as long as they are.
        part = bytes_.substr(at_, count);
        at_ += count;
        return true;
    }
    std::size_t at() const { return at_; }
    std::size_t left() const { return bytes_.size() - at_; }

  private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// Incomplete while the bytes so far are a prefix of the magic.
FrameState CheckMagic(Cursor& cursor, std::string_view magic, std::string& error) {
    std::string_view head;
    // "GD" is Incomplete, while "GX" is Malformed at once, without waiting for four bytes.
    const std::size_t have = std::min(cursor.left(), magic.size());
    cursor.take(have, head);
    if (head != magic.substr(0, have)) {
        error = "a frame does not begin with " + std::string(magic);
        return FrameState::Malformed;
    }
    return have == magic.size() ? FrameState::Complete : FrameState::Incomplete;
}

}  // namespace

// The caps are not applied here: a longer list or argument is encoded, then refused by
// ParseRequest.
std::string EncodeRequest(const std::vector<std::string>& arguments) {
    std::string frame(kRequestMagic);
    PutU32(frame, static_cast<std::uint32_t>(arguments.size()));
    for (const std::string& argument : arguments) {
        PutU32(frame, static_cast<std::uint32_t>(argument.size()));
        frame += argument;
    }
    return frame;
}

std::string EncodeReply(int exitStatus) {
    std::string frame(kReplyMagic);
    // The caller keeps the status within 0..255; -1 would become 4294967295, which ParseReply
    // refuses.
    PutU32(frame, static_cast<std::uint32_t>(exitStatus));
    return frame;
}

FrameState ParseRequest(std::string_view bytes, Request& request, std::size_t& used,
                        std::string& error) {
    Cursor cursor(bytes);
    if (FrameState magic = CheckMagic(cursor, kRequestMagic, error); magic != FrameState::Complete)
        return magic;
    std::uint32_t count = 0;
    if (!cursor.u32(count)) return FrameState::Incomplete;
    // Checked before the reserve, so a corrupt count cannot ask for a huge allocation.
    if (count > kMaxArguments) {
        error = "a request of " + std::to_string(count) + " arguments";
        return FrameState::Malformed;
    }
    std::vector<std::string> arguments;
    arguments.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t length = 0;
        if (!cursor.u32(length)) return FrameState::Incomplete;
        // Refused before its bytes are awaited; otherwise the reader would stay Incomplete and go
        // on buffering.
        if (length > kMaxArgumentBytes) {
            error = "an argument of " + std::to_string(length) + " bytes";
            return FrameState::Malformed;
        }
        std::string_view argument;
        if (!cursor.take(length, argument)) return FrameState::Incomplete;
        if (argument.find('\0') != std::string_view::npos) {
            error = "an argument holds a NUL byte";
            return FrameState::Malformed;
        }
        arguments.emplace_back(argument);
    }
    request.arguments = std::move(arguments);
    // Bytes past this point may begin the next request; ServeRequests erases only this many.
    used = cursor.at();
    return FrameState::Complete;
}

FrameState ParseReply(std::string_view bytes, Reply& reply, std::size_t& used, std::string& error) {
    Cursor cursor(bytes);
    if (FrameState magic = CheckMagic(cursor, kReplyMagic, error); magic != FrameState::Complete)
        return magic;
    std::uint32_t status = 0;
    if (!cursor.u32(status)) return FrameState::Incomplete;
    if (status > 255) {
        error = "an exit status of " + std::to_string(status);
        return FrameState::Malformed;
    }
    reply.exitStatus = static_cast<int>(status);
    used = cursor.at();
    return FrameState::Complete;
}

}  // namespace glimmer::serve
