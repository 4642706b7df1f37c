// The manifest of a run is checked by the real sha256sum, names that need
// its escaping included, from the output folder (relative paths) or from
// anywhere (absolute ones).
#include <gtest/gtest.h>

#include <filesystem>

#include "AtomicFile.h"
#include "Manifest.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using glimmer::Manifest;
using glimmer::test::ProgramRun;
using glimmer::test::RunProgram;

// A picture written as the engine writes one, and recorded as a job records it.
glimmer::WrittenPicture Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    glimmer::AtomicFile file(path);
    file.write(bytes);
    file.commit();
    glimmer::WrittenPicture picture;
    picture.Path = path.string();
    picture.Bytes = bytes.size();
    picture.Sha256 = file.sha256();
    return picture;
}

ProgramRun Check(const fs::path& folder, const fs::path& manifest) {
    return RunProgram("/bin/sh", {"-c", "cd \"$1\" && sha256sum --strict -c \"$2\"", "sh", folder.string(), manifest.string()});
}

TEST(Manifest, Sha256sumChecksItInTheOutputFolder) {
    glimmer::test::TempDir dir;
    const fs::path out = dir.path() / "out";
    glimmer::ExtractionJob first, second;
    for (const char* name : {"plain.png", "with space.jpeg", "new\nline.png", "back\\slash.gif", "carriage\rreturn.png",
                             "report.docx/image1.png"})
        first.Pictures.push_back(Write(out / name, std::string("bytes of ") + name));
    second.Pictures.push_back(Write(out / "later.png", "a later document"));
    const fs::path list = dir.path() / "pictures.sha256";
    // The output folder as the user typed it, with a trailing '/'.
    {
        Manifest manifest(list.string(), Manifest::Mode::Truncate, out.string() + "/");
        manifest.Add(first);
        EXPECT_EQ(manifest.ListedPath((out / "report.docx/image1.png").string()), "report.docx/image1.png");
    }
    {
        Manifest resumed(list.string(), Manifest::Mode::Append, out.string());
        resumed.Add(second);
        resumed.Add(glimmer::ExtractionJob{});  // a document without pictures adds nothing
    }
    EXPECT_EQ(glimmer::test::Lines(glimmer::test::ReadFile(list)).size(), 7u) << "a name's newline is escaped";
    ProgramRun check = Check(out, list);
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_EQ(glimmer::test::Lines(check.out).size(), 7u) << check.out;

    // The check can fail: a changed picture is found.
    glimmer::test::WriteFile(out / "new\nline.png", "changed");
    check = Check(out, list);
    EXPECT_NE(check.exitCode, 0) << check.out;

    // Truncate starts a new list; without an output folder the paths are absolute.
    {
        Manifest manifest(list.string(), Manifest::Mode::Truncate, "");
        manifest.Add(second);
    }
    EXPECT_EQ(glimmer::test::ReadFile(list), second.Pictures[0].Sha256 + "  " + (out / "later.png").string() + "\n");
    check = Check("/", list);
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
}

TEST(Manifest, AFileThatCannotBeOpenedIsAnError) {
    glimmer::test::TempDir dir;
    EXPECT_THROW(Manifest((dir.path() / "missing/list").string(), Manifest::Mode::Truncate, ""), std::system_error);
}

}  // namespace
