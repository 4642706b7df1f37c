// xls2x DOCUMENT -o OUTPUT: the stored pictures of an Excel 97-2003 workbook
// or template as an Office Open XML package.
#include <iostream>
#include <string>
#include <vector>

#include "Converter.h"

int main(int argc, char** argv) {
    return b2x::runConverter(b2x::Tool::Xls2x, std::vector<std::string>(argv + 1, argv + argc),
                             std::cerr);
}
