// ppt2x DOCUMENT -o OUTPUT: the stored pictures of a PowerPoint 97-2003
// presentation, slide show or template as an Office Open XML package.
// With --serve alone, one document after another for the engine (ConverterServeLoop.h).
#include "Converter.h"
#include "ConverterServeLoop.h"

int main(int argc, char** argv) {
    return glimmer::serve::RunOrServe(argc, argv, [](const std::vector<std::string>& args, std::ostream& err) {
        return b2x::runConverter(b2x::Tool::Ppt2x, args, err);
    });
}
