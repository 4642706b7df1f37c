#include "PackageWriter.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <memory>

#include "ConversionError.h"

namespace b2x {

namespace {

const char* const kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char* const kRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
const char* const kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const char* const kNsA = "http://schemas.openxmlformats.org/drawingml/2006/main";
const char* const kNsR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const kNsP = "http://schemas.openxmlformats.org/presentationml/2006/main";
const char* const kNsW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char* const kNsWp = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
const char* const kNsPic = "http://schemas.openxmlformats.org/drawingml/2006/picture";
const char* const kCtBase = "application/vnd.openxmlformats-officedocument.";

struct Relationship {
    std::string id;
    std::string type;  // the last part of the relationship type URI
    std::string target;
};

std::string relationship(const Relationship& r) {
    return "<Relationship Id=\"" + r.id + "\" Type=\"" + kRelBase + r.type + "\" Target=\"" +
           r.target + "\"/>";
}

std::string relationshipsHead() {
    return std::string(kXmlHead) + "<Relationships xmlns=\"" + kRelsNs + "\">";
}

std::string relationships(const std::vector<Relationship>& rels) {
    std::string x = relationshipsHead();
    for (const Relationship& r : rels) x += relationship(r);
    return x + "</Relationships>";
}

std::string contentTypesHead(const std::vector<std::pair<std::string, std::string>>& defaults) {
    std::string x = kXmlHead;
    x += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
    for (const auto& [extension, type] : defaults)
        x += "<Default Extension=\"" + extension + "\" ContentType=\"" + type + "\"/>";
    return x;
}

std::string contentTypeOverride(const std::string& part, const std::string& type) {
    return "<Override PartName=\"" + part + "\" ContentType=\"" + kCtBase + type + "\"/>";
}

std::string ext(const Extent& e) {
    return "cx=\"" + std::to_string(e.cx) + "\" cy=\"" + std::to_string(e.cy) + "\"";
}

std::string picture(const std::string& prefix, std::size_t id, const PackagePicture& p,
                    const std::string& rid) {
    const std::string n = std::to_string(id);
    return "<" + prefix + ":nvPicPr><" + prefix + ":cNvPr id=\"" + n + "\" name=\"" + p.fileName +
           "\"/><" + prefix + ":cNvPicPr/>" + (prefix == "p" ? "<p:nvPr/>" : "") + "</" + prefix +
           ":nvPicPr><" + prefix + ":blipFill><a:blip r:embed=\"" + rid +
           "\"/><a:stretch><a:fillRect/></a:stretch></" + prefix + ":blipFill><" + prefix +
           ":spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext " + ext(p.extent) +
           "/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></" + prefix + ":spPr>";
}

const char* const kEmptyTree =
    "<p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>";

std::string presentationRoot(const std::string& element, const std::string& attributes = "") {
    return std::string(kXmlHead) + "<p:" + element + " xmlns:a=\"" + kNsA + "\" xmlns:r=\"" + kNsR +
           "\" xmlns:p=\"" + kNsP + "\"" + attributes + ">";
}

std::string theme() {
    std::string colours;
    const std::pair<const char*, const char*> scheme[] = {
        {"dk1", "000000"},     {"lt1", "FFFFFF"},     {"dk2", "1F497D"},
        {"lt2", "EEECE1"},     {"accent1", "4F81BD"}, {"accent2", "C0504D"},
        {"accent3", "9BBB59"}, {"accent4", "8064A2"}, {"accent5", "4BACC6"},
        {"accent6", "F79646"}, {"hlink", "0000FF"},   {"folHlink", "800080"}};
    for (const auto& [name, rgb] : scheme)
        colours += std::string("<a:") + name + "><a:srgbClr val=\"" + rgb + "\"/></a:" + name + ">";
    const std::string fill = "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
    const std::string line = "<a:ln w=\"9525\">" + fill + "</a:ln>";
    const std::string effect = "<a:effectStyle><a:effectLst/></a:effectStyle>";
    const std::string font =
        "<a:latin typeface=\"Liberation Sans\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/>";
    return std::string(kXmlHead) + "<a:theme xmlns:a=\"" + kNsA +
           "\" name=\"Glimmerdoc\"><a:themeElements>" + "<a:clrScheme name=\"Glimmerdoc\">" +
           colours + "</a:clrScheme>" + "<a:fontScheme name=\"Glimmerdoc\"><a:majorFont>" + font +
           "</a:majorFont><a:minorFont>" + font +
           "</a:minorFont></a:fontScheme><a:fmtScheme name=\"Glimmerdoc\"><a:fillStyleLst>" + fill +
           fill + fill + "</a:fillStyleLst><a:lnStyleLst>" + line + line + line +
           "</a:lnStyleLst><a:effectStyleLst>" + effect + effect + effect +
           "</a:effectStyleLst><a:bgFillStyleLst>" + fill + fill + fill +
           "</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>";
}

// The XML parts of a package, each made when it is written and handed out a
// piece at a time (a part that lists every picture gets one piece per
// picture), so that a package of many pictures never holds its text whole:
// what is kept is the number of pictures and how to describe picture i.
class PackageLayout {
  public:
    using PictureAt = std::function<PackagePicture(std::size_t)>;

    // defaults: the picture suffixes with their content types, each once.
    PackageLayout(PackageKind kind, std::size_t pictures, PictureAt pictureAt,
                  std::vector<std::pair<std::string, std::string>> defaults)
        : kind_(kind),
          pictures_(pictures),
          pictureAt_(std::move(pictureAt)),
          defaults_(std::move(defaults)) {}

    std::size_t partCount() const {
        return kind_ == PackageKind::Presentation ? kFixedPresentationParts + 2 * slides() : 4;
    }

    std::string partName(std::size_t part) const {
        if (kind_ != PackageKind::Presentation) {
            static const char* const names[] = {"[Content_Types].xml", "_rels/.rels",
                                                "word/document.xml",
                                                "word/_rels/document.xml.rels"};
            return names[part];
        }
        static const char* const names[kFixedPresentationParts] = {
            "[Content_Types].xml",
            "_rels/.rels",
            "ppt/presentation.xml",
            "ppt/_rels/presentation.xml.rels",
            "ppt/slideMasters/slideMaster1.xml",
            "ppt/slideMasters/_rels/slideMaster1.xml.rels",
            "ppt/slideLayouts/slideLayout1.xml",
            "ppt/slideLayouts/_rels/slideLayout1.xml.rels",
            "ppt/theme/theme1.xml"};
        if (part < kFixedPresentationParts) return names[part];
        const std::size_t slide = (part - kFixedPresentationParts) / 2 + 1;
        const std::string n = std::to_string(slide);
        return (part - kFixedPresentationParts) % 2 == 0
                   ? "ppt/slides/slide" + n + ".xml"
                   : "ppt/slides/_rels/slide" + n + ".xml.rels";
    }

    // Piece k of the part into out; false when the part has no more pieces.
    // Piece 0 is the part's head, pieces 1 to n its n listed items, then
    // its tail; a part that lists nothing is one piece.
    bool piece(std::size_t part, std::size_t k, std::string& out) const {
        out.clear();
        if (kind_ == PackageKind::Presentation) return presentationPiece(part, k, out);
        return wordPiece(part, k, out);
    }

  private:
    static constexpr std::size_t kFixedPresentationParts = 9;

    // A presentation needs at least a master with one layout and a theme; an
    // empty one still gets a slide, so that it opens as a usual document.
    std::size_t slides() const { return std::max<std::size_t>(1, pictures_); }

    // Pieces of a listing part: head, items 1..count, tail.
    template <typename Head, typename Item, typename Tail>
    static bool listing(std::size_t k, std::size_t count, std::string& out, Head head, Item item,
                        Tail tail) {
        if (k == 0) {
            out = head();
        } else if (k <= count) {
            out = item(k - 1);
        } else if (k == count + 1) {
            out = tail();
        } else {
            return false;
        }
        return true;
    }

    static bool whole(std::size_t k, std::string& out, const std::string& text) {
        if (k != 0) return false;
        out = text;
        return true;
    }

    bool wordPiece(std::size_t part, std::size_t k, std::string& out) const {
        const bool isTemplate = kind_ == PackageKind::WordTemplate;
        switch (part) {
            case 0:
                return whole(
                    k, out,
                    contentTypesHead(defaults_) +
                        contentTypeOverride("/word/document.xml",
                                            isTemplate ? "wordprocessingml.template.main+xml"
                                                       : "wordprocessingml.document.main+xml") +
                        "</Types>");
            case 1:
                return whole(k, out,
                             relationships({{"rId1", "officeDocument", "word/document.xml"}}));
            case 2:
                return listing(
                    k, pictures_, out,
                    [] {
                        return std::string(kXmlHead) + "<w:document xmlns:w=\"" + kNsW +
                               "\" xmlns:r=\"" + kNsR + "\" xmlns:wp=\"" + kNsWp +
                               "\" xmlns:a=\"" + kNsA + "\" xmlns:pic=\"" + kNsPic + "\"><w:body>";
                    },
                    [&](std::size_t i) {
                        const PackagePicture p = pictureAt_(i);
                        const std::string id = std::to_string(i + 1);
                        return "<w:p><w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" "
                               "distL=\"0\" distR=\"0\"><wp:extent " +
                               ext(p.extent) + "/><wp:docPr id=\"" + id + "\" name=\"Picture " +
                               id + "\"/><a:graphic><a:graphicData uri=\"" + kNsPic +
                               "\"><pic:pic>" + picture("pic", i + 1, p, "rId" + id) +
                               "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>"
                               "</w:r></w:p>";
                    },
                    [&] {
                        return std::string(pictures_ == 0 ? "<w:p/>" : "") +
                               "<w:sectPr/></w:body></w:document>";
                    });
            case 3:
                return listing(
                    k, pictures_, out, [] { return relationshipsHead(); },
                    [&](std::size_t i) {
                        return relationship({"rId" + std::to_string(i + 1), "image",
                                             "media/" + pictureAt_(i).fileName});
                    },
                    [] { return std::string("</Relationships>"); });
        }
        return false;
    }

    bool presentationPiece(std::size_t part, std::size_t k, std::string& out) const {
        switch (part) {
            case 0:
                return listing(
                    k, slides(), out,
                    [&] {
                        return contentTypesHead(defaults_) +
                               contentTypeOverride("/ppt/presentation.xml",
                                                   "presentationml.presentation.main+xml") +
                               contentTypeOverride("/ppt/slideMasters/slideMaster1.xml",
                                                   "presentationml.slideMaster+xml") +
                               contentTypeOverride("/ppt/slideLayouts/slideLayout1.xml",
                                                   "presentationml.slideLayout+xml") +
                               contentTypeOverride("/ppt/theme/theme1.xml", "theme+xml");
                    },
                    [](std::size_t i) {
                        return contentTypeOverride(
                            "/ppt/slides/slide" + std::to_string(i + 1) + ".xml",
                            "presentationml.slide+xml");
                    },
                    [] { return std::string("</Types>"); });
            case 1:
                return whole(k, out,
                             relationships({{"rId1", "officeDocument", "ppt/presentation.xml"}}));
            case 2:
                return listing(
                    k, slides(), out,
                    [] {
                        return presentationRoot("presentation") +
                               "<p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" "
                               "r:id=\"rId1\"/></p:sldMasterIdLst><p:sldIdLst>";
                    },
                    [](std::size_t i) {
                        return "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"rId" +
                               std::to_string(i + 3) + "\"/>";
                    },
                    [] {
                        return std::string(
                            "</p:sldIdLst><p:sldSz cx=\"9144000\" cy=\"6858000\"/>"
                            "<p:notesSz cx=\"6858000\" cy=\"9144000\"/></p:presentation>");
                    });
            case 3:
                return listing(
                    k, slides(), out,
                    [] {
                        return relationshipsHead() +
                               relationship({"rId1", "slideMaster", "slideMasters/slideMaster1.xml"}) +
                               relationship({"rId2", "theme", "theme/theme1.xml"});
                    },
                    [](std::size_t i) {
                        return relationship({"rId" + std::to_string(i + 3), "slide",
                                             "slides/slide" + std::to_string(i + 1) + ".xml"});
                    },
                    [] { return std::string("</Relationships>"); });
            case 4:
                return whole(
                    k, out,
                    presentationRoot("sldMaster") + "<p:cSld><p:spTree>" + kEmptyTree +
                        "</p:spTree></p:cSld><p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" "
                        "tx2=\"dk2\" accent1=\"accent1\" accent2=\"accent2\" accent3=\"accent3\" "
                        "accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" "
                        "hlink=\"hlink\" folHlink=\"folHlink\"/><p:sldLayoutIdLst>"
                        "<p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/></p:sldLayoutIdLst>"
                        "</p:sldMaster>");
            case 5:
                return whole(k, out,
                             relationships({{"rId1", "slideLayout",
                                             "../slideLayouts/slideLayout1.xml"},
                                            {"rId2", "theme", "../theme/theme1.xml"}}));
            case 6:
                return whole(k, out,
                             presentationRoot("sldLayout", " type=\"blank\"") +
                                 "<p:cSld name=\"Blank\"><p:spTree>" + kEmptyTree +
                                 "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/>"
                                 "</p:clrMapOvr></p:sldLayout>");
            case 7:
                return whole(k, out,
                             relationships({{"rId1", "slideMaster",
                                             "../slideMasters/slideMaster1.xml"}}));
            case 8:
                return whole(k, out, theme());
        }
        const std::size_t slide = (part - kFixedPresentationParts) / 2;  // 0-based
        const bool hasPicture = slide < pictures_;
        if ((part - kFixedPresentationParts) % 2 == 0) {
            std::string tree = kEmptyTree;
            if (hasPicture) tree += "<p:pic>" + picture("p", 2, pictureAt_(slide), "rId2") + "</p:pic>";
            return whole(k, out,
                         presentationRoot("sld") + "<p:cSld><p:spTree>" + tree +
                             "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/>"
                             "</p:clrMapOvr></p:sld>");
        }
        std::vector<Relationship> rels = {
            {"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"}};
        if (hasPicture) rels.push_back({"rId2", "image", "../media/" + pictureAt_(slide).fileName});
        return whole(k, out, relationships(rels));
    }

    PackageKind kind_;
    std::size_t pictures_;
    PictureAt pictureAt_;
    std::vector<std::pair<std::string, std::string>> defaults_;
};

// The picture suffixes of the package with their content types, each once,
// in the order first met.
std::vector<std::pair<std::string, std::string>> contentTypeDefaults(
    const std::vector<std::pair<std::string, std::string>>& kinds) {
    std::vector<std::pair<std::string, std::string>> defaults;
    for (const auto& kind : kinds) {
        if (std::none_of(defaults.begin(), defaults.end(),
                         [&](const auto& d) { return d.first == kind.first; }))
            defaults.push_back(kind);
    }
    return defaults;
}

struct ZipDiscard {
    void operator()(zip_t* archive) const {
        if (archive) zip_discard(archive);
    }
};

// What a streamed picture source needs; owned by libzip's source, freed on
// ZIP_SOURCE_FREE.
struct PictureSource {
    const BlipRef* blip = nullptr;
    std::unique_ptr<PictureReader> reader;
    zip_error_t error;
    std::string* firstFailure = nullptr;  // where the first read failure is told

    zip_int64_t fail(const std::string& message) {
        if (firstFailure->empty()) *firstFailure = message;
        zip_error_set(&error, ZIP_ER_READ, 0);
        return -1;
    }
};

zip_int64_t pictureCallback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* self = static_cast<PictureSource*>(userdata);
    try {
        switch (cmd) {
            case ZIP_SOURCE_OPEN:
                self->reader = std::make_unique<PictureReader>(*self->blip);
                return 0;
            case ZIP_SOURCE_READ:
                return static_cast<zip_int64_t>(self->reader->read(static_cast<std::uint8_t*>(data),
                                                                   static_cast<std::size_t>(len)));
            case ZIP_SOURCE_CLOSE:
                self->reader.reset();
                return 0;
            case ZIP_SOURCE_STAT: {
                auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &self->error);
                if (!st) return -1;
                zip_stat_init(st);
                // The size is known before reading except for a deflated metafile.
                PictureReader probe(*self->blip);
                if (auto size = probe.knownSize()) {
                    st->size = *size;
                    st->valid |= ZIP_STAT_SIZE;
                }
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&self->error, data, len);
            case ZIP_SOURCE_FREE:
                zip_error_fini(&self->error);
                delete self;
                return 0;
            case ZIP_SOURCE_SUPPORTS:
                return ZIP_SOURCE_SUPPORTS_READABLE;
            default:
                zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    } catch (const std::exception& e) {
        return self->fail(e.what());
    }
}

// One XML part as a libzip source: its text is made piece by piece while
// libzip reads it. Owned by libzip's source, freed on ZIP_SOURCE_FREE.
struct PartSource {
    const PackageLayout* layout = nullptr;
    std::size_t part = 0;
    std::size_t nextPiece = 0;
    std::string piece;
    std::size_t piecePos = 0;
    bool done = false;
    zip_error_t error;
    std::string* firstFailure = nullptr;
};

zip_int64_t partCallback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* self = static_cast<PartSource*>(userdata);
    try {
        switch (cmd) {
            case ZIP_SOURCE_OPEN:
                self->nextPiece = 0;
                self->piece.clear();
                self->piecePos = 0;
                self->done = false;
                return 0;
            case ZIP_SOURCE_READ: {
                auto* out = static_cast<char*>(data);
                zip_uint64_t done = 0;
                while (done < len && !self->done) {
                    if (self->piecePos == self->piece.size()) {
                        self->piecePos = 0;
                        if (!self->layout->piece(self->part, self->nextPiece++, self->piece))
                            self->done = true;
                        continue;
                    }
                    const std::size_t k = static_cast<std::size_t>(
                        std::min<zip_uint64_t>(len - done, self->piece.size() - self->piecePos));
                    std::memcpy(out + done, self->piece.data() + self->piecePos, k);
                    self->piecePos += k;
                    done += k;
                }
                return static_cast<zip_int64_t>(done);
            }
            case ZIP_SOURCE_CLOSE:
                std::string().swap(self->piece);
                return 0;
            case ZIP_SOURCE_STAT: {
                auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &self->error);
                if (!st) return -1;
                zip_stat_init(st);
                // The size, by making the text once without keeping it: libzip
                // writes small entries stored and needs no ZIP64 guess.
                std::uint64_t size = 0;
                std::string piece;
                for (std::size_t k = 0; self->layout->piece(self->part, k, piece); ++k)
                    size += piece.size();
                st->size = size;
                st->valid |= ZIP_STAT_SIZE;
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&self->error, data, len);
            case ZIP_SOURCE_FREE:
                zip_error_fini(&self->error);
                delete self;
                return 0;
            case ZIP_SOURCE_SUPPORTS:
                return ZIP_SOURCE_SUPPORTS_READABLE;
            default:
                zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    } catch (const std::exception& e) {
        if (self->firstFailure->empty()) *self->firstFailure = e.what();
        zip_error_set(&self->error, ZIP_ER_READ, 0);
        return -1;
    }
}

[[noreturn]] void writeFailed(const std::filesystem::path& path, const std::string& why) {
    throw ConversionError(Failure::WriteFailed, "cannot write " + path.string() + ": " + why);
}

}  // namespace

std::optional<PackageKind> packageKindFor(const std::filesystem::path& path) {
    std::string suffix = path.extension().string();
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (path.stem().empty()) return std::nullopt;
    if (suffix == ".docx") return PackageKind::WordDocument;
    if (suffix == ".dotx") return PackageKind::WordTemplate;
    if (suffix == ".pptx") return PackageKind::Presentation;
    return std::nullopt;
}

std::string mediaFolder(PackageKind kind) {
    return kind == PackageKind::Presentation ? "ppt/media/" : "word/media/";
}

std::vector<PackagePart> packageXmlParts(PackageKind kind,
                                         const std::vector<PackagePicture>& pictures) {
    std::vector<std::pair<std::string, std::string>> kinds;
    for (const PackagePicture& p : pictures) kinds.emplace_back(p.extension, p.contentType);
    const PackageLayout layout(
        kind, pictures.size(), [&](std::size_t i) { return pictures[i]; },
        contentTypeDefaults(kinds));
    std::vector<PackagePart> parts;
    for (std::size_t part = 0; part < layout.partCount(); ++part) {
        PackagePart p{layout.partName(part), {}};
        std::string piece;
        for (std::size_t k = 0; layout.piece(part, k, piece); ++k) p.text += piece;
        parts.push_back(std::move(p));
    }
    return parts;
}

void writePackage(const std::filesystem::path& path, PackageKind kind,
                  const std::vector<BlipRef>& pictures) {
    // Nothing is kept per picture beyond its BlipRef: names, extents and the
    // XML that lists them are made while libzip writes each part.
    auto fileName = [&](std::size_t i) {
        return "image" + std::to_string(i + 1) + "." + extensionOf(pictures[i].kind);
    };
    std::vector<std::pair<std::string, std::string>> kinds;
    for (const BlipKind k : {BlipKind::Jpeg, BlipKind::CmykJpeg, BlipKind::Png, BlipKind::Emf,
                             BlipKind::Wmf, BlipKind::Pict, BlipKind::Dib, BlipKind::Tiff}) {
        if (std::any_of(pictures.begin(), pictures.end(),
                        [k](const BlipRef& b) { return b.kind == k; }))
            kinds.emplace_back(extensionOf(k), contentTypeOf(k));
    }
    const PackageLayout layout(
        kind, pictures.size(),
        [&](std::size_t i) {
            const BlipRef& b = pictures[i];
            return PackagePicture{fileName(i), extensionOf(b.kind), contentTypeOf(b.kind),
                                  pictureExtent(b)};
        },
        contentTypeDefaults(kinds));

    int error = 0;
    std::unique_ptr<zip_t, ZipDiscard> archive(
        zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive) {
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        std::string why = zip_error_strerror(&e);
        zip_error_fini(&e);
        writeFailed(path, why);
    }
    // libzip keeps every source until zip_close; ours hold no bytes until
    // libzip opens them, one at a time, and drop them when it closes them.
    auto addSource = [&](const std::string& name, zip_source_t* source, bool store) {
        if (!source) writeFailed(path, zip_strerror(archive.get()));
        const zip_int64_t index =
            zip_file_add(archive.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            writeFailed(path, zip_strerror(archive.get()));
        }
        if (store && zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index),
                                              ZIP_CM_STORE, 0) != 0)
            writeFailed(path, zip_strerror(archive.get()));
    };
    std::string firstFailure;
    for (std::size_t part = 0; part < layout.partCount(); ++part) {
        auto* state = new PartSource;
        state->layout = &layout;
        state->part = part;
        state->firstFailure = &firstFailure;
        zip_error_init(&state->error);
        zip_source_t* source = zip_source_function(archive.get(), partCallback, state);
        if (!source) {
            zip_error_fini(&state->error);
            delete state;
        }
        addSource(layout.partName(part), source, false);
    }

    for (std::size_t i = 0; i < pictures.size(); ++i) {
        auto* state = new PictureSource;
        state->blip = &pictures[i];
        state->firstFailure = &firstFailure;
        zip_error_init(&state->error);
        zip_source_t* source = zip_source_function(archive.get(), pictureCallback, state);
        if (!source) {
            zip_error_fini(&state->error);
            delete state;
        }
        // Compressed picture formats gain nothing from deflate.
        const BlipKind k = pictures[i].kind;
        const bool store = k == BlipKind::Jpeg || k == BlipKind::CmykJpeg || k == BlipKind::Png;
        addSource(mediaFolder(kind) + fileName(i), source, store);
    }

    if (zip_close(archive.get()) != 0) {
        if (!firstFailure.empty()) throw ConversionError(Failure::Damaged, firstFailure);
        writeFailed(path, zip_strerror(archive.get()));
    }
    archive.release();
}

}  // namespace b2x
