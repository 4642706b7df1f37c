/*
 * Passes the arguments after argv[0] to RunSwfExtract and returns its result.
 */
#include <iostream>

#include "SwfExtractCommand.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return glimmer::swf::RunSwfExtract(arguments, std::cout, std::cerr);
}
