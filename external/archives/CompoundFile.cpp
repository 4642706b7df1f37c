#include "CompoundFile.h"

#include <gsf/gsf.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "CompoundFileError.h"
#include "PreadGsfInput.h"

namespace glimmer {

namespace {

struct GObjectUnref {
    void operator()(void* object) const {
        if (object) g_object_unref(object);
    }
};
using InputHolder = std::unique_ptr<GsfInput, GObjectUnref>;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

void dropMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

void initLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        gsf_init();
        // libgsf logs assertion failures while it reads a damaged file; the
        // failure itself comes back as an error and gets our one-line message.
        for (const char* domain : {"libgsf", "libgsf:msole"})
            g_log_set_handler(domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK), dropMessage,
                              nullptr);
    });
}

class GsfSource final : public ByteSource {
  public:
    GsfSource(GsfInput* input, std::string name)
        : input_(input),
          name_(std::move(name)),
          size_(static_cast<std::uint64_t>(gsf_input_size(input))) {}

    std::uint64_t size() const override { return size_; }
    bool readAt(std::uint64_t offset, void* out, std::size_t n) override {
        if (!contains(offset, n)) return false;
        if (n == 0) return true;
        // gsf_input_seek returns TRUE on failure.
        if (gsf_input_seek(input_.get(), static_cast<gsf_off_t>(offset), G_SEEK_SET)) return false;
        return gsf_input_read(input_.get(), n, static_cast<guint8*>(out)) != nullptr;
    }
    const std::string& name() const override { return name_; }

  private:
    InputHolder input_;
    std::string name_;
    std::uint64_t size_;
};

// A child of that name, in any letter case, or nullptr.
GsfInput* childByName(GsfInfile* parent, const std::string& name) {
    GsfInput* child = gsf_infile_child_by_name(parent, name.c_str());
    const int count = child ? 0 : gsf_infile_num_children(parent);
    for (int i = 0; i < count && !child; ++i) {
        const char* candidate = gsf_infile_name_by_index(parent, i);
        if (candidate && g_ascii_strcasecmp(candidate, name.c_str()) == 0)
            child = gsf_infile_child_by_index(parent, i);
    }
    return child;
}

bool isStorage(GsfInput* input) {
    return GSF_IS_INFILE(input) && gsf_infile_num_children(GSF_INFILE(input)) >= 0;
}

// Storages nest no deeper than this in any object we copy; the bound keeps
// a looping directory from recursing without end.
constexpr int kMaxStorageDepth = 16;

[[noreturn]] void damagedObject(const std::string& why) {
    throw CompoundFileError(CompoundFileError::Kind::Damaged, why);
}

void copyStream(GsfInput* in, GsfOutput* out, const std::string& name) {
    guint8 buffer[64 * 1024];
    gsf_off_t left = gsf_input_size(in);
    if (left < 0 || gsf_input_seek(in, 0, G_SEEK_SET)) damagedObject("cannot read stream " + name);
    while (left > 0) {
        const std::size_t n = static_cast<std::size_t>(std::min<gsf_off_t>(left, sizeof buffer));
        if (!gsf_input_read(in, n, buffer)) damagedObject("cannot read stream " + name);
        if (!gsf_output_write(out, n, buffer))
            throw CompoundFileError(CompoundFileError::Kind::WriteFailed, "cannot write stream " + name);
        left -= static_cast<gsf_off_t>(n);
    }
}

void copyChildren(GsfInfile* in, GsfOutfile* out, const std::string& path, int depth) {
    if (depth > kMaxStorageDepth) damagedObject(path + ": storages nested too deep");
    const int count = gsf_infile_num_children(in);
    for (int i = 0; i < count; ++i) {
        const char* rawName = gsf_infile_name_by_index(in, i);
        InputHolder child(gsf_infile_child_by_index(in, i));
        if (!rawName || !child)
            damagedObject(path + ": cannot read entry " + std::to_string(i + 1));
        const std::string name = path + "/" + rawName;
        const bool storage = isStorage(child.get());
        GsfOutput* made = gsf_outfile_new_child(out, rawName, storage);
        if (!made) throw CompoundFileError(CompoundFileError::Kind::WriteFailed, "cannot write " + name);
        std::unique_ptr<GsfOutput, GObjectUnref> target(made);
        if (storage) {
            guint8 classId[16];
            if (GSF_IS_INFILE_MSOLE(child.get()) &&
                gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(child.get()), classId))
                gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(made), classId);
            copyChildren(GSF_INFILE(child.get()), GSF_OUTFILE(made), name, depth + 1);
        } else {
            copyStream(child.get(), made, name);
        }
        if (!gsf_output_close(made))
            throw CompoundFileError(CompoundFileError::Kind::WriteFailed, "cannot write " + name);
    }
}

}  // namespace

namespace {

std::vector<std::string> storagesOf(GsfInfile* folder, std::size_t limit) {
    std::vector<std::string> names;
    const int count = gsf_infile_num_children(folder);
    for (int i = 0; i < count && names.size() < limit; ++i) {
        const char* name = gsf_infile_name_by_index(folder, i);
        if (!name) continue;
        InputHolder child(gsf_infile_child_by_index(folder, i));
        if (child && isStorage(child.get())) names.emplace_back(name);
    }
    return names;
}

}  // namespace

std::vector<std::string> CompoundFile::storagesIn(const std::string& storage, std::size_t limit) {
    InputHolder parent(childByName(infile_, storage));
    if (!parent || !isStorage(parent.get())) return {};
    return storagesOf(GSF_INFILE(parent.get()), limit);
}

std::vector<std::string> CompoundFile::topStorages(std::size_t limit) { return storagesOf(infile_, limit); }

std::unique_ptr<CompoundFile> CompoundFile::openStorage(const std::string& name) {
    GsfInput* child = childByName(infile_, name);
    if (!child) return nullptr;
    if (!isStorage(child)) {
        g_object_unref(child);
        return nullptr;
    }
    // The child keeps what it reads from (its parent's header and file) alive.
    return std::unique_ptr<CompoundFile>(new CompoundFile(GSF_INFILE(child)));
}

void CompoundFile::copyStorage(const std::string& storage, const std::string& name,
                               const std::filesystem::path& to) {
    const std::string path = storage.empty() ? name : storage + "/" + name;
    InputHolder parent(storage.empty() ? GSF_INPUT(g_object_ref(infile_)) : childByName(infile_, storage));
    if (!parent || !isStorage(parent.get())) damagedObject("cannot read storage " + storage);
    InputHolder object(childByName(GSF_INFILE(parent.get()), name));
    if (!object || !isStorage(object.get())) damagedObject("cannot read storage " + path);
    // Written in place rather than through libgsf's temporary file that is
    // renamed when closed: an object abandoned half way would leave that
    // file behind, where the caller removes only to. The file is ours to
    // close, as libgsf does not close it for an output dropped unclosed.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(to.c_str(), "wb"));
    if (!file)
        throw CompoundFileError(CompoundFileError::Kind::WriteFailed,
                              "cannot write " + to.string() + ": " + std::strerror(errno));
    std::unique_ptr<GsfOutput, GObjectUnref> sink(
        gsf_output_stdio_new_FILE(to.c_str(), file.get(), TRUE));
    if (!sink) throw CompoundFileError(CompoundFileError::Kind::WriteFailed, "cannot write " + to.string());
    std::unique_ptr<GsfOutput, GObjectUnref> outfile(
        reinterpret_cast<GsfOutput*>(gsf_outfile_msole_new(sink.get())));
    if (!outfile) throw CompoundFileError(CompoundFileError::Kind::WriteFailed, "cannot write " + to.string());
    guint8 classId[16];
    if (GSF_IS_INFILE_MSOLE(object.get()) &&
        gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(object.get()), classId))
        gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(outfile.get()), classId);
    copyChildren(GSF_INFILE(object.get()), GSF_OUTFILE(outfile.get()), path, 1);
    // Closing the compound file closes its sink too.
    if (!gsf_output_close(outfile.get()) ||
        (!gsf_output_is_closed(sink.get()) && !gsf_output_close(sink.get())) ||
        std::fclose(file.release()) != 0)
        throw CompoundFileError(CompoundFileError::Kind::WriteFailed, "cannot write " + to.string());
}

std::unique_ptr<CompoundFile> CompoundFile::openInput(GsfInput* input) {
    GError* error = nullptr;
    GsfInfile* infile = gsf_infile_msole_new(input, &error);
    if (!infile) {
        std::string reason = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        throw CompoundFileError(CompoundFileError::Kind::NotCompoundFile,
                              "not a compound file (Office 97-2003) document: " + reason);
    }
    return std::unique_ptr<CompoundFile>(new CompoundFile(infile));
}

std::unique_ptr<CompoundFile> CompoundFile::open(const std::filesystem::path& path) {
    initLibrary();
    GError* error = nullptr;
    InputHolder input(OpenPreadGsfInput(path, &error));
    if (!input) {
        std::string reason = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        throw CompoundFileError(CompoundFileError::Kind::NotCompoundFile, "cannot read the document: " + reason);
    }
    return openInput(input.get());
}

std::unique_ptr<CompoundFile> CompoundFile::openMemory(const std::uint8_t* data, std::size_t size) {
    initLibrary();
    InputHolder input(gsf_input_memory_new(data, static_cast<gsf_off_t>(size), FALSE));
    if (!input) throw CompoundFileError(CompoundFileError::Kind::NotCompoundFile, "cannot read the bytes");
    return openInput(input.get());
}

CompoundFile::~CompoundFile() {
    kept_.clear();
    streams_.clear();
    g_object_unref(infile_);
}

ByteSource* CompoundFile::stream(const std::string& name) {
    auto known = streams_.find(name);
    if (known != streams_.end()) return known->second.get();
    // The format compares names without regard to case, and some writers
    // store "worddocument" or "pictures": an exact match first, then any.
    GsfInput* child = gsf_infile_child_by_name(infile_, name.c_str());
    const int count = child ? 0 : gsf_infile_num_children(infile_);
    for (int i = 0; i < count && !child; ++i) {
        const char* candidate = gsf_infile_name_by_index(infile_, i);
        if (candidate && g_ascii_strcasecmp(candidate, name.c_str()) == 0)
            child = gsf_infile_child_by_index(infile_, i);
    }
    if (!child) return nullptr;
    // A storage of that name is no stream.
    if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
        g_object_unref(child);
        return nullptr;
    }
    auto source = std::make_unique<GsfSource>(child, name);
    ByteSource* raw = source.get();
    streams_.emplace(name, std::move(source));
    return raw;
}

}  // namespace glimmer
