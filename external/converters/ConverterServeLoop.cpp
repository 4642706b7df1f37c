#include "ConverterServeLoop.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

#include "ConverterProtocol.h"
#include "ToolExitCodes.h"

namespace glimmer::serve {

namespace {

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string BaseName(const char* path) {
    std::string name = path ? path : "converter";
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

int ServeRequests(int requests, int replies, const std::string& toolName,
                  const ConvertFunction& convert, std::ostream& err) {
    std::string buffer;
    char chunk[65536];
    for (;;) {
        Request request;
        std::size_t used = 0;
        std::string error;
        const FrameState state = ParseRequest(buffer, request, used, error);
        if (state == FrameState::Malformed) {
            err << toolName << ": a malformed request: " << tool::OneLine(error) << '\n';
            return tool::kExitUsage;
        }
        if (state == FrameState::Complete) {
            buffer.erase(0, used);
            const int status = convert(request.arguments, err);
            // The messages are in the stderr pipe before the reply is sent,
            // so the engine has them all once the reply has come.
            // (Standard output points there too when serving, and a library
            // may have left bytes in its buffer.)
            err.flush();
            std::cout.flush();
            std::fflush(nullptr);
            if (!WriteAll(replies, EncodeReply(status & 0xFF))) return tool::kExitCannotWrite;
            continue;
        }
        const ssize_t n = ::read(requests, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (buffer.empty()) return tool::kExitDone;
            err << toolName << ": a malformed request: the input ends inside a request\n";
            return tool::kExitUsage;
        }
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

int RunOrServe(int argc, char** argv, const ConvertFunction& convert) {
    if (argc == 2 && std::string_view(argv[1]) == "--serve") {
        // A process that converts document after document keeps what it
        // freed: by default glibc gives the heap's top back after each
        // document (zlib's deflate state alone is a quarter of a megabyte per
        // package entry), and every such brk flushes the TLB of each core,
        // which cost more than the conversion. The engine replaces a process
        // that has grown too much anyway.
        ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
        ::mallopt(M_MMAP_THRESHOLD, 16 << 20);
        // Replies get a descriptor of their own; standard output then points
        // at standard error, so that nothing a library prints can pass for a reply.
        const int replies = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
        if (replies < 0 || ::dup2(2, 1) < 0) {
            std::cerr << BaseName(argv[0]) << ": cannot serve: no descriptor for the replies\n";
            return tool::kExitCannotWrite;
        }
        return ServeRequests(0, replies, BaseName(argv[0]), convert, std::cerr);
    }
    return convert(std::vector<std::string>(argv + 1, argv + argc), std::cerr);
}

}  // namespace glimmer::serve
