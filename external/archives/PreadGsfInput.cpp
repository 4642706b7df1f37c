#include "PreadGsfInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gsf/gsf-input-impl.h>
#include <gsf/gsf.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace glimmer {

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;
constexpr std::size_t kBlockCount = 4;

// The open file and its cached blocks, shared by an input and its duplicates
// (libgsf duplicates an input for each stream it reads on its own). One
// document is read by one thread at a time, as with libgsf's own inputs.
class BlockFile {
  public:
    BlockFile(int fd, gsf_off_t size) : fd_(fd), size_(size) {}
    ~BlockFile() { ::close(fd_); }
    BlockFile(const BlockFile&) = delete;
    BlockFile& operator=(const BlockFile&) = delete;

    gsf_off_t size() const { return size_; }

    // Fills out with n bytes from offset; false when the file cannot give them all.
    bool read(gsf_off_t offset, std::size_t n, guint8* out) {
        if (n >= 2 * kBlockSize) return readFully(offset, n, out);
        while (n > 0) {
            const guint8* from = span(offset, n);
            if (!from) return false;
            const gsf_off_t start = offset - offset % static_cast<gsf_off_t>(kBlockSize);
            const std::size_t here = std::min<std::size_t>(n, static_cast<std::size_t>(start + kBlockSize - offset));
            std::memcpy(out, from, here);
            out += here;
            offset += static_cast<gsf_off_t>(here);
            n -= here;
        }
        return true;
    }

    // The bytes at offset up to n of them or the end of their block, in the
    // cache; nullptr when the file cannot give them. Valid until the next
    // call on this file.
    const guint8* span(gsf_off_t offset, std::size_t n) {
        const gsf_off_t start = offset - offset % static_cast<gsf_off_t>(kBlockSize);
        Block* block = find(start);
        if (!block) return nullptr;
        const std::size_t at = static_cast<std::size_t>(offset - start);
        const std::size_t want = std::min<std::size_t>(n, kBlockSize - at);
        if (at + want > block->length) return nullptr;
        return block->bytes.get() + at;
    }

  private:
    struct Block {
        gsf_off_t start = -1;
        std::size_t length = 0;
        std::unique_ptr<guint8[]> bytes;
    };

    bool readFully(gsf_off_t offset, std::size_t n, guint8* out) {
        while (n > 0) {
            const ssize_t got = ::pread(fd_, out, n, offset);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            out += got;
            offset += got;
            n -= static_cast<std::size_t>(got);
        }
        return true;
    }

    // The block that starts at start, read in when it is not cached (the
    // least recently used one gives way); nullptr when it cannot be read.
    Block* find(gsf_off_t start) {
        for (std::size_t i = 0; i < used_; ++i) {
            if (blocks_[i].start == start) {
                std::rotate(blocks_.begin(), blocks_.begin() + static_cast<std::ptrdiff_t>(i),
                            blocks_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                return &blocks_[0];
            }
        }
        if (used_ < kBlockCount) ++used_;
        std::rotate(blocks_.begin(), blocks_.begin() + static_cast<std::ptrdiff_t>(used_) - 1,
                    blocks_.begin() + static_cast<std::ptrdiff_t>(used_));
        Block& block = blocks_[0];
        if (!block.bytes) block.bytes = std::make_unique<guint8[]>(kBlockSize);
        block.start = -1;
        block.length = 0;
        // Read what the file holds of the block; a file that shrank gives
        // less, and only the bytes it gave are served.
        const std::size_t want = static_cast<std::size_t>(
            std::clamp<gsf_off_t>(size_ - start, 0, static_cast<gsf_off_t>(kBlockSize)));
        std::size_t have = 0;
        while (have < want) {
            const ssize_t got = ::pread(fd_, block.bytes.get() + have, want - have,
                                        start + static_cast<gsf_off_t>(have));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            have += static_cast<std::size_t>(got);
        }
        if (have == 0) return nullptr;
        block.start = start;
        block.length = have;
        return &block;
    }

    int fd_;
    gsf_off_t size_;
    std::array<Block, kBlockCount> blocks_;
    std::size_t used_ = 0;
};

struct PreadInput {
    GsfInput input;
    // Owned through a pointer: GObject allocates the instance and knows no
    // C++ construction.
    std::shared_ptr<BlockFile>* file;
    std::vector<guint8>* buffer;
};

struct PreadInputClass {
    GsfInputClass input_class;
};

GObjectClass* parentClass = nullptr;

GType preadInputType();

PreadInput* asPread(GsfInput* input) {
    return reinterpret_cast<PreadInput*>(G_TYPE_CHECK_INSTANCE_CAST(input, preadInputType(), PreadInput));
}

void preadInit(GTypeInstance* instance, gpointer) {
    auto* self = reinterpret_cast<PreadInput*>(instance);
    self->file = new std::shared_ptr<BlockFile>();
    self->buffer = new std::vector<guint8>();
}

void preadFinalize(GObject* object) {
    auto* self = reinterpret_cast<PreadInput*>(object);
    delete self->file;
    delete self->buffer;
    self->file = nullptr;
    self->buffer = nullptr;
    parentClass->finalize(object);
}

GsfInput* makeInput(std::shared_ptr<BlockFile> file, const char* name) {
    auto* self = reinterpret_cast<PreadInput*>(g_object_new(preadInputType(), nullptr));
    *self->file = std::move(file);
    gsf_input_set_size(&self->input, (*self->file)->size());
    if (name) gsf_input_set_name(&self->input, name);
    return &self->input;
}

GsfInput* preadDup(GsfInput* input, GError**) {
    PreadInput* self = asPread(input);
    return makeInput(*self->file, gsf_input_name(input));
}

const guint8* preadRead(GsfInput* input, std::size_t n, guint8* out) {
    PreadInput* self = asPread(input);
    BlockFile& file = **self->file;
    // gsf_input_read has checked the request against the size and moves the
    // position on when this returns bytes.
    const gsf_off_t offset = input->cur_offset;
    if (!out) {
        // The bytes must stay as they are until this input's next read, and a
        // read of a duplicate may replace any cached block: they are copied.
        if (self->buffer->size() < n) self->buffer->resize(n);
        out = self->buffer->data();
    }
    return file.read(offset, n, out) ? out : nullptr;
}

gboolean preadSeek(GsfInput*, gsf_off_t, GSeekType) {
    // gsf_input_seek has checked the position and keeps it in cur_offset;
    // every read goes to its offset, so there is nothing to move.
    return FALSE;
}

void preadClassInit(gpointer klass, gpointer) {
    parentClass = G_OBJECT_CLASS(g_type_class_peek_parent(klass));
    G_OBJECT_CLASS(klass)->finalize = preadFinalize;
    auto* inputClass = reinterpret_cast<GsfInputClass*>(klass);
    inputClass->Dup = preadDup;
    inputClass->Read = preadRead;
    inputClass->Seek = preadSeek;
}

GType preadInputType() {
    static const GType type = g_type_register_static_simple(
        GSF_INPUT_TYPE, "GlimmerPreadInput", sizeof(PreadInputClass), preadClassInit,
        sizeof(PreadInput), preadInit, static_cast<GTypeFlags>(0));
    return type;
}

}  // namespace

GsfInput* OpenPreadGsfInput(const std::filesystem::path& path, GError** err) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        if (fd >= 0) ::close(fd);
        // libgsf's own input says why the file cannot be read, in the words
        // users have seen; should it open the file after all (it appeared
        // meanwhile), it is used as it is.
        return gsf_input_stdio_new(path.c_str(), err);
    }
    auto file = std::make_shared<BlockFile>(fd, static_cast<gsf_off_t>(info.st_size));
    GsfInput* input = makeInput(std::move(file), nullptr);
    gsf_input_set_name_from_filename(input, path.c_str());
    gsf_input_set_modtime_from_stat(input, &info);
    return input;
}

}  // namespace glimmer
