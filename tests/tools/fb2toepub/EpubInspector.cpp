/*
 * Opens a finished EPUB with libzip, loads its entries into memory and follows the references from
 * container.xml to the package document, then to manifest, spine, pages and pictures. InspectEpub
 * drives this: XPath queries through libxml2 fetch attribute values, and ResolveHref turns hrefs
 * into entry names, by which files are matched. Faults are appended to the caller's list, and the
 * checks go on unless the next step would have nothing to read.
 */
#include "EpubInspector.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <zip.h>

#include <memory>
#include <set>

namespace fb2toepub::testing {
namespace {

using DocPtr = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// Gives null for text that is not well-formed, since no recovery option is set; callers test for
// that. The flags keep libxml2 off the network and stop it printing errors itself.
DocPtr Parse(const std::string& text) {
    return DocPtr(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
                  &xmlFreeDoc);
}

// Values of an attribute on the nodes an XPath expression selects.
std::vector<std::string> Select(xmlDoc* doc, const char* expression) {
    std::vector<std::string> values;
    std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(
        xmlXPathNewContext(doc), &xmlXPathFreeContext);
    // XPath 1.0 has no default namespace: an unprefixed name matches only elements in no
    // namespace, so the queries need these prefixes even where the document uses none.
    xmlXPathRegisterNs(context.get(), BAD_CAST "c",
                       BAD_CAST "urn:oasis:names:tc:opendocument:xmlns:container");
    xmlXPathRegisterNs(context.get(), BAD_CAST "opf", BAD_CAST "http://www.idpf.org/2007/opf");
    xmlXPathRegisterNs(context.get(), BAD_CAST "h", BAD_CAST "http://www.w3.org/1999/xhtml");
    std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> result(
        xmlXPathEvalExpression(BAD_CAST expression, context.get()), &xmlXPathFreeObject);
    // A failed evaluation and a query without matches both end as an empty list.
    if (!result || !result->nodesetval) return values;
    for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
        xmlChar* text = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
        values.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        xmlFree(text);
    }
    return values;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// The pointer leads into entries and holds only while that vector is unchanged.
const EpubEntryInfo* EpubContents::find(const std::string& name) const {
    for (const EpubEntryInfo& entry : entries) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

std::string ResolveHref(const std::string& baseEntry, const std::string& href) {
    // The fragment goes before decoding, so an escaped %23 stays in the name as #. In
    // OEBPS/content.opf, a%20b.png#x becomes OEBPS/a b.png.
    std::string path = href.substr(0, href.find('#'));
    std::string decoded;
    for (std::size_t i = 0; i < path.size(); ++i) {
        // An escape needs two hex digits after the percent sign; anything else, such as a % at the
        // end, is kept as it stands.
        if (path[i] == '%' && i + 2 < path.size() && HexValue(path[i + 1]) >= 0 &&
            HexValue(path[i + 2]) >= 0) {
            decoded += static_cast<char>(HexValue(path[i + 1]) * 16 + HexValue(path[i + 2]));
            i += 2;
        } else {
            decoded += path[i];
        }
    }
    const std::size_t slash = baseEntry.rfind('/');
    return slash == std::string::npos ? decoded : baseEntry.substr(0, slash + 1) + decoded;
}

EpubContents InspectEpub(const std::string& path, std::vector<std::string>& problems) {
    EpubContents contents;
    int code = 0;
    std::unique_ptr<zip_t, decltype(&zip_discard)> archive(zip_open(path.c_str(), ZIP_RDONLY, &code),
                                                           &zip_discard);
    if (!archive) {
        problems.push_back("not a ZIP archive: " + path);
        return contents;
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat);
        EpubEntryInfo entry;
        entry.name = stat.name;
        entry.stored = stat.comp_method == ZIP_CM_STORE;
        entry.bytes.resize(stat.size);
        zip_file_t* file = zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0);
        // A short read counts as a failure too. The entry is still kept, so later lookups by name
        // do not report it again as missing.
        if (!file || zip_fread(file, entry.bytes.data(), stat.size) !=
                         static_cast<zip_int64_t>(stat.size))
            problems.push_back("cannot read entry " + entry.name);
        if (file) zip_fclose(file);
        contents.entries.push_back(std::move(entry));
    }

    // The emptiness test comes first so that entries[0] exists for the others. The content must
    // match to the byte; a trailing newline is a fault.
    if (contents.entries.empty() || contents.entries[0].name != "mimetype" ||
        !contents.entries[0].stored || contents.entries[0].bytes != "application/epub+zip")
        problems.push_back("the first entry is not a stored mimetype of application/epub+zip");

    const EpubEntryInfo* container = contents.find("META-INF/container.xml");
    DocPtr containerDoc = container ? Parse(container->bytes) : DocPtr(nullptr, &xmlFreeDoc);
    const auto rootfiles = containerDoc ? Select(containerDoc.get(), "//c:rootfile/@full-path")
                                        : std::vector<std::string>{};
    // None and several are both refused, as neither says which package document to follow.
    if (rootfiles.size() != 1) {
        problems.push_back("container.xml missing, malformed or not naming one package document");
        return contents;
    }
    contents.opfPath = rootfiles[0];
    const EpubEntryInfo* opf = contents.find(contents.opfPath);
    DocPtr opfDoc = opf ? Parse(opf->bytes) : DocPtr(nullptr, &xmlFreeDoc);
    if (!opfDoc) {
        problems.push_back("package document missing or malformed: " + contents.opfPath);
        return contents;
    }
    const auto ids = Select(opfDoc.get(), "//opf:manifest/opf:item/@id");
    const auto hrefs = Select(opfDoc.get(), "//opf:manifest/opf:item/@href");
    const auto types = Select(opfDoc.get(), "//opf:manifest/opf:item/@media-type");
    std::set<std::string> manifestIds, manifestEntries;
    // The three lists are paired by position, so this relies on each item carrying all three
    // attributes.
    for (std::size_t i = 0; i < ids.size() && i < hrefs.size() && i < types.size(); ++i) {
        ManifestItem item{ids[i], ResolveHref(contents.opfPath, hrefs[i]), types[i], ""};
        // This attribute is optional, so its values could not be paired by position; the item is
        // found by its id instead.
        const auto properties = Select(
            opfDoc.get(),
            ("//opf:manifest/opf:item[@id='" + ids[i] + "']/@properties").c_str());
        if (!properties.empty()) item.properties = properties[0];
        // The item joins the manifest even so, which lets the spine check below still recognise
        // its id.
        if (!contents.find(item.href)) problems.push_back("manifest item without entry: " + item.href);
        manifestIds.insert(item.id);
        manifestEntries.insert(item.href);
        contents.manifest.push_back(item);
    }
    for (const std::string& idref : Select(opfDoc.get(), "//opf:spine/opf:itemref/@idref")) {
        if (!manifestIds.count(idref)) problems.push_back("spine names no manifest item: " + idref);
        contents.spine.push_back(idref);
    }
    if (contents.spine.empty()) problems.push_back("empty spine");

    for (const ManifestItem& item : contents.manifest) {
        if (item.mediaType != "application/xhtml+xml") continue;
        const EpubEntryInfo* page = contents.find(item.href);
        if (!page) continue;
        DocPtr pageDoc = Parse(page->bytes);
        if (!pageDoc) {
            problems.push_back("not well-formed XHTML: " + item.href);
            continue;
        }
        for (const std::string& source : Select(pageDoc.get(), "//h:img/@src")) {
            const std::string target = ResolveHref(item.href, source);
            // Tested against the manifest, not the archive: a picture that is stored but not
            // listed counts as missing here.
            if (!manifestEntries.count(target)) problems.push_back("<img> points at nothing: " + source);
            contents.imageSources.push_back(target);
        }
    }
    // Needs the sources of all pages, so it cannot be folded into the loop above.
    for (const ManifestItem& item : contents.manifest) {
        if (item.mediaType.rfind("image/", 0) != 0) continue;
        bool shown = false;
        for (const std::string& source : contents.imageSources) shown = shown || source == item.href;
        if (!shown) problems.push_back("picture shown on no page: " + item.href);
    }
    for (const EpubEntryInfo& entry : contents.entries) {
        // The reverse of the manifest check above. The mimetype, META-INF/ and the package
        // document are exempt because a manifest does not list them.
        if (entry.name != "mimetype" && entry.name.rfind("META-INF/", 0) != 0 &&
            entry.name != contents.opfPath && !manifestEntries.count(entry.name))
            problems.push_back("entry missing from the manifest: " + entry.name);
    }
    return contents;
}

}  // namespace fb2toepub::testing
