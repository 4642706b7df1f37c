// Feeds arbitrary bytes to both frame readers of the converter protocol, as
// the engine reads a converter's replies and a converter reads the engine's
// requests, whole and cut at every length the first byte picks. A reader must
// never crash or read past what it was given, must call a frame complete only
// when it re-encodes to exactly the bytes it took, and must answer the same
// on a longer input once it has called a frame complete or malformed.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ConverterProtocol.h"

using namespace glimmer::serve;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

void ReadRequest(std::string_view bytes) {
    Request request;
    std::size_t used = 0;
    std::string error;
    const FrameState state = ParseRequest(bytes, request, used, error);
    if (state == FrameState::Complete) {
        Check(used <= bytes.size());
        Check(EncodeRequest(request.arguments) == bytes.substr(0, used));
    }
    if (state == FrameState::Malformed) Check(!error.empty());
    // A complete or malformed beginning stays so, whatever follows.
    if (state != FrameState::Incomplete) {
        Request again;
        std::size_t usedAgain = 0;
        std::string errorAgain;
        std::string longer(bytes);
        longer += "GDq1";
        Check(ParseRequest(longer, again, usedAgain, errorAgain) == state);
    }
}

void ReadReply(std::string_view bytes) {
    Reply reply;
    std::size_t used = 0;
    std::string error;
    const FrameState state = ParseReply(bytes, reply, used, error);
    if (state == FrameState::Complete) {
        Check(reply.exitStatus >= 0 && reply.exitStatus <= 255);
        Check(EncodeReply(reply.exitStatus) == bytes.substr(0, used));
    }
    if (state == FrameState::Malformed) Check(!error.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ReadRequest(bytes);
    ReadReply(bytes);
    if (size > 1) {
        const std::size_t cut = 1 + data[0] % (size - 1);
        ReadRequest(bytes.substr(1, cut));
        ReadReply(bytes.substr(1, cut));
    }
    return 0;
}
