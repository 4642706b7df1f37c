#include "XmlPartReader.h"

#include <libxml/xmlreader.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace glimmer {

namespace {

// No XML_PARSE_NOENT, XML_PARSE_DTDLOAD or XML_PARSE_DTDATTR: entities are
// left as references and no outside document is ever read. XML_PARSE_NODICT:
// a document sharing the reader's dictionary takes and drops a reference to
// it under libxml2's one process-wide lock, once a part; names are interned
// in the reader's own dictionary all the same.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NODICT;

// A package has tens to thousands of XML parts. Making a reader takes
// libxml2's process-wide locks (a new dictionary and its random seed) and
// freeing one takes them again, so workers reading parts side by side wait on
// each other more than they parse. Each thread keeps its readers and sets one
// up anew for each part. Its dictionary keeps the names of every part it
// read, so a reader is let go after it has read kReuseBytes.
constexpr std::uint64_t kReuseBytes = 64ull << 20;

struct PooledReader {
    xmlTextReader* reader;
    std::uint64_t bytesRead;
};

class ReaderPool {
public:
    ~ReaderPool() {
        for (PooledReader& kept : free_) xmlFreeTextReader(kept.reader);
    }
    std::vector<PooledReader>& Free() { return free_; }

private:
    std::vector<PooledReader> free_;
};

thread_local ReaderPool tPool;

std::string_view View(const xmlChar* text) {
    return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

// Damaged parts are expected; their messages would only be noise on stderr.
void IgnoreError(void*, xmlErrorPtr) {}

// How a part's first bytes say it is encoded, for a reader set up anew: such a
// reader no longer detects the encoding from a byte order mark, and takes a
// mark for content even when told the encoding. So the mark is skipped here and
// the encoding named. nullptr: UTF-8 or what the XML declaration says.
struct Head {
    const char* encoding;
    std::size_t markSize;
    bool reusable;  // false: only a new reader detects this encoding
};

Head ReadHead(const unsigned char* b, std::size_t size) {
    if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return {nullptr, 3, true};
    if (size >= 2 && b[0] == 0xFF && b[1] == 0xFE && !(size >= 4 && b[2] == 0 && b[3] == 0))
        return {"UTF-16LE", 2, true};
    if (size >= 2 && b[0] == 0xFE && b[1] == 0xFF) return {"UTF-16BE", 2, true};
    if (size >= 4 && b[0] == '<' && b[1] == 0 && b[2] != 0 && b[3] == 0) return {"UTF-16LE", 0, true};
    if (size >= 4 && b[0] == 0 && b[1] == '<' && b[2] == 0 && b[3] != 0) return {"UTF-16BE", 0, true};
    // UTF-32, EBCDIC and the like, or ASCII-compatible text.
    const bool plain = size == 0 || b[0] >= 0x20 || b[0] == '\t' || b[0] == '\n' || b[0] == '\r';
    return {nullptr, 0, plain && b[0] < 0x80};
}

}  // namespace

XmlPartReader::XmlPartReader(ZipReader& zip, const ZipEntryInfo& entry) {
    Head head{nullptr, 0, true};
    try {
        stream_ = zip.open(entry);
        while (headSize_ < sizeof head_) {
            const std::size_t got = stream_->read(reinterpret_cast<char*>(head_) + headSize_, sizeof head_ - headSize_);
            if (got == 0) break;
            headSize_ += got;
        }
        head = ReadHead(head_, headSize_);
        headPos_ = head.markSize;
    } catch (const ZipEntryDamaged&) {
        failed_ = true;
        return;
    }
    std::vector<PooledReader>& pool = tPool.Free();
    while (head.reusable && !pool.empty() && !reader_) {
        const PooledReader kept = pool.back();
        pool.pop_back();
        if (xmlReaderNewIO(kept.reader, &XmlPartReader::ReadChunk, nullptr, this, entry.path.c_str(), head.encoding,
                           kParseOptions) == 0) {
            reader_ = kept.reader;
            bytesRead_ = kept.bytesRead;
        } else {
            xmlFreeTextReader(kept.reader);
        }
    }
    if (!reader_)
        reader_ = xmlReaderForIO(&XmlPartReader::ReadChunk, nullptr, this, entry.path.c_str(), head.encoding,
                                 kParseOptions);
    if (!reader_) {
        failed_ = true;
        return;
    }
    xmlTextReaderSetStructuredErrorHandler(reader_, IgnoreError, nullptr);
}

XmlPartReader::~XmlPartReader() { Release(); }

void XmlPartReader::Release() {
    if (!reader_) return;
    // A reader that met an error is not trusted with the next part.
    if (failed_ || bytesRead_ >= kReuseBytes)
        xmlFreeTextReader(reader_);
    else
        tPool.Free().push_back(PooledReader{reader_, bytesRead_});
    reader_ = nullptr;
}

int XmlPartReader::ReadChunk(void* self, char* buffer, int size) {
    auto* reader = static_cast<XmlPartReader*>(self);
    if (reader->headPos_ < reader->headSize_) {
        std::size_t n = std::min<std::size_t>(reader->headSize_ - reader->headPos_, static_cast<std::size_t>(size));
        std::memcpy(buffer, reader->head_ + reader->headPos_, n);
        reader->headPos_ += n;
        reader->bytesRead_ += n;
        return static_cast<int>(n);
    }
    try {
        const std::size_t got = reader->stream_->read(buffer, static_cast<std::size_t>(size));
        reader->bytesRead_ += got;
        return static_cast<int>(got);
    } catch (const ZipEntryDamaged&) {
        reader->failed_ = true;
        return -1;
    }
}

bool XmlPartReader::NextElement() {
    if (!reader_ || failed_) return false;
    for (;;) {
        const int status = xmlTextReaderRead(reader_);
        if (status < 0) failed_ = true;
        if (status != 1) {
            Release();
            return false;
        }
        if (xmlTextReaderNodeType(reader_) == XML_READER_TYPE_ELEMENT) return true;
    }
}

std::string_view XmlPartReader::LocalName() const {
    return reader_ ? View(xmlTextReaderConstLocalName(reader_)) : std::string_view();
}

std::string_view XmlPartReader::Namespace() const {
    return reader_ ? View(xmlTextReaderConstNamespaceUri(reader_)) : std::string_view();
}

int XmlPartReader::Depth() const { return reader_ ? xmlTextReaderDepth(reader_) : -1; }

std::optional<std::string> XmlPartReader::Attribute(std::string_view localName,
                                                    std::initializer_list<std::string_view> namespaces) const {
    if (!reader_) return std::nullopt;
    std::optional<std::string> value;
    for (int more = xmlTextReaderMoveToFirstAttribute(reader_); more == 1 && !value;
         more = xmlTextReaderMoveToNextAttribute(reader_)) {
        if (View(xmlTextReaderConstLocalName(reader_)) != localName) continue;
        const std::string_view ns = View(xmlTextReaderConstNamespaceUri(reader_));
        for (std::string_view wanted : namespaces)
            if (ns == wanted) value = std::string(View(xmlTextReaderConstValue(reader_)));
    }
    xmlTextReaderMoveToElement(reader_);
    return value;
}

}  // namespace glimmer
