// hh -decompile DEST FILE.chm: writes the content objects of a compiled help
// file into DEST. Exit status 0 when every content object was written, 1 when
// the file is unusable or an object was refused or failed, 2 for a wrong
// command line.
#include <iostream>
#include <string>

#include "ChmDecompiler.h"

int main(int argc, char** argv) {
    if (argc != 4 || std::string(argv[1]) != "-decompile") {
        std::cerr << "usage: hh -decompile DEST FILE.chm\n";
        return 2;
    }
    auto result = glimmer::chm::DecompileChm(argv[3], argv[2], std::cerr);
    return result.ok() ? 0 : 1;
}
