/*
 * Moves bytes between the tests and disk: whole files, ZIP archives read back entry by entry, and
 * compound files built from named streams. Failures to open a file or read an entry are thrown as
 * std::runtime_error carrying the path, so a test stops there, whereas a missing package part is
 * recorded as a test failure. The libzip, GLib and libgsf handles stay inside each function;
 * callers get plain strings and vectors.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <glib.h>
#include <gsf/gsf.h>
#include <zip.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace b2x::test {

namespace fs = std::filesystem;

fs::path dataPath(const std::string& relative) { return fs::path(B2X_TEST_DATA) / relative; }

std::vector<std::uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    // The iterator pair picks the range constructor, so bytes are copied unformatted, whitespace
    // included; an empty file gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string sha256(const std::uint8_t* data, std::size_t size) {
    // GLib allocates the string of 64 lower-case hex digits, so it is copied before g_free.
    gchar* hex = g_compute_checksum_for_data(G_CHECKSUM_SHA256, data, size);
    std::string result(hex);
    g_free(hex);
    return result;
}

std::vector<ZipEntry> readZip(const fs::path& path) {
    int error = 0;
    // ZIP_CHECKCONS adds libzip's stricter consistency checks, so an archive whose headers
    // disagree fails to open.
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) throw std::runtime_error("not a readable ZIP archive: " + path.string());
    std::vector<ZipEntry> entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
        ZipEntry entry{st.name, std::vector<std::uint8_t>(st.size), st.comp_method == ZIP_CM_STORE};
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        // A short read counts as failure; an empty entry passes, since 0 bytes read equals size 0.
        const bool ok = file && zip_fread(file, entry.bytes.data(), st.size) ==
                                    static_cast<zip_int64_t>(st.size);
        if (file) zip_fclose(file);
        if (!ok) {
            zip_discard(archive);
            throw std::runtime_error("cannot read " + entry.name + " in " + path.string());
        }
        entries.push_back(std::move(entry));
    }
    zip_discard(archive);
    return entries;
}

void writeCompoundFile(const fs::path& path,
                       const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& streams) {
    gsf_init();
    GError* error = nullptr;
    GsfOutput* output = gsf_output_stdio_new(path.c_str(), &error);
    if (!output) throw std::runtime_error("cannot create " + path.string());
    // The outfile takes its own reference to the sink, hence the separate unref of output at the
    // end.
    GsfOutfile* outfile = gsf_outfile_msole_new(output);
    for (const auto& [name, bytes] : streams) {
        // FALSE makes the child a stream rather than a folder.
        GsfOutput* stream = gsf_outfile_new_child(outfile, name.c_str(), FALSE);
        gsf_output_write(stream, bytes.size(), bytes.data());
        gsf_output_close(stream);
        g_object_unref(stream);
    }
    // Closing the compound file closes its sink too.
    gsf_output_close(GSF_OUTPUT(outfile));
    g_object_unref(outfile);
    if (!gsf_output_is_closed(output)) gsf_output_close(output);
    g_object_unref(output);
}

std::string partText(const std::vector<PackagePart>& parts, const std::string& name) {
    for (const PackagePart& p : parts)
        if (p.name == name) return p.text;
    // Non-fatal, so the caller carries on with an empty text.
    ADD_FAILURE() << "no part " << name;
    return {};
}

}  // namespace b2x::test
