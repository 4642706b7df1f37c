#include "XmlPartReader.h"

#include <libxml/xmlreader.h>

namespace glimmer {

namespace {

std::string_view View(const xmlChar* text) {
    return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

// Damaged parts are expected; their messages would only be noise on stderr.
void IgnoreError(void*, xmlErrorPtr) {}

}  // namespace

XmlPartReader::XmlPartReader(ZipReader& zip, const ZipEntryInfo& entry) {
    try {
        stream_ = zip.open(entry);
    } catch (const ZipEntryDamaged&) {
        failed_ = true;
        return;
    }
    // No XML_PARSE_NOENT, XML_PARSE_DTDLOAD or XML_PARSE_DTDATTR: entities are
    // left as references and no outside document is ever read.
    reader_ = xmlReaderForIO(&XmlPartReader::ReadChunk, nullptr, this, entry.path.c_str(), nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!reader_) {
        failed_ = true;
        return;
    }
    xmlTextReaderSetStructuredErrorHandler(reader_, IgnoreError, nullptr);
}

XmlPartReader::~XmlPartReader() {
    if (reader_) xmlFreeTextReader(reader_);
}

int XmlPartReader::ReadChunk(void* self, char* buffer, int size) {
    auto* reader = static_cast<XmlPartReader*>(self);
    try {
        return static_cast<int>(reader->stream_->read(buffer, static_cast<std::size_t>(size)));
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
            xmlFreeTextReader(reader_);
            reader_ = nullptr;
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
