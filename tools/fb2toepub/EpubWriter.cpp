/*
 * Builds an EPUB package in memory as a list of named entries, then packs that list into a ZIP
 * with libzip. The layout step renders the cover, the chapters and a gallery of leftover pictures
 * first, since the package document and the navigation page are made from the list of pages that
 * results. Rendering a chapter also marks the pictures it shows, and the gallery depends on those
 * marks. Generated text is held by the entries, while picture bytes stay in the book and are only
 * pointed to, so the book must stay alive until the archive is closed.
 */
#include "EpubWriter.h"

#include "PictureNames.h"
#include "XmlText.h"

#include <glib.h>
#include <zip.h>

#include <ctime>
#include <memory>
#include <optional>

namespace fb2toepub {
namespace {

constexpr std::string_view kPictureFolder = "images/";

// File names count from 1 while chapters are indexed from 0, so index 0 is chapter-1.xhtml. Page
// entries, navigation and links between chapters all take the name from here, which keeps them in
// agreement.
std::string ChapterFile(std::size_t index) { return "chapter-" + std::to_string(index + 1) + ".xhtml"; }

// EPUB 3 wants dcterms:modified in UTC, in whole seconds and with a closing Z. With a four-digit
// year the text takes 20 characters plus the terminator, so the buffer has room to spare.
std::string NowUtc() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// GLib hands over a string that must be released with g_free, hence the owning pointer. The value
// is random, so converting a book without an identifier twice gives two different ones.
std::string NewUrn() {
    std::unique_ptr<gchar, decltype(&g_free)> uuid(g_uuid_string_random(), &g_free);
    return std::string("urn:uuid:") + uuid.get();
}

// Hyperlinks to the web are kept; anything else outside the book (a file
// path, a script) is dropped, leaving the link text.
bool IsWebLink(std::string_view href) {
    for (std::string_view scheme : {"http://", "https://", "mailto:", "ftp://"}) {
        if (href.size() > scheme.size() && href.substr(0, scheme.size()) == scheme) return true;
    }
    return false;
}

// Only the title is escaped here. The body goes in as finished markup, so callers must escape any
// text they put into it. The language goes in raw, which works because the reader lets through
// just letters, digits and hyphens.
std::string XhtmlPage(const Book& book, std::string_view title, std::string_view body,
                      bool epubNamespace = false) {
    std::string page =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\"";
    // The navigation page uses the epub:type attribute. Without this declaration the prefix would
    // be unbound and XML parsers that know namespaces would report an error.
    if (epubNamespace) page += " xmlns:epub=\"http://www.idpf.org/2007/ops\"";
    page += " lang=\"" + book.language + "\" xml:lang=\"" + book.language + "\">\n<head>\n";
    page += "<meta charset=\"UTF-8\"/>\n<title>" + EscapedText(title) + "</title>\n";
    page += "<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/>\n</head>\n<body>\n";
    page += body;
    page += "\n</body>\n</html>\n";
    return page;
}

constexpr std::string_view kStyle =
    "img { max-width: 100%; }\n"
    "div.image { text-align: center; margin: 1em 0; }\n"
    "h1.title, h2.title, h3.title, h4.title, h5.title, h6.title { text-align: center; }\n"
    "p.empty-line { min-height: 1em; }\n"
    "p.subtitle { text-align: center; font-weight: bold; }\n"
    "p.text-author { text-align: right; font-style: italic; }\n"
    "p.verse { margin: 0 0 0 2em; }\n"
    "blockquote.epigraph { margin-left: 30%; font-style: italic; }\n";

// Lays out one book. shown_ has one flag per picture, set for the cover and by render(), and read
// when the gallery is put together, so the order of the steps in build() matters.
class Layout {
public:
    // The title falls back in two steps, from the book's own to the caller's and then to
    // "Untitled", because EPUB does not allow an empty dc:title.
    Layout(const Book& book, std::string_view fallbackTitle)
        : book_(book), title_(book.title.empty() ? std::string(fallbackTitle) : book.title),
          shown_(book.pictures.size(), false) {
        if (title_.empty()) title_ = "Untitled";
    }

    std::vector<EpubEntry> build() {
        std::vector<EpubEntry> entries;
        entries.push_back({"mimetype", "application/epub+zip", nullptr, false});
        entries.push_back({"META-INF/container.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<container version=\"1.0\" "
                           "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
                           "<rootfiles>\n<rootfile full-path=\"OEBPS/content.opf\" "
                           "media-type=\"application/oebps-package+xml\"/>\n"
                           "</rootfiles>\n</container>\n",
                           nullptr, true});

        const std::optional<std::size_t> cover = coverPicture();
        // Pages are collected apart from entries because content.opf and nav.xhtml go before them
        // in the package, yet can be generated only when the list of pages is complete.
        std::vector<std::pair<std::string, std::string>> pages;  // file, title
        std::vector<EpubEntry> pageEntries;
        if (cover) {
            // Marked before the gallery is built, so that the cover is not shown there a second
            // time.
            shown_[*cover] = true;
            pages.emplace_back("cover.xhtml", "Cover");
            pageEntries.push_back({"OEBPS/cover.xhtml",
                                   XhtmlPage(book_, title_,
                                             "<div class=\"image\">" + imageTag(*cover, title_) +
                                                 "</div>"),
                                   nullptr, true});
        }
        for (std::size_t i = 0; i < book_.chapters.size(); ++i) {
            const Chapter& chapter = book_.chapters[i];
            // An untitled chapter is named by its position among all chapters: the third one
            // becomes "Chapter 3" even if the first two have titles.
            std::string title =
                chapter.title.empty() ? "Chapter " + std::to_string(i + 1) : chapter.title;
            // render(i) sets flags in shown_ as a side effect, so this loop has to finish before
            // the gallery looks for pictures left over. The title is moved away in the next
            // statement and must be used here first.
            pageEntries.push_back(
                {"OEBPS/" + ChapterFile(i), XhtmlPage(book_, title, render(i)), nullptr, true});
            pages.emplace_back(ChapterFile(i), std::move(title));
        }
        std::string gallery;
        for (std::size_t i = 0; i < book_.pictures.size(); ++i) {
            // EPUB lets a page show an image without a fallback only if it has a core type, so a
            // picture of another type is packed but gets no img element.
            if (!shown_[i] && IsCoreImageType(book_.pictures[i].mediaType))
                gallery += "<div class=\"image\">" + imageTag(i, book_.pictures[i].id) + "</div>\n";
        }
        if (!gallery.empty()) {
            pages.emplace_back("pictures.xhtml", "Pictures");
            pageEntries.push_back({"OEBPS/pictures.xhtml",
                                   XhtmlPage(book_, "Pictures", "<h1>Pictures</h1>\n" + gallery),
                                   nullptr, true});
        }

        entries.push_back({"OEBPS/content.opf", packageDocument(pages, cover), nullptr, true});
        entries.push_back({"OEBPS/nav.xhtml", navigation(pages), nullptr, true});
        entries.push_back({"OEBPS/style.css", std::string(kStyle), nullptr, true});
        for (EpubEntry& entry : pageEntries) entries.push_back(std::move(entry));
        for (const Picture& picture : book_.pictures) {
            // JPEG, PNG and GIF are compressed already; deflating them again
            // costs time and gains nothing.
            const bool packed = picture.mediaType == "image/jpeg" ||
                                picture.mediaType == "image/png" || picture.mediaType == "image/gif";
            // The ZIP name is the plain file name, while pictureHref() percent-encodes the same
            // name for the pages and the manifest. The text stays empty because data() prefers the
            // pointer to the bytes.
            entries.push_back({"OEBPS/" + std::string(kPictureFolder) + picture.fileName, {},
                               &picture.bytes, !packed});
        }
        return entries;
    }

private:
    // Gives an index into book_.pictures, or nothing if the book names no cover, names a picture
    // that was not read, or names one that a page cannot show. Without an index the package has no
    // cover page and no cover entry in its metadata.
    std::optional<std::size_t> coverPicture() const {
        if (book_.coverId.empty()) return std::nullopt;
        const auto found = book_.pictureById.find(book_.coverId);
        if (found == book_.pictureById.end() ||
            !IsCoreImageType(book_.pictures[found->second].mediaType))
            return std::nullopt;
        return found->second;
    }

    std::string pictureHref(std::size_t index) const {
        return std::string(kPictureFolder) + PercentEncodedSegment(book_.pictures[index].fileName);
    }

    std::string imageTag(std::size_t index, std::string_view alt) const {
        return "<img src=\"" + pictureHref(index) + "\" alt=\"" + EscapedAttribute(alt) + "\"/>";
    }

    // Joins the segments of a chapter in order. Links and pictures can be resolved only now, when
    // the whole book is read, because a chapter may refer to a note or a binary that comes later
    // in the file.
    std::string render(std::size_t chapterIndex) {
        std::string out;
        for (const Segment& segment : book_.chapters[chapterIndex].segments) {
            switch (segment.kind) {
                case Segment::Kind::Markup: out += segment.text; break;
                case Segment::Kind::LinkStart: out += linkStart(chapterIndex, segment.text); break;
                case Segment::Kind::InlineImage:
                case Segment::Kind::BlockImage: {
                    const auto found = book_.pictureById.find(segment.text);
                    // A reference to a missing or unshowable picture is dropped:
                    // an <img> must point at something in the package.
                    if (found == book_.pictureById.end() ||
                        !IsCoreImageType(book_.pictures[found->second].mediaType))
                        break;
                    shown_[found->second] = true;
                    const std::string tag = imageTag(found->second, segment.alt);
                    out += segment.kind == Segment::Kind::BlockImage
                               ? "<div class=\"image\">" + tag + "</div>"
                               : tag;
                    break;
                }
            }
        }
        return out;
    }

    // An href of "#n1" is looked up as "n1". If that anchor lies in the chapter with index 2, a
    // link from another chapter leads to chapter-3.xhtml plus the fragment, and one from the same
    // chapter to the fragment alone. With no usable target the a element is still opened, just
    // without href, since its end tag comes with the markup that follows.
    std::string linkStart(std::size_t chapterIndex, std::string_view href) const {
        if (href.size() > 1 && href.front() == '#') {
            const auto found = book_.anchors.find(std::string(href.substr(1)));
            if (found == book_.anchors.end()) return "<a>";
            const Anchor& anchor = found->second;
            const std::string file = anchor.chapter == chapterIndex ? "" : ChapterFile(anchor.chapter);
            return "<a href=\"" + file + "#" + anchor.xhtmlId + "\">";
        }
        if (IsWebLink(href)) return "<a href=\"" + EscapedAttribute(href) + "\">";
        return "<a>";
    }

    std::string packageDocument(const std::vector<std::pair<std::string, std::string>>& pages,
                                std::optional<std::size_t> cover) const {
        const std::string identifier = book_.identifier.empty() ? NewUrn() : book_.identifier;
        std::string opf =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
            "unique-identifier=\"book-id\">\n"
            "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n";
        // This id has to be the one that unique-identifier names on the package element, or the
        // package has no valid identifier.
        opf += "<dc:identifier id=\"book-id\">" + EscapedText(identifier) + "</dc:identifier>\n";
        opf += "<dc:title>" + EscapedText(title_) + "</dc:title>\n";
        opf += "<dc:language>" + book_.language + "</dc:language>\n";
        for (const std::string& author : book_.authors)
            opf += "<dc:creator>" + EscapedText(author) + "</dc:creator>\n";
        opf += "<meta property=\"dcterms:modified\">" + NowUtc() + "</meta>\n";
        // Older reading systems find the cover only through this EPUB 2 hint.
        if (cover) opf += "<meta name=\"cover\" content=\"picture-" + std::to_string(*cover + 1) + "\"/>\n";
        opf += "</metadata>\n<manifest>\n";
        opf += "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
               "properties=\"nav\"/>\n";
        opf += "<item id=\"style\" href=\"style.css\" media-type=\"text/css\"/>\n";
        // The ids page-1, page-2 and so on follow the position in pages, and the spine below
        // counts the same way. nav.xhtml has an item of its own and stays out of the spine, so it
        // is not part of the reading order.
        for (std::size_t i = 0; i < pages.size(); ++i) {
            opf += "<item id=\"page-" + std::to_string(i + 1) + "\" href=\"" + pages[i].first +
                   "\" media-type=\"application/xhtml+xml\"/>\n";
        }
        // The picture with index 0 gets the id picture-1. The EPUB 2 cover hint above builds its
        // reference by the same rule, so the two have to change together. EPUB 3 readers find the
        // cover by the cover-image property instead.
        for (std::size_t i = 0; i < book_.pictures.size(); ++i) {
            opf += "<item id=\"picture-" + std::to_string(i + 1) + "\" href=\"" + pictureHref(i) +
                   "\" media-type=\"" + EscapedAttribute(book_.pictures[i].mediaType) + "\"";
            if (cover && *cover == i) opf += " properties=\"cover-image\"";
            opf += "/>\n";
        }
        opf += "</manifest>\n<spine>\n";
        for (std::size_t i = 0; i < pages.size(); ++i)
            opf += "<itemref idref=\"page-" + std::to_string(i + 1) + "\"/>\n";
        opf += "</spine>\n</package>\n";
        return opf;
    }

    std::string navigation(const std::vector<std::pair<std::string, std::string>>& pages) const {
        std::string body = "<nav epub:type=\"toc\" id=\"toc\">\n<h1>" + EscapedText(title_) +
                           "</h1>\n<ol>\n";
        // The file names are generated ones without special characters, so only the titles need
        // escaping.
        for (const auto& [file, title] : pages)
            body += "<li><a href=\"" + file + "\">" + EscapedText(title) + "</a></li>\n";
        body += "</ol>\n</nav>";
        return XhtmlPage(book_, title_, body, true);
    }

    const Book& book_;
    std::string title_;
    std::vector<bool> shown_;
};

// Runs when an exception leaves WriteEpub with the archive still open: zip_discard frees it and
// drops what was added, unwritten.
struct ZipDiscarder {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

}  // namespace

std::vector<EpubEntry> LayOutEpub(const Book& book, std::string_view fallbackTitle) {
    return Layout(book, fallbackTitle).build();
}

void WriteEpub(const std::vector<EpubEntry>& entries, const std::filesystem::path& path) {
    const std::string name = path.string();
    int code = 0;
    // ZIP_TRUNCATE: an old file of this name is replaced, never read.
    std::unique_ptr<zip_t, ZipDiscarder> archive(zip_open(name.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!archive) {
        // There is no archive to ask for its error, so the message is made from the code. It is
        // copied into a string before zip_error_fini, which frees the text that zip_error_strerror
        // returned.
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const std::string message = name + ": cannot create: " + zip_error_strerror(&error);
        zip_error_fini(&error);
        throw WriteError(message);
    }
    // zip_strerror needs the open archive. The message is complete before the throw unwinds the
    // stack and the deleter discards the archive.
    auto fail = [&](std::string_view what) {
        throw WriteError(name + ": " + std::string(what) + ": " + zip_strerror(archive.get()));
    };
    for (const EpubEntry& entry : entries) {
        const std::string_view data = entry.data();
        // The closing 0 leaves the data with the caller: libzip keeps the pointer and reads the
        // bytes in zip_close. Neither the entries nor the book may change or go away before that.
        zip_source_t* source = zip_source_buffer(archive.get(), data.data(), data.size(), 0);
        if (!source) fail("cannot add " + entry.name);
        const zip_int64_t index =
            zip_file_add(archive.get(), entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        // A successful zip_file_add takes over the source; after a failure it is still ours to
        // free.
        if (index < 0) {
            zip_source_free(source);
            fail("cannot add " + entry.name);
        }
        if (zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index),
                                     entry.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) != 0)
            fail("cannot set the compression of " + entry.name);
    }
    // Reading the sources, compressing and writing happen in this call, so a full disk shows up
    // here and not in the loop. After a failure the archive is still open, and the deleter
    // discards it.
    if (zip_close(archive.get()) != 0) fail("cannot write");
    archive.release();  // zip_close freed it
}

}  // namespace fb2toepub
