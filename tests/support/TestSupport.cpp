/*
 * Gives tests scratch folders, whole-file reads and writes, folder snapshots, ZIP fixtures and
 * child processes. A fixture that cannot be set up ends in an exception, so a test stops instead
 * of running on half-made input. RunProgram builds on the other helpers: a TempDir holds the
 * child's streams as files, WriteFile supplies stdin, and ReadFile collects stdout and stderr
 * before the folder is removed.
 */
#include "TestSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <zip.h>

// POSIX leaves this declaration to the program; RunProgram passes it on so that the child inherits
// the current environment.
extern char** environ;

namespace glimmer::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "glimmerdoc-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable, NUL-terminated copy of the
    // pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
}

TempDir::~TempDir() {
    // A destructor must not throw, so the filesystem calls below report into ec and clean-up goes
    // as far as it can.
    std::error_code ec;
    // Tests make folders read-only; give the owner its rights back first.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // is_directory follows links; without the second test, a link to a folder elsewhere would
        // have its target's permissions changed. The rights are added before increment() opens the
        // folder.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream s;
    // For an empty file this insertion sets failbit on s, but str() still returns the empty
    // string.
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& path, const std::string& content) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> ListFolder(const fs::path& folder, bool recursive) {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    if (recursive) {
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (!e.is_directory()) names.push_back(fs::relative(e.path(), folder).string());
    } else {
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::map<std::string, std::string> FilesBelow(const fs::path& folder) {
    std::map<std::string, std::string> files;
    if (!fs::exists(folder)) return files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        // Purely lexical, because fs::relative resolves links and would name a link by its target.
        const std::string name = e.path().lexically_relative(folder).string();
        // Links are tested first: is_directory follows them, so a link to a folder would otherwise
        // be dropped and a dangling one would make ReadFile throw.
        if (e.is_symlink())
            files[name] = "-> " + fs::read_symlink(e.path()).string();
        else if (!e.is_directory())
            files[name] = ReadFile(e.path());
    }
    return files;
}

void WriteZip(const fs::path& path, const std::vector<ZipEntry>& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("zip_open failed for " + path.string());
    for (const ZipEntry& e : entries) {
        if (!e.name.empty() && e.name.back() == '/') {
            if (zip_dir_add(archive, e.name.c_str(), ZIP_FL_ENC_UTF_8) < 0)
                throw std::runtime_error("zip_dir_add failed");
            continue;
        }
        // libzip keeps the pointer until zip_close; the entries outlive it.
        zip_source_t* source = zip_source_buffer(archive, e.content.data(), e.content.size(), 0);
        zip_int64_t index = zip_file_add(archive, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        // A name already in the archive also ends here, since ZIP_FL_OVERWRITE is not given.
        if (index < 0) throw std::runtime_error("zip_file_add failed: " + e.name);
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 e.store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
        if (e.encrypt &&
            zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, "secret") != 0)
            throw std::runtime_error("zip_file_set_encryption failed");
    }
    // libzip reads, compresses and writes the entries only now, so many failures surface here.
    if (zip_close(archive) != 0) throw std::runtime_error("zip_close failed for " + path.string());
}

std::string PictureBytes(const std::string& seed) {
    std::string bytes = "\x89PNG\r\n\x1a\n";
    // Each round adds the seed and one letter: seed "x" gives "xaxb..." and 8 + 64 * 2 = 136 bytes
    // in all.
    for (int i = 0; i < 64; ++i) bytes += seed + static_cast<char>('a' + i % 26);
    return bytes;
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::optional<std::string>& stdinText) {
    // The output goes to files, so that a chatty program never blocks on a full pipe.
    TempDir scratch;
    const fs::path inPath = scratch.path() / "stdin";
    const fs::path outPath = scratch.path() / "stdout";
    const fs::path errPath = scratch.path() / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without stdinText the child shares this process's standard input.
    if (stdinText) {
        WriteFile(inPath, *stdinText);
        posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of all, which must stay unchanged until the spawn.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + program);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ProgramRun run;
    // A child ended by signal 11 gives 139.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadFile(outPath);
    run.err = ReadFile(errPath);
    return run;
}

int WaitForExit(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    int status = 0;
    pid_t ended = 0;
    // The child is polled before the clock is read, so one that has already ended yields its
    // status even when the deadline has passed.
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ended != pid) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // "a\n\nb" gives "a", "" and "b"; "a\n" gives just "a", and an empty text gives no lines.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace glimmer::test
