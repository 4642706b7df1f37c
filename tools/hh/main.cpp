// hh -decompile [-pictures] DEST FILE.chm: writes the content objects of a
// compiled help file into DEST; with -pictures only those whose names are
// pictures (ChmDecompiler.h). Exit status as all our tools give it (ToolExitCodes.h): 0
// every content object written; 1 the file is no readable help file, or an
// object could not be read or was refused (left out, the others written);
// 2 a wrong command line; 4 DEST or an object could not be written.
// Standard output gets a sha256sum line for every object written (its
// digest and its path below DEST).
#include <iostream>
#include <string>

#include "ChmDecompiler.h"
#include "ToolExitCodes.h"

int main(int argc, char** argv) {
    // "-pictures" in the place of DEST is always the option (a folder of that
    // name is ./-pictures).
    const bool picturesOnly = argc > 2 && std::string(argv[2]) == "-pictures";
    if (argc != (picturesOnly ? 5 : 4) || std::string(argv[1]) != "-decompile") {
        std::cerr << "hh: usage: hh -decompile [-pictures] DEST FILE.chm\n";
        return glimmer::tool::kExitUsage;
    }
    const int at = picturesOnly ? 3 : 2;
    return glimmer::chm::DecompileChm(argv[at + 1], argv[at], std::cerr, picturesOnly, &std::cout).exitCode();
}
