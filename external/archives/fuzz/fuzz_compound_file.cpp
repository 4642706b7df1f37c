// Reads each input as a compound file twice: from a file through the pread
// input and from memory through libgsf's own, walking every storage and
// reading every stream in pieces of several sizes. The two must agree on
// what opens and on every byte; a difference aborts.
#include <gsf/gsf.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "PreadGsfInput.h"

namespace {

void dropMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// Owns one GObject reference and drops it at the end of the scope. Null is allowed, so a failed
// open can be held and tested; copying is barred because two holders would drop the same reference
// twice.
template <typename T>
struct Held {
    T* object;
    explicit Held(T* o) : object(o) {}
    ~Held() {
        if (object) g_object_unref(object);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
};

void check(bool ok) {
    if (!ok) std::abort();
}

// Walks both inputs alike, within a bounded depth and number of entries.
void compare(GsfInput* a, GsfInput* b, int depth, int& budget) {
    check(gsf_input_size(a) == gsf_input_size(b));
    // The type test alone is not enough: a plain stream inside a compound file is a GsfInfile too,
    // and only its negative child count tells it from a storage.
    const bool storageA = GSF_IS_INFILE(a) && gsf_infile_num_children(GSF_INFILE(a)) >= 0;
    const bool storageB = GSF_IS_INFILE(b) && gsf_infile_num_children(GSF_INFILE(b)) >= 0;
    check(storageA == storageB);
    if (storageA) {
        const int count = gsf_infile_num_children(GSF_INFILE(a));
        check(count == gsf_infile_num_children(GSF_INFILE(b)));
        // depth counts along one path, while budget is shared by the whole walk. It goes down only
        // after a child's subtree is done, so unwinding loops may take it below zero, which still
        // ends them.
        for (int i = 0; i < count && depth < 8 && budget > 0; ++i, --budget) {
            Held<GsfInput> childA(gsf_infile_child_by_index(GSF_INFILE(a), i));
            Held<GsfInput> childB(gsf_infile_child_by_index(GSF_INFILE(b), i));
            check((childA.object == nullptr) == (childB.object == nullptr));
            if (childA.object) compare(childA.object, childB.object, depth + 1, budget);
        }
        return;
    }
    // The sizes take turns so that reads start at uneven offsets: a stream of 5000 bytes is read
    // as 7, 512, 4096 and the last 385.
    static const std::size_t pieces[] = {7, 512, 4096, 70000};
    std::vector<guint8> x, y;
    int turn = 0;
    while (gsf_input_remaining(a) > 0) {
        const std::size_t n = std::min<std::size_t>(pieces[turn++ % 4], static_cast<std::size_t>(gsf_input_remaining(a)));
        x.resize(n);
        y.resize(n);
        const guint8* gotA = gsf_input_read(a, n, x.data());
        const guint8* gotB = gsf_input_read(b, n, y.data());
        // n is at least 1 here, so null means a failed read. Both sides must fail at the same
        // piece, and the stream is then given up.
        check((gotA == nullptr) == (gotB == nullptr));
        if (!gotA) return;
        check(x == y);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        gsf_init();
        for (const char* domain : {"libgsf", "libgsf:msole"})
            g_log_set_handler(domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK), dropMessage, nullptr);
        return true;
    }();
    (void)ready;
    static const glimmer::fuzz::FuzzFolder folder("/tmp/fuzz-compound-XXXXXX", "document.doc");
    folder.take(data, size);

    Held<GsfInput> fromFile(glimmer::OpenPreadGsfInput(folder.document(), nullptr));
    // FALSE leaves the bytes with the caller; they only have to last for this call.
    Held<GsfInput> fromMemory(gsf_input_memory_new(data, static_cast<gsf_off_t>(size), FALSE));
    check(fromFile.object && fromMemory.object);
    Held<GsfInfile> a(gsf_infile_msole_new(fromFile.object, nullptr));
    Held<GsfInfile> b(gsf_infile_msole_new(fromMemory.object, nullptr));
    // An input that both sides refuse is a pass.
    check((a.object == nullptr) == (b.object == nullptr));
    int budget = 256;
    if (a.object) compare(GSF_INPUT(a.object), GSF_INPUT(b.object), 0, budget);
    folder.checkAndClear();
    return 0;
}
