#include "CompoundFile.h"

#include <gsf/gsf.h>

#include <mutex>

#include "ConversionError.h"

namespace b2x {

namespace {

// Takes void* so that one deleter serves inputs and outputs alike. It gives up one reference; the
// object lives on while libgsf holds others.
struct GObjectUnref {
    void operator()(void* object) const {
        if (object) g_object_unref(object);
    }
};
using InputHolder = std::unique_ptr<GsfInput, GObjectUnref>;

void dropMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// Must run before any other libgsf call, so both ways of opening start with it. call_once makes
// later calls do nothing and lets concurrent first calls wait until the setup is done.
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

// Owns the reference to input passed in. Reading moves the one position of that input, so a source
// must not be read from two threads at once.
class GsfSource final : public ByteSource {
  public:
    GsfSource(GsfInput* input, std::string name)
        : input_(input),
          name_(std::move(name)),
          size_(static_cast<std::uint64_t>(gsf_input_size(input))) {}

    std::uint64_t size() const override { return size_; }
    bool readAt(std::uint64_t offset, void* out, std::size_t n) override {
        if (!contains(offset, n)) return false;
        // A null result from the library counts as failure below, so a read of nothing is answered
        // here.
        if (n == 0) return true;
        // gsf_input_seek returns TRUE on failure.
        if (gsf_input_seek(input_.get(), static_cast<gsf_off_t>(offset), G_SEEK_SET)) return false;
        // The library fills the buffer it is given and returns null unless all n bytes could be
        // read, so there are no short reads to handle.
        return gsf_input_read(input_.get(), n, static_cast<guint8*>(out)) != nullptr;
    }
    const std::string& name() const override { return name_; }

  private:
    InputHolder input_;
    std::string name_;
    std::uint64_t size_;
};

}  // namespace

// Does not take over the reference to input: the callers' holders drop theirs on return, and
// infile keeps the input alive by its own.
std::unique_ptr<CompoundFile> CompoundFile::openInput(GsfInput* input) {
    GError* error = nullptr;
    GsfInfile* infile = gsf_infile_msole_new(input, &error);
    if (!infile) {
        // The text is copied before the error that owns it is freed.
        std::string reason = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        throw ConversionError(Failure::NotCompoundFile,
                              "not a compound file (Office 97-2003) document: " + reason);
    }
    // The constructor is private, which make_unique could not call.
    return std::unique_ptr<CompoundFile>(new CompoundFile(infile));
}

std::unique_ptr<CompoundFile> CompoundFile::open(const std::filesystem::path& path) {
    initLibrary();
    GError* error = nullptr;
    InputHolder input(gsf_input_stdio_new(path.c_str(), &error));
    // A file that cannot be opened gets the same failure kind as one in another format; only the
    // message tells them apart.
    if (!input) {
        std::string reason = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        throw ConversionError(Failure::NotCompoundFile, "cannot read the document: " + reason);
    }
    return openInput(input.get());
}

std::unique_ptr<CompoundFile> CompoundFile::openMemory(const std::uint8_t* data, std::size_t size) {
    initLibrary();
    // FALSE leaves the bytes with the caller: libgsf neither copies nor frees them, so they must
    // stay in place while streams are read.
    InputHolder input(gsf_input_memory_new(data, static_cast<gsf_off_t>(size), FALSE));
    if (!input) throw ConversionError(Failure::NotCompoundFile, "cannot read the bytes");
    return openInput(input.get());
}

// Kept sources may read through those in streams_, so they go first, and the children go before
// the file they came from. Left to the automatic member cleanup, both would outlive infile_.
CompoundFile::~CompoundFile() {
    kept_.clear();
    streams_.clear();
    g_object_unref(infile_);
}

// The cache is keyed by the spelling asked for, so two spellings of one name get separate sources
// over the same stream. Entries stay until the destructor, which keeps returned pointers valid. A
// name not found is not remembered and is searched for again next time.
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
        // No holder owns child yet, so its reference is dropped by hand.
        g_object_unref(child);
        return nullptr;
    }
    auto source = std::make_unique<GsfSource>(child, name);
    // Taken before the move, which leaves source empty.
    ByteSource* raw = source.get();
    streams_.emplace(name, std::move(source));
    return raw;
}

}  // namespace b2x
