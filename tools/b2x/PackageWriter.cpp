#include "PackageWriter.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <list>
#include <memory>
#include <set>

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

std::string relationships(const std::vector<Relationship>& rels) {
    std::string x = kXmlHead;
    x += "<Relationships xmlns=\"" + std::string(kRelsNs) + "\">";
    for (const Relationship& r : rels)
        x += "<Relationship Id=\"" + r.id + "\" Type=\"" + kRelBase + r.type + "\" Target=\"" +
             r.target + "\"/>";
    return x + "</Relationships>";
}

std::string contentTypes(const std::vector<PackagePicture>& pictures,
                         const std::vector<std::pair<std::string, std::string>>& overrides) {
    std::string x = kXmlHead;
    x += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
    std::set<std::string> done;
    for (const PackagePicture& p : pictures) {
        if (done.insert(p.extension).second)
            x += "<Default Extension=\"" + p.extension + "\" ContentType=\"" + p.contentType +
                 "\"/>";
    }
    for (const auto& [part, type] : overrides)
        x += "<Override PartName=\"" + part + "\" ContentType=\"" + kCtBase + type + "\"/>";
    return x + "</Types>";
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

std::vector<PackagePart> wordParts(bool isTemplate, const std::vector<PackagePicture>& pictures) {
    std::vector<PackagePart> parts;
    parts.push_back(
        {"[Content_Types].xml",
         contentTypes(pictures, {{"/word/document.xml",
                                  isTemplate ? "wordprocessingml.template.main+xml"
                                             : "wordprocessingml.document.main+xml"}})});
    parts.push_back(
        {"_rels/.rels", relationships({{"rId1", "officeDocument", "word/document.xml"}})});
    std::string body;
    std::vector<Relationship> rels;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const PackagePicture& p = pictures[i];
        const std::string rid = "rId" + std::to_string(i + 1);
        rels.push_back({rid, "image", "media/" + p.fileName});
        const std::string id = std::to_string(i + 1);
        body +=
            "<w:p><w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" "
            "distR=\"0\"><wp:extent " +
            ext(p.extent) + "/><wp:docPr id=\"" + id + "\" name=\"Picture " + id +
            "\"/><a:graphic><a:graphicData uri=\"" + kNsPic + "\"><pic:pic>" +
            picture("pic", i + 1, p, rid) +
            "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
    }
    if (pictures.empty()) body = "<w:p/>";
    parts.push_back({"word/document.xml", std::string(kXmlHead) + "<w:document xmlns:w=\"" + kNsW +
                                              "\" xmlns:r=\"" + kNsR + "\" xmlns:wp=\"" + kNsWp +
                                              "\" xmlns:a=\"" + kNsA + "\" xmlns:pic=\"" + kNsPic +
                                              "\"><w:body>" + body +
                                              "<w:sectPr/></w:body></w:document>"});
    parts.push_back({"word/_rels/document.xml.rels", relationships(rels)});
    return parts;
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

std::vector<PackagePart> presentationParts(const std::vector<PackagePicture>& pictures) {
    // A presentation needs at least a master with one layout and a theme; an
    // empty one still gets a slide, so that it opens as a usual document.
    const std::size_t slides = std::max<std::size_t>(1, pictures.size());
    std::vector<std::pair<std::string, std::string>> overrides = {
        {"/ppt/presentation.xml", "presentationml.presentation.main+xml"},
        {"/ppt/slideMasters/slideMaster1.xml", "presentationml.slideMaster+xml"},
        {"/ppt/slideLayouts/slideLayout1.xml", "presentationml.slideLayout+xml"},
        {"/ppt/theme/theme1.xml", "theme+xml"}};
    for (std::size_t i = 1; i <= slides; ++i)
        overrides.push_back(
            {"/ppt/slides/slide" + std::to_string(i) + ".xml", "presentationml.slide+xml"});

    std::vector<PackagePart> parts;
    parts.push_back({"[Content_Types].xml", contentTypes(pictures, overrides)});
    parts.push_back(
        {"_rels/.rels", relationships({{"rId1", "officeDocument", "ppt/presentation.xml"}})});

    std::vector<Relationship> presRels = {{"rId1", "slideMaster", "slideMasters/slideMaster1.xml"},
                                          {"rId2", "theme", "theme/theme1.xml"}};
    std::string slideIds;
    for (std::size_t i = 1; i <= slides; ++i) {
        const std::string rid = "rId" + std::to_string(i + 2);
        presRels.push_back({rid, "slide", "slides/slide" + std::to_string(i) + ".xml"});
        slideIds += "<p:sldId id=\"" + std::to_string(255 + i) + "\" r:id=\"" + rid + "\"/>";
    }
    parts.push_back(
        {"ppt/presentation.xml",
         presentationRoot("presentation") +
             "<p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst>"
             "<p:sldIdLst>" +
             slideIds +
             "</p:sldIdLst>"
             "<p:sldSz cx=\"9144000\" cy=\"6858000\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/>"
             "</p:presentation>"});
    parts.push_back({"ppt/_rels/presentation.xml.rels", relationships(presRels)});
    parts.push_back(
        {"ppt/slideMasters/slideMaster1.xml",
         presentationRoot("sldMaster") + "<p:cSld><p:spTree>" + kEmptyTree +
             "</p:spTree></p:cSld><p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" "
             "accent1=\"accent1\" accent2=\"accent2\" accent3=\"accent3\" accent4=\"accent4\" "
             "accent5=\"accent5\" accent6=\"accent6\" hlink=\"hlink\" folHlink=\"folHlink\"/>"
             "<p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/></p:sldLayoutIdLst>"
             "</p:sldMaster>"});
    parts.push_back({"ppt/slideMasters/_rels/slideMaster1.xml.rels",
                     relationships({{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"},
                                    {"rId2", "theme", "../theme/theme1.xml"}})});
    parts.push_back(
        {"ppt/slideLayouts/slideLayout1.xml",
         presentationRoot("sldLayout", " type=\"blank\"") + "<p:cSld name=\"Blank\"><p:spTree>" +
             kEmptyTree +
             "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>"});
    parts.push_back({"ppt/slideLayouts/_rels/slideLayout1.xml.rels",
                     relationships({{"rId1", "slideMaster", "../slideMasters/slideMaster1.xml"}})});
    parts.push_back({"ppt/theme/theme1.xml", theme()});
    for (std::size_t i = 1; i <= slides; ++i) {
        const std::string n = std::to_string(i);
        std::string tree = kEmptyTree;
        std::vector<Relationship> rels = {
            {"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"}};
        if (i <= pictures.size()) {
            const PackagePicture& p = pictures[i - 1];
            tree += "<p:pic>" + picture("p", 2, p, "rId2") + "</p:pic>";
            rels.push_back({"rId2", "image", "../media/" + p.fileName});
        }
        parts.push_back(
            {"ppt/slides/slide" + n + ".xml",
             presentationRoot("sld") + "<p:cSld><p:spTree>" + tree +
                 "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>"});
        parts.push_back({"ppt/slides/_rels/slide" + n + ".xml.rels", relationships(rels)});
    }
    return parts;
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
    if (kind == PackageKind::Presentation) return presentationParts(pictures);
    return wordParts(kind == PackageKind::WordTemplate, pictures);
}

void writePackage(const std::filesystem::path& path, PackageKind kind,
                  const std::vector<BlipRef>& pictures) {
    std::vector<PackagePicture> entries;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const BlipRef& b = pictures[i];
        const std::string extension = extensionOf(b.kind);
        entries.push_back({"image" + std::to_string(i + 1) + "." + extension, extension,
                           contentTypeOf(b.kind), pictureExtent(b)});
    }
    // The part texts must outlive the archive: libzip reads its sources at zip_close.
    const std::vector<PackagePart> parts = packageXmlParts(kind, entries);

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
    for (const PackagePart& part : parts)
        addSource(part.name,
                  zip_source_buffer(archive.get(), part.text.data(), part.text.size(), 0), false);

    std::string firstFailure;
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
        addSource(mediaFolder(kind) + entries[i].fileName, source, store);
    }

    if (zip_close(archive.get()) != 0) {
        if (!firstFailure.empty()) throw ConversionError(Failure::Damaged, firstFailure);
        writeFailed(path, zip_strerror(archive.get()));
    }
    archive.release();
}

}  // namespace b2x
