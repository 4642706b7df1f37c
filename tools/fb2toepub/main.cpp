// fb2toepub BOOK.fb2 OUT.epub; with --serve alone, one book after another for
// the engine (ConverterServeLoop.h).
#include "Converter.h"
#include "ConverterServeLoop.h"

int main(int argc, char** argv) {
    return glimmer::serve::RunOrServe(argc, argv, [](const std::vector<std::string>& arguments, std::ostream& err) {
        return static_cast<int>(fb2toepub::RunCommandLine(arguments, err));
    });
}
