// The frames between the engine and a converter kept running, read on both
// sides: whatever bytes a path or a message holds, and wherever the pipe cuts
// them, a reader takes exactly the frame that was sent, and refuses what no
// frame can begin with.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "ConverterProtocol.h"
#include "ConverterServeLoop.h"
#include "ToolExitCodes.h"

using namespace glimmer::serve;

namespace {

// Spells a number as the frames carry it, in four bytes with the lowest first, so 256 becomes 00
// 01 00 00. The malformed cases below are put together with it by hand, since the encoder is not
// asked for frames that break the rules.
std::string U32(std::uint32_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
}

}  // namespace

TEST(ConverterProtocol, EveryByteButNulTravelsAndEveryCutIsIncomplete) {
    std::string anyByte;
    // Starts at 1 because NUL is the one byte an argument may not hold. The counter is an int: an
    // unsigned char would wrap to 0 before it reached 256 and the loop would not end.
    for (int c = 1; c < 256; ++c) anyByte += static_cast<char>(c);
    const std::vector<std::string> arguments = {"/tmp/a b\n\"$(rm)\"/GDq1GDr1.doc", "-o", anyByte,
                                                ""};
    const std::string frame = EncodeRequest(arguments) + "GDq1";  // the next request's first bytes
    const std::size_t whole = frame.size() - 4;
    // Runs from empty input to one byte short of the frame. Each pass takes fresh objects, so
    // nothing left by a shorter cut can help a longer one.
    for (std::size_t cut = 0; cut < whole; ++cut) {
        Request request;
        std::size_t used = 0;
        std::string error;
        ASSERT_EQ(ParseRequest(std::string_view(frame).substr(0, cut), request, used, error),
                  FrameState::Incomplete)
            << "cut at " << cut << ": " << error;
    }
    Request request;
    std::size_t used = 0;
    std::string error;
    ASSERT_EQ(ParseRequest(frame, request, used, error), FrameState::Complete) << error;
    EXPECT_EQ(request.arguments, arguments);
    // The four bytes of the next request are not counted, so a reader can drop exactly this many
    // and find the next frame at the front of what is left.
    EXPECT_EQ(used, whole);

    Reply reply;
    ASSERT_EQ(ParseReply(EncodeReply(4), reply, used, error), FrameState::Complete);
    EXPECT_EQ(reply.exitStatus, 4);
    // A reply is its four-byte mark and a four-byte status, so seven bytes lack only the last byte
    // of the status.
    EXPECT_EQ(ParseReply(EncodeReply(4).substr(0, 7), reply, used, error), FrameState::Incomplete);
}

TEST(ConverterProtocol, MalformedFramesAreRefusedWithAReason) {
    struct Case {
        const char* name;
        std::string bytes;
        // Picks the parser: true reads the bytes as a reply, false as a request.
        bool reply;
    };
    // The oversized counts and lengths have no bytes behind them. They have to be refused on the
    // number alone, as a parser that first waited for the announced bytes would say Incomplete.
    // The NUL case passes its length of 3, without which the string would end after "a".
    const std::vector<Case> cases = {
        {"a message line where a reply belongs", "doc2x: x.doc: damaged\n", true},
        {"a request where a reply belongs", EncodeRequest({"a"}), true},
        {"an exit status past 255", "GDr1" + U32(256), true},
        {"a wrong first byte", "XDq1" + U32(0), false},
        {"too many arguments", "GDq1" + U32(kMaxArguments + 1), false},
        {"an argument longer than any path", "GDq1" + U32(1) + U32(kMaxArgumentBytes + 1), false},
        {"a length near 4 GB", "GDq1" + U32(1) + U32(0xFFFFFFFF), false},
        {"a NUL in an argument", "GDq1" + U32(1) + U32(3) + std::string("a\0b", 3), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t used = 0;
        std::string error;
        Request request;
        Reply reply;
        const FrameState state = c.reply ? ParseReply(c.bytes, reply, used, error)
                                         : ParseRequest(c.bytes, request, used, error);
        EXPECT_EQ(state, FrameState::Malformed);
        EXPECT_FALSE(error.empty());
    }
}

TEST(ConverterServeLoop, AnswersEachRequestAndEndsOnAMalformedOne) {
    struct Case {
        const char* name;
        std::string input;
        int exitStatus;
        std::string replies;
        std::string messages;
    };
    // The request for x.doc takes 17 bytes: mark, argument count and argument length of four each,
    // then five of text. Cut to 10, it ends two bytes into the length.
    const std::vector<Case> cases = {
        {"two requests, then the end",
         EncodeRequest({"x.doc", "-o", "x.docx"}) + EncodeRequest({"y"}), 0,
         EncodeReply(0) + EncodeReply(1), "probe: x.doc|-o|x.docx\nprobe: y\n"},
        {"nothing at all", "", 0, "", ""},
        {"a request cut off", EncodeRequest({"x.doc"}).substr(0, 10), glimmer::tool::kExitUsage, "",
         "probe: a malformed request: the input ends inside a request\n"},
        {"garbage after a request", EncodeRequest({"x.doc"}) + "rm -rf /\n",
         glimmer::tool::kExitUsage, EncodeReply(1),
         "probe: x.doc\nprobe: a malformed request: a frame does not begin with GDq1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int in[2], out[2];
        ASSERT_EQ(::pipe(in), 0);
        ASSERT_EQ(::pipe(out), 0);
        // One thread plays both sides, so the whole input goes in before the loop starts. That
        // works while input and replies fit a pipe's buffer; a larger case would block here.
        // Closing the write end afterwards is what lets the loop see the end of its input.
        ASSERT_EQ(::write(in[1], c.input.data(), c.input.size()),
                  static_cast<ssize_t>(c.input.size()));
        ::close(in[1]);
        std::ostringstream messages;
        const int status = ServeRequests(
            in[0], out[1], "probe",
            [](const std::vector<std::string>& arguments, std::ostream& err) {
                std::string joined;
                for (const std::string& a : arguments) joined += (joined.empty() ? "" : "|") + a;
                err << "probe: " << joined << '\n';
                // The status depends on the number of arguments, so the two requests of the first
                // case get different replies, 0 then 1, and a swapped order would show.
                return arguments.size() == 1 ? 1 : 0;
            },
            messages);
        ::close(out[1]);
        ::close(in[0]);
        // Both write ends are closed by now, so read returns 0 after the last reply. With one
        // still open, the loop below would wait for ever.
        std::string replies;
        char buffer[256];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
            replies.append(buffer, static_cast<std::size_t>(n));
        ::close(out[0]);
        EXPECT_EQ(status, c.exitStatus);
        EXPECT_EQ(replies, c.replies);
        EXPECT_EQ(messages.str(), c.messages);
    }
}
