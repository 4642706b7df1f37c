// hh -decompile DEST FILE.chm: writes the content objects of a compiled help
// file into DEST. Exit status as all our tools give it (ToolExitCodes.h): 0
// every content object written; 1 the file is no readable help file, or an
// object could not be read or was refused (left out, the others written);
// 2 a wrong command line; 4 DEST or an object could not be written.
#include <iostream>
#include <string>

#include "ChmDecompiler.h"
#include "ToolExitCodes.h"

int main(int argc, char** argv) {
    if (argc != 4 || std::string(argv[1]) != "-decompile") {
        std::cerr << "hh: usage: hh -decompile DEST FILE.chm\n";
        return glimmer::tool::kExitUsage;
    }
    return glimmer::chm::DecompileChm(argv[3], argv[2], std::cerr).exitCode();
}
