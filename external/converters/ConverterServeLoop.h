#pragma once
// The mains of our converters. `TOOL ARGS...` converts once, as it always
// has; `TOOL --serve` converts document after document for the engine: each
// request (ConverterProtocol.h) on standard input is one run of the same
// function with the request's arguments, its messages go to standard error
// as they are written, and its reply, the exit status, to standard output.
// End of standard input ends the program with status 0; a malformed request
// ends it with the usage status and a message.
//
// Each request is a run of its own: the conversion function keeps nothing
// between runs, so no state of one document reaches the next.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace glimmer::serve {

using ConvertFunction =
    std::function<int(const std::vector<std::string>& arguments, std::ostream& messages)>;

// The whole main of a converter; messages go to std::cerr.
int RunOrServe(int argc, char** argv, const ConvertFunction& convert);

// The serving loop: requests read from the requests descriptor, replies
// written to the replies descriptor, messages to err (and flushed before each
// reply). toolName begins its own messages.
int ServeRequests(int requests, int replies, const std::string& toolName,
                  const ConvertFunction& convert, std::ostream& err);

}  // namespace glimmer::serve
