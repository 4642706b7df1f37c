#pragma once
// The scratch folder of the archive readers' fuzz targets: each input is
// written into it as the document, the reader may write into out/ only, and
// anything else that appears in the folder is a fault.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "ExtractionBounds.h"

namespace glimmer::fuzz {

class FuzzFolder {
public:
    // pattern as mkdtemp takes it ("/tmp/fuzz-zip-XXXXXX").
    FuzzFolder(std::string pattern, const std::string& documentName)
        : root_(::mkdtemp(pattern.data())), document_(root_ / documentName), out_(root_ / "out") {}

    const std::filesystem::path& document() const { return document_; }
    const std::filesystem::path& out() const { return out_; }

    // Writes the input as the document and makes out/ for the reader.
    void take(const std::uint8_t* data, std::size_t size) const {
        {
            std::ofstream file(document_, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        }
        std::filesystem::create_directories(out_);
    }

    // Aborts when the reader wrote anything beside out/; then empties out/.
    void checkAndClear() const {
        for (const auto& entry : std::filesystem::directory_iterator(root_))
            if (entry.path() != document_ && entry.path() != out_) std::abort();
        std::filesystem::remove_all(out_);
    }

    // One input: written as the document, handed to read with the bounds
    // the output limit would set, then checked and cleared.
    template <typename Read>
    void feed(const std::uint8_t* data, std::size_t size, Read&& read) const {
        take(data, size);
        ExtractionBounds bounds;
        bounds.maxBytes = 16u << 20;
        read(bounds);
        checkAndClear();
    }

private:
    std::filesystem::path root_;
    std::filesystem::path document_;
    std::filesystem::path out_;
};

}  // namespace glimmer::fuzz
