/*
 * Turns FictionBook XML into a Book by streaming it through libxml2's push parser, without
 * building a document tree. The callbacks keep a path of open elements, and the child of the root
 * that is open decides where content goes: description fields into the metadata, a body to the
 * chapter builder, a binary to the base64 decoder. Input is fed in pieces and then finished once.
 * That last step looks at the trouble the callbacks recorded and decides between a whole book, a
 * damaged one that keeps what was read, and a thrown error.
 */
#include "FictionBookReader.h"

#include "Base64Decoder.h"
#include "ChapterBuilder.h"
#include "PictureNames.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace fb2toepub {
namespace {

// libxml2 passes null for things that are absent, such as the namespace of an attribute without a
// prefix, and a string_view must not be built from a null pointer.
std::string_view View(const xmlChar* text) {
    return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

// Text of nothing but white space gives an empty string, so callers can find missing content with
// empty().
std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// dc:language has to be a well-formed language tag; FictionBook files hold
// anything from "ru" to "Russian" to nothing.
bool IsLanguageTag(std::string_view tag) {
    if (tag.empty() || tag.size() > 35) return false;
    std::size_t start = 0;
    bool first = true;
    // The test is <= so that a trailing hyphen is noticed: "en-" leaves start at 3, its length,
    // and the extra round finds an empty part. For "en-US" the last part sets start to 6, past the
    // length of 5, and the loop ends.
    while (start <= tag.size()) {
        std::size_t end = tag.find('-', start);
        if (end == std::string_view::npos) end = tag.size();
        const std::string_view part = tag.substr(start, end - start);
        if (part.empty() || part.size() > 8) return false;
        for (char c : part) {
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            const bool digit = c >= '0' && c <= '9';
            // Digits may appear only after the first part: "es-419" passes, "e2" does not.
            if (!letter && !(digit && !first)) return false;
        }
        if (first && part.size() < 2) return false;
        first = false;
        start = end + 1;
    }
    return true;
}

// In libxml2 xmlFree is a variable that holds a function pointer, so its address does not fit as a
// deleter; this wrapper is a real function.
void XmlFree(xmlChar* text) { xmlFree(text); }

// A document type declaration makes libxml2 build a document of its own for
// it (myDoc), even though our handlers build none; freeing the context does
// not free that document.
void FreeParser(xmlParserCtxt* parser) {
    if (parser->myDoc) {
        xmlFreeDoc(parser->myDoc);
        parser->myDoc = nullptr;
    }
    xmlFreeParserCtxt(parser);
}

using ParserPtr = std::unique_ptr<xmlParserCtxt, decltype(&FreeParser)>;

// Holds the state of one parse. libxml2 keeps the address of this object as its callback context,
// so a Reader must stay where it was built. It serves for one book, since finish() moves the book
// out.
class Reader {
public:
    // name_ is only a view of the caller's string, which has to outlive the reader.
    explicit Reader(std::string_view displayName) : name_(displayName), chapters_(book_) {
        xmlInitParser();
        // libxml2 prints some errors (the encoding converter's) through its
        // generic channel straight to stderr, lines that are not ours; the
        // reader reports every failure itself, one line each.
        xmlSetGenericErrorFunc(nullptr, &Reader::Quiet);
        xmlSAXHandler sax{};
        // Without this mark libxml2 ignores the namespace-aware element handlers, and no element
        // would be reported.
        sax.initialized = XML_SAX2_MAGIC;
        sax.startElementNs = &Reader::OnStart;
        sax.endElementNs = &Reader::OnEnd;
        sax.characters = &Reader::OnText;
        sax.cdataBlock = &Reader::OnText;
        sax.entityDecl = &Reader::OnEntityDecl;
        sax.unparsedEntityDecl = &Reader::OnUnparsedEntityDecl;
        sax.serror = &Reader::OnError;
        // No getEntity, resolveEntity or externalSubset handler: libxml2 then
        // knows only the five predefined entities and loads nothing.
        parser_.reset(xmlCreatePushParserCtxt(&sax, this, nullptr, 0, nullptr));
        if (!parser_) throw ReadError(std::string(name_) + ": out of memory");
        // CDATA arrives as ordinary text, and nothing is fetched from the network. The option to
        // substitute entities is not set, so attribute values come with their references and
        // OnStart has to decode them.
        xmlCtxtUseOptions(parser_.get(), XML_PARSE_NONET | XML_PARSE_NOCDATA);
    }

    void feed(const char* data, std::size_t size) {
        // libxml2 takes an int; large buffers go in slices.
        while (size > 0 && !stopped_) {
            // A slice is at most 1 MiB, so 2.5 MiB goes in as 1, 1 and 0.5. stopped_ is tested
            // again before each slice because a callback can set it during the parse call.
            const int slice = static_cast<int>(std::min<std::size_t>(size, 1 << 20));
            noteEncodingFailure(xmlParseChunk(parser_.get(), data, slice, 0));
            data += slice;
            size -= static_cast<std::size_t>(slice);
        }
    }

    // libxml2 reports bytes that the declared encoding cannot convert only
    // through the result of the chunk call that meets them, and then stops.
    void noteEncodingFailure(int result) {
        if (result == XML_ERR_INVALID_ENCODING || result == XML_I18N_CONV_FAILED || result == XML_IO_ENCODER)
            encodingFailed_ = true;
    }

    // Ends the parse and judges the outcome. A refusal comes first and discards everything, then
    // damage is worked out, and the check for a body comes last because it depends on the damage.
    // Call it once, after the last feed().
    Book finish() {
        // Taken before the closing call, because that call marks a file that merely ends too early
        // as malformed. If the input was well-formed until then and an element is still open, the
        // file was cut off: one that ends in a paragraph is reported as breaking off inside the p
        // element.
        const bool wellFormedSoFar = parser_->wellFormed;
        // After a refusal the parser is stopped and there is nothing to finish. Otherwise an empty
        // chunk with the last argument 1 tells libxml2 that the input is over.
        if (!stopped_) noteEncodingFailure(xmlParseChunk(parser_.get(), nullptr, 0, 1));
        if (refusal_) throw ReadError(std::string(name_) + ": " + *refusal_);
        std::optional<std::string> damage;
        // A byte that the declared encoding cannot convert makes libxml2 stop
        // reading at once, and sometimes without marking the document malformed: what was read so
        // far would pass for the whole book, with its elements left open.
        if (encodingFailed_) {
            if (!rootSeen_) throw ReadError(std::string(name_) + ": not an XML document");
            damage = "damaged FictionBook, it holds bytes that are not in its declared encoding";
        } else if (!parser_->wellFormed) {
            const std::string where =
                error_.empty() ? std::string() : " (line " + std::to_string(errorLine_) + ": " + error_ + ")";
            if (!rootSeen_)
                throw ReadError(std::string(name_) + ": not an XML document" + where);
            // libxml2 names the end of input vaguely ("Extra content at the
            // end of the document"); the open element says more.
            if (wellFormedSoFar && !path_.empty())
                damage = "damaged FictionBook, the file breaks off inside <" + path_.back() + ">";
            else
                damage = "damaged FictionBook, the XML breaks off or is malformed" + where;
        } else if (!rootSeen_) {
            throw ReadError(std::string(name_) + ": not an XML document");
        } else if (!path_.empty()) {
            damage = "damaged FictionBook, the file breaks off inside <" + path_.back() + ">";
        }
        if (damage) keepWhatWasRead(*damage);
        // A book without a body is accepted only if it is damaged and at least one picture was
        // read before the damage. An undamaged file with pictures but no body is still an error.
        if (bodies_ == 0 && (!damage || book_.pictures.empty()))
            throw ReadError(std::string(name_) + ": " +
                            (damage ? *damage : "malformed FictionBook, it has no <body>"));
        // Trimmed only now, since text arrives in pieces and trimming each piece would eat the
        // spaces between words. The ids of binaries are trimmed as well, so the cover id can match
        // them.
        book_.title = Trim(book_.title);
        book_.identifier = Trim(book_.identifier);
        book_.coverId = Trim(book_.coverId);
        book_.language = Trim(book_.language);
        // "und" is the standard code for an undetermined language. The EPUB writer puts the
        // language into its markup without escaping, so this check also keeps that markup
        // well-formed.
        if (!IsLanguageTag(book_.language)) book_.language = "und";
        return std::move(book_);
    }

private:
    // Set when a child of the root opens and back to None when it closes; deeper elements do not
    // change it. Children of the root that start() does not know stay in None, and their content
    // is ignored.
    enum class Region { None, Description, Body, Binary };
    // The metadata field that text is added to at the moment. A start tag in the description sets
    // it anew and an end tag clears it.
    enum class Capture { None, Title, Language, Identifier, AuthorPart };

    static void Quiet(void*, const char*, ...) {}

    static Reader& Self(void* context) { return *static_cast<Reader*>(context); }

    // The first reason is the one reported. Besides stopping libxml2 this sets stopped_, which
    // makes feed(), start(), end() and text() do nothing from here on.
    void refuse(std::string why) {
        if (!refusal_) refusal_ = std::move(why);
        stopped_ = true;
        xmlStopParser(parser_.get());
    }

    // The open elements below the root, by local name.
    bool at(std::initializer_list<std::string_view> names) const {
        // path_[0] is the root, which names leaves out, hence the + 1 and the start at 1. The
        // match is exact and not a prefix: three names need a path of four, so a child of the
        // wanted element does not match.
        if (path_.size() != names.size() + 1) return false;
        std::size_t i = 1;
        for (std::string_view name : names) {
            if (path_[i++] != name) return false;
        }
        return true;
    }

    static void OnStart(void* context, const xmlChar* localName, const xmlChar*, const xmlChar*,
                        int, const xmlChar**, int attributeCount, int,
                        const xmlChar** attributeData) {
        Reader& self = Self(context);
        // The names and values are views into libxml2's memory or into decoded, and are valid only
        // during this call. Whatever start() and the methods it calls want to keep has to be
        // copied.
        std::vector<Attribute> attributes;
        std::vector<std::unique_ptr<xmlChar, decltype(&XmlFree)>> decoded;
        attributes.reserve(static_cast<std::size_t>(attributeCount));
        for (int i = 0; i < attributeCount; ++i) {
            const xmlChar** a = attributeData + 5 * i;  // local name, prefix, URI, value, end
            // Values are not null-terminated; a[3] and a[4] point to the start and the end of the
            // value.
            const int length = static_cast<int>(a[4] - a[3]);
            std::string_view value(reinterpret_cast<const char*>(a[3]),
                                   static_cast<std::size_t>(length));
            // Without entity substitution libxml2 hands attribute values over
            // with their references still in (&amp; arrives as &#38;). With
            // entity declarations refused, only character references and the
            // predefined five can be left to decode.
            if (value.find('&') != std::string_view::npos) {
                // A value written as "#a&amp;b" arrives as "#a&#38;b" and becomes "#a&b". decoded
                // owns the new string until start() has returned. If decoding fails the result is
                // null, which View() turns into an empty value.
                decoded.emplace_back(xmlStringLenDecodeEntities(self.parser_.get(), a[3], length,
                                                                XML_SUBSTITUTE_REF, 0, 0, 0),
                                     &XmlFree);
                value = View(decoded.back().get());
            }
            attributes.push_back({View(a[0]), View(a[2]), value});
        }
        self.start(View(localName), attributes);
    }

    static void OnEnd(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
        Self(context).end();
    }

    static void OnText(void* context, const xmlChar* text, int length) {
        Self(context).text(
            std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)));
    }

    static void OnEntityDecl(void* context, const xmlChar* name, int, const xmlChar*,
                             const xmlChar*, xmlChar*) {
        // Declarations come before the root element, so the file is refused before any content
        // could use the entity.
        Self(context).refuse("refused: the file declares the entity \"" + std::string(View(name)) +
                             "\"; a FictionBook needs none, and entities can read other files "
                             "or expand without bound");
    }

    static void OnUnparsedEntityDecl(void* context, const xmlChar* name, const xmlChar*,
                                     const xmlChar*, const xmlChar*) {
        OnEntityDecl(context, name, 0, nullptr, nullptr, nullptr);
    }

    static void OnError(void* context, xmlErrorPtr error) {
        Reader& self = Self(context);
        // Only the first fatal error is kept, since later ones are often its consequences.
        // Recoverable errors, such as a namespace prefix that is not declared, do not count. Trim
        // removes the line break that libxml2 puts at the end of its messages.
        if (error && error->level == XML_ERR_FATAL && self.error_.empty()) {
            self.error_ = Trim(error->message ? error->message : "unknown error");
            self.errorLine_ = error->line;
        }
    }

    // depth is the number of elements open before this one: 0 for the root, 1 for its children,
    // where regions begin. The name goes onto the path first, because describe() matches the path
    // including the new element.
    void start(std::string_view name, const std::vector<Attribute>& attributes) {
        if (stopped_) return;
        const std::size_t depth = path_.size();
        path_.emplace_back(name);
        if (depth == 0) {
            rootSeen_ = true;
            if (name != "FictionBook")
                refuse("XML, but not a FictionBook (its root element is <" + std::string(name) +
                       ">)");
            return;
        }
        // The region is looked at before it can change, so the body element itself goes to
        // beginBody() below and only its descendants to startElement(). end() mirrors this with
        // endBody() and endElement().
        switch (region_) {
            case Region::Body: chapters_.startElement(name, attributes); return;
            case Region::Binary: return;
            case Region::Description: describe(attributes); return;
            case Region::None: break;
        }
        // Reached by the descendants of an ignored child of the root. A body element nested in
        // there must not start a chapter.
        if (depth != 1) return;
        if (name == "description") {
            region_ = Region::Description;
        } else if (name == "body") {
            region_ = Region::Body;
            ++bodies_;
            chapters_.beginBody(attributeValue(attributes, "name"));
        } else if (name == "binary") {
            region_ = Region::Binary;
            binaryId_ = Trim(attributeValue(attributes, "id"));
            binaryType_ = std::string(attributeValue(attributes, "content-type"));
            // Each picture starts with a fresh decoder, so nothing of the one before, not even a
            // decoding failure, carries over.
            decoder_ = Base64Decoder();
        }
    }

    // Attributes that have a namespace are passed over. A missing attribute and an empty one look
    // the same to the caller.
    static std::string_view attributeValue(const std::vector<Attribute>& attributes,
                                           std::string_view name) {
        for (const Attribute& attribute : attributes) {
            if (attribute.localName == name && attribute.namespaceUri.empty()) return attribute.value;
        }
        return {};
    }

    // Called for each element that opens inside the description. It ends the capture of the
    // parent, and end() does not restore it, so a title takes only the text before its first child
    // element. Paths match in full, so a book-title outside title-info does not count.
    void describe(const std::vector<Attribute>& attributes) {
        capture_ = Capture::None;
        if (at({"description", "title-info", "book-title"})) {
            capture_ = Capture::Title;
            // A second book-title replaces the first instead of being added to it.
            book_.title.clear();
        } else if (at({"description", "title-info", "lang"})) {
            capture_ = Capture::Language;
        } else if (at({"description", "document-info", "id"})) {
            capture_ = Capture::Identifier;
        } else if (at({"description", "title-info", "author"})) {
            authorParts_.clear();
        } else if (path_.size() == 5 && at({"description", "title-info", "author", path_[4]})) {
            // The path has five entries here, and handing path_[4] back to at() makes the last
            // comparison trivially true, so only the ancestors were tested. Each name part gets an
            // entry of its own, which text() then fills.
            const std::string_view part = path_[4];
            if (part == "first-name" || part == "middle-name" || part == "last-name" ||
                part == "nickname") {
                capture_ = Capture::AuthorPart;
                authorParts_.emplace_back(part, std::string());
            }
        } else if (at({"description", "title-info", "coverpage", "image"}) &&
                   book_.coverId.empty()) {
            // The first usable cover image wins, as this branch is skipped once coverId is set.
            // "#cover.jpg" becomes "cover.jpg", and a lone "#" is ignored. The namespace of href
            // is not compared, so any prefix will do.
            for (const Attribute& attribute : attributes) {
                if (attribute.localName == "href" && attribute.value.size() > 1 &&
                    attribute.value.front() == '#')
                    book_.coverId = std::string(attribute.value.substr(1));
            }
        }
    }

    void end() {
        // An empty path must be caught here, because the subtraction below would wrap around.
        if (stopped_ || path_.empty()) return;
        const std::size_t depth = path_.size() - 1;  // of the closing element
        // Has to come before pop_back(), since at() compares the whole path, including the element
        // that is closing.
        if (region_ == Region::Description && at({"description", "title-info", "author"})) {
            addAuthor();
        }
        path_.pop_back();
        capture_ = Capture::None;
        if (depth == 1) {
            if (region_ == Region::Body) chapters_.endBody();
            if (region_ == Region::Binary) finishBinary();
            region_ = Region::None;
        } else if (region_ == Region::Body) {
            chapters_.endElement();
        }
    }

    // Puts the parts in the order first, middle, last, whatever their order in the file; if a part
    // occurs twice, the later one counts. Blank parts add no space: "A", "" and "B" give "A B".
    // The nickname is used only if the other three are blank, and an author with no name at all is
    // not recorded.
    void addAuthor() {
        std::string first, middle, last, nickname;
        for (auto& [part, value] : authorParts_) {
            std::string trimmed = Trim(value);
            if (part == "first-name") first = trimmed;
            if (part == "middle-name") middle = trimmed;
            if (part == "last-name") last = trimmed;
            if (part == "nickname") nickname = trimmed;
        }
        std::string author;
        for (const std::string& part : {first, middle, last}) {
            if (part.empty()) continue;
            if (!author.empty()) author += ' ';
            author += part;
        }
        if (author.empty()) author = nickname;
        if (!author.empty()) book_.authors.push_back(author);
        authorParts_.clear();
    }

    void text(std::string_view text) {
        if (stopped_) return;
        switch (region_) {
            case Region::Body: chapters_.text(text); return;
            case Region::Binary:
                // Takes only text directly inside the binary element, at path length 2; the
                // content of an element nested in it would spoil the base64. The text may come in
                // many pieces, and the decoder carries on from one to the next.
                if (path_.size() == 2) decoder_.feed(text);
                return;
            case Region::Description: break;
            case Region::None: return;
        }
        // Metadata is short; a file that makes it long gains nothing.
        auto append = [&](std::string& target) {
            // The size is checked before adding, so the target can pass 4096 by the length of one
            // piece, and later pieces are then dropped.
            if (target.size() < 4096) target += text;
        };
        switch (capture_) {
            case Capture::Title: append(book_.title); break;
            case Capture::Language: append(book_.language); break;
            case Capture::Identifier: append(book_.identifier); break;
            // back() is valid because this capture is set only together with a new entry in
            // authorParts_.
            case Capture::AuthorPart: append(authorParts_.back().second); break;
            case Capture::None: break;
        }
    }

    // The file is damaged at the point reached: what came before stays the
    // book. The chapter being read is closed; a picture whose text was cut
    // off is left out, since its bytes are not all there.
    void keepWhatWasRead(const std::string& damage) {
        book_.damage = damage;
        // The end tags of the elements still open never came, so endBody() is called without the
        // matching endElement() calls.
        if (region_ == Region::Body) chapters_.endBody();
        if (region_ == Region::Binary)
            book_.warnings.push_back("picture " + shownBinaryId() + " is cut off; left out");
        region_ = Region::None;
    }

    std::string shownBinaryId() const {
        return binaryId_.empty() ? "(no id)" : "\"" + binaryId_ + "\"";
    }

    void finishBinary() {
        const std::string shownId = shownBinaryId();
        // The end tag is the point where the decoder can judge the whole text. A bad picture costs
        // a warning, not the book, and take() is reached only after finish() has accepted the
        // data.
        if (!decoder_.finish()) {
            book_.warnings.push_back("picture " + shownId + " is not valid base64; left out");
            return;
        }
        std::string bytes = decoder_.take();
        if (bytes.empty()) {
            book_.warnings.push_back("picture " + shownId + " is empty; left out");
            return;
        }
        Picture picture;
        picture.id = binaryId_;
        picture.mediaType = ChooseMediaType(binaryType_, bytes);
        // The declared content type picks the extension; only if it has none does the media type
        // chosen above decide.
        std::string extension = ExtensionForMediaType(binaryType_);
        if (extension.empty()) extension = ExtensionForMediaType(picture.mediaType);
        picture.fileName = namer_.nameFor(binaryId_, extension);
        picture.bytes = std::move(bytes);
        // The index is the size before the push_back below, so the third picture gets 2. emplace
        // keeps an existing entry: with a duplicate id, references go on leading to the first
        // picture, while the second is still stored.
        book_.pictureById.emplace(binaryId_, book_.pictures.size());
        book_.pictures.push_back(std::move(picture));
    }

    std::string_view name_;
    // Declared before chapters_, which is built with a reference to it.
    Book book_;
    ChapterBuilder chapters_;
    ParserPtr parser_{nullptr, &FreeParser};
    // Local names of the open elements, the root first. What is left in it at the end of input
    // tells finish() where the file broke off.
    std::vector<std::string> path_;
    Region region_ = Region::None;
    Capture capture_ = Capture::None;
    std::vector<std::pair<std::string, std::string>> authorParts_;
    std::string binaryId_, binaryType_;
    Base64Decoder decoder_;
    PictureNamer namer_;
    int bodies_ = 0;
    bool rootSeen_ = false;
    bool stopped_ = false;
    bool encodingFailed_ = false;
    std::optional<std::string> refusal_;
    std::string error_;
    int errorLine_ = 0;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

// For data already in memory. displayName appears only in messages and has to stay valid during
// the call.
Book ReadFictionBook(std::string_view data, std::string_view displayName) {
    Reader reader(displayName);
    reader.feed(data.data(), data.size());
    return reader.finish();
}

Book ReadFictionBookFile(const std::filesystem::path& path) {
    const std::string name = path.string();
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(name.c_str(), "rb"));
    if (!file) throw ReadError(name + ": cannot open: " + std::strerror(errno));
    // The reader keeps a view of name, so name is declared first and outlives it.
    Reader reader(name);
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
        if (got > 0) reader.feed(buffer.data(), got);
        // A short read means the end of the file or an error, and ferror tells which. A file of
        // exactly 65536 bytes takes one more round, which reads 0 bytes and ends the loop. A read
        // error throws, so unlike damaged XML it keeps nothing of what was read.
        if (got < buffer.size()) {
            if (std::ferror(file.get())) throw ReadError(name + ": cannot read: " + std::strerror(errno));
            break;
        }
    }
    return reader.finish();
}

}  // namespace fb2toepub
