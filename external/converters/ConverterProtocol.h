#pragma once
// The frames between the engine and a converter kept running for a worker
// (`TOOL --serve`): requests on the converter's standard input, replies on
// its standard output. Each frame carries its own lengths, so no byte of a
// path or of a message is ever taken for framing, and nothing passes a shell.
//
//   request  "GDq1", u32 count, then per argument u32 length and its bytes:
//            the arguments of one run, exactly as a one-shot command line
//            gives them (no NUL in an argument, as in argv).
//   reply    "GDr1", u32 exit status (0..255): the run is over.
//
// The run's message lines go to the converter's standard error as they do in
// a one-shot run, never into a frame: the engine reads them from there, and
// since they are all written before the reply, it has all of them once the
// reply has come (and those written before a crash when none comes).
//
// Integers are little-endian; every count and length has a cap, so a reader
// never keeps more than one frame's worth of bytes. End of the converter's
// standard input ends it. Either side takes anything else as a broken peer:
// the converter exits with the usage status, the engine ends the converter.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace glimmer::serve {

inline constexpr std::size_t kMaxArguments = 64;
inline constexpr std::size_t kMaxArgumentBytes = 64u << 10;

std::string EncodeRequest(const std::vector<std::string>& arguments);
std::string EncodeReply(int exitStatus);

enum class FrameState {
    Incomplete,  // a valid beginning: more bytes are needed
    Complete,    // one frame; `used` says how many bytes it took
    Malformed,   // no frame can begin so; `error` says why
};

struct Request {
    std::vector<std::string> arguments;
};

struct Reply {
    int exitStatus = 0;
};

// Reads the frame at the start of bytes (what has arrived so far). Bytes
// after a complete frame are not looked at.
FrameState ParseRequest(std::string_view bytes, Request& request, std::size_t& used,
                        std::string& error);
FrameState ParseReply(std::string_view bytes, Reply& reply, std::size_t& used, std::string& error);

}  // namespace glimmer::serve
