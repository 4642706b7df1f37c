// The texts derived from the table of document kinds, and the lookups over it
// (the route a document takes by its kind and its first bytes).
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "DocumentKinds.h"
#include "RouteTable.h"

namespace glimmer {
namespace {

std::set<std::string> TableSuffixes() {
    std::set<std::string> suffixes;
    for (const DocumentKind& kind : DocumentKindTable())
        for (std::string_view suffix : kind.suffixes) suffixes.emplace(suffix);
    return suffixes;
}

// "supported file formats: doc, ppt, ... swf & cbz." -> {doc, ppt, ..., cbz}
std::set<std::string> CaptionSuffixes(std::string_view caption) {
    std::set<std::string> suffixes;
    const std::size_t colon = caption.find(": ");
    if (colon == std::string_view::npos) return suffixes;
    std::string_view list = caption.substr(colon + 2);
    if (list.ends_with('.')) list.remove_suffix(1);
    std::string word;
    for (char c : list) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            word += c;
        } else if (!word.empty()) {
            suffixes.insert(word);
            word.clear();
        }
    }
    if (!word.empty()) suffixes.insert(word);
    return suffixes;
}

std::string Listed(const std::set<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += item + ' ';
    return text;
}

// The caption is one of the window's texts and stays word for word; the table
// is what the program reads. A kind added to one and not the other shows here.
TEST(DocumentKindsTest, CaptionNamesExactlyTheSuffixesOfTheTable) {
    ASSERT_TRUE(kSupportedFormatsCaption.starts_with("supported file formats: "));
    const std::set<std::string> named = CaptionSuffixes(kSupportedFormatsCaption);
    const std::set<std::string> table = TableSuffixes();
    std::set<std::string> onlyInCaption, onlyInTable;
    for (const std::string& s : named)
        if (!table.contains(s)) onlyInCaption.insert(s);
    for (const std::string& s : table)
        if (!named.contains(s)) onlyInTable.insert(s);
    EXPECT_TRUE(onlyInCaption.empty())
        << "the caption names what the table lacks: " << Listed(onlyInCaption);
    EXPECT_TRUE(onlyInTable.empty()) << "the caption leaves out: " << Listed(onlyInTable);
}

// Both texts begin with what the batch list and the open dialogs have always
// shown, in their order; kinds added later follow, so an old list still reads
// as it did. The table's row order and suffix order make them.
TEST(DocumentKindsTest, ExtensionListAndDialogPatternKeepTheirTexts) {
    EXPECT_TRUE(SupportedExtensionList().starts_with(
        ".doc .dot .ppt .pot .pps .docm .docx .dotm .dotx .potm .potx .pptm .pptx .ppsm .ppsx "
        ".sldm .xlsm .xlsx .xltm .xltx .odt .odp .ods .ott .odg .ots .otp .otg .pages .numbers "
        ".template .sxw .stw .sxc .stc .sxi .sti .epub .cbz .fb2 .xps .oxps .dwfx .chm .swf"))
        << SupportedExtensionList();
    EXPECT_TRUE(SupportedDocumentsPattern().starts_with(
        "*.doc;*.dot;*.ppt;*.pot;*.pps;*.docm;*.docx;*.dotm;*.dotx;*.potm;*.potx;*.pptm;*.pptx;"
        "*.ppsm;*.ppsx;*.sldm;*.xlsm;*.xlsx;*.xltm;*.xltx;*.odt;*.odp;*.ods;*.ott;*.odg;*.ots;"
        "*.otp;*.otg;*.pages;*.numbers;*.template;*.sxw;*.stw;*.sxc;*.stc;*.sxi;*.sti;*.epub;"
        "*.cbz;*.fb2;*.xps;*.oxps;*.dwfx;*.chm;*.swf"))
        << SupportedDocumentsPattern();
}

struct ExtensionCase {
    const char* path;
    bool passes;
};

// The batch list's test looks at the last four characters only, so it is
// looser than the suffix: "weekly.wages" passes on "ages" of ".pages".
TEST(DocumentKindsTest, BatchExtensionTest) {
    const ExtensionCase cases[] = {
        {"/in/REPORT.DOCX", true}, {"x.pages", true}, {"weekly.wages", true},
        {"book.epub", true},       {"x.txt", false},  {"picture.png", false},
    };
    for (const ExtensionCase& c : cases) EXPECT_EQ(PassesExtensionTest(c.path), c.passes) << c.path;
}

struct KindCase {
    const char* path;
    const char* kind;  // null: no kind
};

TEST(DocumentKindsTest, KindForPathTakesTheLastSuffixOfTheFileName) {
    const KindCase cases[] = {
        {"REPORT.DOC", "Legacy Word"},
        {"/in/letter.dot", "Legacy Word template"},
        {"x.cbz", "Comic-book archive"},
        {"deck.PPSX", "Office Open XML"},
        {"plans.dwfx", "XPS, OXPS, DWFx"},
        {"book.CBR", "Comic-book archive (RAR, 7z, tar)"},
        {"flow.vstm", "Visio drawing"},
        {"shapes.VSSX", "Visio drawing"},
        {"ledger.xlsb", "Excel binary workbook"},
        {"/talks/Deck.KEY", "Keynote"},
        {"x.numbers", "iWork"},
        {"a.doc.bak", nullptr},
        {"images", nullptr},
        {"/dir.docx/file", nullptr},
        {"trailing.", nullptr},
    };
    for (const KindCase& c : cases) {
        const DocumentKind* kind = KindForPath(c.path);
        if (c.kind == nullptr) {
            EXPECT_EQ(kind, nullptr) << c.path << " got " << kind->name;
        } else {
            ASSERT_NE(kind, nullptr) << c.path;
            EXPECT_EQ(kind->name, c.kind) << c.path;
        }
    }
}

TEST(DocumentKindsTest, PictureMediaTypeBySuffix) {
    const std::pair<const char*, const char*> cases[] = {
        {"image1.jpeg", "image/jpeg"},
        {"PHOTO.JPG", "image/jpeg"},
        {"scan.tiff", "image/tiff"},
        {"chart.emf", "image/emf"},
        {"logo.svg", "image/svg+xml"},
        {"media/a.b.png", "image/png"},
        {"notes.txt", ""},
        {"no-suffix", ""},
    };
    for (const auto& [name, type] : cases) EXPECT_EQ(PictureMediaType(name), type) << name;
}

// The first bytes overrule the suffix only where a document is known to come
// under another's name; everywhere else the suffix's route stands.
TEST(RouteTableTest, TheFirstBytesOverruleTheSuffixOnlyWhereTheyShould) {
    constexpr std::string_view kZipNote = "the document is a ZIP archive; read as one";
    constexpr std::string_view kArchiveNote = "the document is a RAR, 7z or tar archive; read as one";
    struct Case {
        const char* path;
        FileSignature signature;
        RouteId route;
        std::string_view note;
    };
    const Case cases[] = {
        // A compound file under a container's suffix, or one the table lacks.
        {"locked.docx", FileSignature::CompoundFile, RouteId::Conversion, ""},
        {"locked.cbz", FileSignature::CompoundFile, RouteId::Conversion, ""},
        {"old.xyz", FileSignature::CompoundFile, RouteId::Conversion, ""},
        {"no-suffix", FileSignature::CompoundFile, RouteId::Conversion, ""},
        // Only the ZIP comic book may be another archive.
        {"book.cbz", FileSignature::Rar, RouteId::Archive, kArchiveNote},
        {"book.CBZ", FileSignature::SevenZip, RouteId::Archive, kArchiveNote},
        {"book.cbz", FileSignature::Tar, RouteId::Archive, kArchiveNote},
        {"report.docx", FileSignature::Rar, RouteId::Container, ""},
        {"old.xyz", FileSignature::Rar, RouteId::Container, ""},
        // A ZIP archive under an archive's or a legacy document's suffix.
        {"book.cbr", FileSignature::Zip, RouteId::Container, kZipNote},
        {"book.cbt", FileSignature::Zip, RouteId::Container, kZipNote},
        {"new.doc", FileSignature::Zip, RouteId::Container, kZipNote},
        {"book.fb2", FileSignature::Zip, RouteId::Container, kZipNote},
        {"sheet.xls", FileSignature::Zip, RouteId::Container, kZipNote},
        // The suffix stands.
        {"book.cbr", FileSignature::CompoundFile, RouteId::Archive, ""},
        {"old.doc", FileSignature::CompoundFile, RouteId::Conversion, ""},
        {"old.doc", FileSignature::Unknown, RouteId::Conversion, ""},
        {"report.docx", FileSignature::Zip, RouteId::Container, ""},
        {"report.docx", FileSignature::Unknown, RouteId::Container, ""},
        {"paper.pdf", FileSignature::Zip, RouteId::Pdf, ""},
        {"movie.swf", FileSignature::CompoundFile, RouteId::Flash, ""},
        {"help.chm", FileSignature::Zip, RouteId::Help, ""},
        {"letter.rtf", FileSignature::Zip, RouteId::Rtf, ""},
    };
    for (const Case& c : cases) {
        const RouteChoice choice = RouteFor(KindForPath(c.path), c.signature);
        EXPECT_EQ(choice.id, c.route) << c.path << " took the " << RouteName(choice.id) << " route";
        EXPECT_EQ(choice.note, c.note) << c.path;
    }
}

// A kind whose route the route table lacks would quietly take the container
// route (and --list-kinds would name that): each kind's route has its own
// entry and name.
TEST(RouteTable, EveryKindsRouteHasItsEntry) {
    for (const DocumentKind& kind : DocumentKindTable())
        EXPECT_EQ(RouteFor(&kind, FileSignature::Unknown).id, kind.route)
            << kind.name << " took the " << RouteName(RouteFor(&kind, FileSignature::Unknown).id) << " route";
}

}  // namespace
}  // namespace glimmer
