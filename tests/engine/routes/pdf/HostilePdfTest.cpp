// Hostile PDFs, made here: content and pictures that inflate to gigabytes
// from a few kilobytes, a big form on many pages, an unknown security
// handler. Each is read by the real program in a child process under an
// address-space limit, and its status, notes, time and peak memory are
// checked; a stop during the slow ones ends the run within a second.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "PdfContentScanner.h"
#include "TestSupport.h"

using namespace glimmer;

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint64_t kMiB = 1u << 20;

// A deflated stream of chunk repeated `times` and then tail, made in the
// time of deflating chunk once: after a full flush zlib starts afresh, so
// the same bytes decode to the same chunk again. The zlib stream is
// deflated once more: the document holds a few kilobytes.
std::string Bomb(const std::string& chunk, std::uint64_t times, const std::string& tail = "") {
    auto deflateWith = [](const std::string& data, int windowBits, int flush) {
        z_stream z{};
        deflateInit2(&z, 9, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
        std::string out(deflateBound(&z, data.size()) + 64, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = static_cast<uInt>(data.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, flush);
        out.resize(z.total_out);
        deflateEnd(&z);
        return out;
    };
    const std::string once = deflateWith(chunk, 15, Z_FULL_FLUSH);
    const std::string end = deflateWith(tail, -15, Z_FINISH);
    // The checksum of the whole, by doubling.
    const auto chunkSum = adler32(1, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size()));
    uLong sum = 1, power = chunkSum;
    z_off64_t powerLength = static_cast<z_off64_t>(chunk.size());
    for (std::uint64_t k = times; k; k >>= 1) {
        if (k & 1) sum = adler32_combine64(sum, power, powerLength);
        power = adler32_combine64(power, power, powerLength);
        powerLength *= 2;
    }
    sum = adler32_combine64(sum, adler32(1, reinterpret_cast<const Bytef*>(tail.data()), static_cast<uInt>(tail.size())),
                            static_cast<z_off64_t>(tail.size()));
    std::string inner = once.substr(0, 2);
    const std::string body = once.substr(2);
    inner.reserve(2 + body.size() * times + end.size() + 4);
    for (std::uint64_t i = 0; i < times; ++i) inner += body;
    inner += end;
    for (int shift = 24; shift >= 0; shift -= 8) inner.push_back(static_cast<char>((sum >> shift) & 0xff));
    std::string outer(compressBound(inner.size()), '\0');
    uLongf size = outer.size();
    compress2(reinterpret_cast<Bytef*>(outer.data()), &size, reinterpret_cast<const Bytef*>(inner.data()), inner.size(), 9);
    outer.resize(size);
    return outer;
}

// op repeated to about size bytes, in chunks of a MiB: the chunk and how many.
std::pair<std::string, std::uint64_t> Repeated(const std::string& op, std::uint64_t size) {
    std::string chunk;
    while (chunk.size() + op.size() <= kMiB) chunk += op;
    return {chunk, size / chunk.size()};
}

std::string Deflate(const std::string& data) {
    std::string out(compressBound(data.size()), '\0');
    uLongf size = out.size();
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size(), 9);
    out.resize(size);
    return out;
}

std::string Stream(const std::string& entries, const std::string& data, bool bombed = false) {
    return "<< " + entries + (bombed ? " /Filter [/FlateDecode /FlateDecode]" : "") +
           " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string Image(const std::string& data = "\x80", bool bombed = false) {
    return Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", data,
                  bombed);
}

// Objects: 1 the catalogue, 2 the page tree, 3 the pages' content, 4 the
// picture /Im1, 5 the form /Fm1 (when given), then the pages; trailerExtra
// goes into the trailer.
std::string Document(const std::string& content, const std::string& image, const std::string& form = "",
                     int pages = 1, const std::string& trailerExtra = "", std::size_t padding = 0) {
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", "", content, image};
    if (!form.empty()) objects.push_back(form);
    std::string kids;
    const std::size_t first = objects.size() + 1;
    for (int i = 0; i < pages; ++i) kids += std::to_string(first + static_cast<std::size_t>(i)) + " 0 R ";
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    for (int i = 0; i < pages; ++i)
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents 3 0 R /Resources << /XObject "
                          "<< /Im1 4 0 R" + std::string(form.empty() ? "" : " /Fm1 5 0 R") + " >> >> >>");
    std::string out = "%PDF-1.7\n";
    if (padding) out += "%" + std::string(padding, 'x') + "\n";  // a comment no reader looks at
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R" + trailerExtra +
           " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// A JBIG2 stream of one page information segment for a page of width x
// height pixels: decoders allocate and clear the page when they read it.
std::string Jbig2PageOf(std::uint32_t width, std::uint32_t height) {
    auto be32 = [](std::uint32_t value) {
        std::string bytes;
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>((value >> shift) & 0xff));
        return bytes;
    };
    const std::string info = be32(width) + be32(height) + be32(0) + be32(0) + std::string(3, '\0');
    return be32(0) + "\x30" + std::string(1, '\0') + "\x01" + be32(static_cast<std::uint32_t>(info.size())) + info;
}

std::string ContentBomb(const std::string& head, const std::string& op, std::uint64_t size) {
    const auto [chunk, times] = Repeated(op, size);
    return Document(Stream("", Bomb(head + chunk, times), true), Image());
}

// What a run of the program on one document gave.
struct Outcome {
    nlohmann::json document;  // its record in the JSON report
    double seconds = 0;
    std::uint64_t peakBytes = 0;  // the child's peak resident memory
    int exitStatus = -1;
};

// Runs glimmerdoc-cli --json on path under an address-space limit (0:
// none); with
// stopAfter, sends SIGINT that long after the start and measures from there.
Outcome RunCli(const std::string& path, const std::string& outFolder, std::uint64_t addressLimit,
               std::optional<std::chrono::milliseconds> stopAfter = std::nullopt) {
    const std::string report = outFolder + ".json";
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlimit limit{addressLimit, addressLimit};
        if (addressLimit) ::setrlimit(RLIMIT_AS, &limit);
        const int out = ::open(report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(out, 1);
        ::dup2(null, 2);
        ::execl(GLIMMERDOC_CLI, GLIMMERDOC_CLI, "--json", "-q", "-j", "1", "-o", outFolder.c_str(), path.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    Outcome outcome;
    Clock::time_point start = Clock::now();
    if (stopAfter) {
        std::this_thread::sleep_for(*stopAfter);
        ::kill(pid, SIGINT);
        start = Clock::now();
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    outcome.peakBytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
    outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    try {
        outcome.document = nlohmann::json::parse(test::ReadFile(report))["documents"].at(0);
    } catch (const std::exception& e) {
        ADD_FAILURE() << path << ": no JSON report (" << e.what() << "), exit " << outcome.exitStatus;
    }
    return outcome;
}

std::string Notes(const nlohmann::json& document) { return document.value("notes", nlohmann::json::array()).dump(); }

// Every case is read within 10 s (the fault took minutes) and 128 MiB of
// resident memory (the fault: gigabytes), under a 1 GiB address-space limit.
// AddressSanitizer reserves terabytes of address space, and its program
// runs slower in more memory.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kSeconds = 30;
constexpr std::uint64_t kPeakBytes = 512 * kMiB;
constexpr std::uint64_t kAddressLimit = 0;
#else
constexpr double kSeconds = 10;
constexpr std::uint64_t kPeakBytes = 128 * kMiB;
constexpr std::uint64_t kAddressLimit = 1024 * kMiB;
#endif

TEST(HostilePdf, EachEndsWithItsStatusWithinTimeAndMemory) {
    const auto [ops, opTimes] = Repeated("1 0 0 1 0 0 cm\n", 64 * kMiB);
    const std::string form = Stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /Im1 4 0 R >> >>",
                                    Bomb(ops, opTimes, "/Im1 Do\n"), true);
    const auto [zeros, zeroTimes] = Repeated(std::string(4096, '\0'), 16ull << 30);
    struct Case {
        const char* name;
        std::string pdf;
        const char* status;
        std::size_t pictures;
        const char* note;  // a part of the only note; "" for none
        std::size_t pages = 1;  // of the picture
    } cases[] = {
        // The picture painted before the budget is spent is kept.
        {"content-1g", ContentBomb("/Im1 Do\n", "0 0 m 1 1 l S\n", 1ull << 30), "partial", 1,
         "page 1: the document's content passes 256 MiB once decoded; the rest of its pages were not read"},
        {"do-2g", ContentBomb("", "/Im1 Do\n", 2ull << 30), "partial", 1, "passes 256 MiB once decoded"},
        // Read on every page, the form would pass the budget too.
        {"form-64m-20-pages", Document(Stream("", "/Fm1 Do"), Image(), form, 20), "ok", 1, "", 20},
        {"image-16g", Document(Stream("", "/Im1 Do"), Image(Bomb(zeros, zeroTimes), true)), "ok", 1, ""},
        // The page would take 419 MiB; the decoder may take 64 MiB beside
        // the 8 bytes the picture declares.
        {"jbig2-page-419m",
         Document(Stream("", "/Im1 Do"),
                  Stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray "
                         "/BitsPerComponent 1 /Filter /JBIG2Decode",
                         Jbig2PageOf(60000, 60000))),
         "damaged", 0, "page 1, picture 1: its JBIG2 data needs more than 64 MiB to decode; left out"},
        // A picture we cannot write: the document is read only in part,
        // though nothing is written.
        {"lab-only",
         Document(Stream("", "/Im1 Do"),
                  Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace [/Lab << /WhitePoint [0.95 1 "
                         "1.09] >>] /BitsPerComponent 8",
                         "\x80\x80\x80")),
         "partial", 0, "page 1, picture 1: the colour space /Lab of 8 bits with a range no TIFF keeps; left out"},
        // A content longer than qpdf reads at once names a picture not yet
        // read from the file; the rest of the content is read all the same.
        {"lookup-while-reading", Document(Stream("", "/Im1 Do\n" + Repeated("0 0 m\n", 40000).first.substr(0, 40000) +
                                                     "/Fm1 Do\n"),
                                          Image(), Image("\x40")),
         "ok", 2, ""},
        // An inline image past the most kept of one is left out with a
        // note; the rest of the content is read.
        {"inline-17m", Document(Stream("/Filter /FlateDecode", Deflate("BI /W 4352 /H 4096 /CS /G /BPC 8 ID " +
                                                                        std::string(4352u * 4096u, '\0') + "\nEI /Im1 Do")),
                                Image()),
         "partial", 1, "page 1, inline picture 1: its data passes 16 MiB, more than Glimmerdoc keeps of an inline picture"},
        {"unknown-handler",
         Document(Stream("", "/Im1 Do"), Image(), "", 1,
                  " /Encrypt << /Filter /NoSuchHandler /V 1 /R 2 >> /ID [<0011223344556677> <0011223344556677>]"),
         "unsupported", 0, "the PDF is encrypted with the security handler /NoSuchHandler, which Glimmerdoc cannot read"},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(c.pdf.size(), 64 * 1024u) << "a small file";
        const std::string path = dir / (std::string(c.name) + ".pdf");
        test::WriteFile(path, c.pdf);
        const Outcome run = RunCli(path, dir / c.name, kAddressLimit);
        EXPECT_LT(run.seconds, kSeconds);
        EXPECT_LT(run.peakBytes, kPeakBytes);
        EXPECT_EQ(run.document.value("status", ""), c.status) << Notes(run.document);
        EXPECT_EQ(run.document.value("image_count", -1), static_cast<int>(c.pictures));
        EXPECT_FALSE(run.document.value("password_protected", true));
        const nlohmann::json notes = run.document.value("notes", nlohmann::json::array());
        if (*c.note) {
            ASSERT_EQ(notes.size(), 1u) << notes.dump();
            EXPECT_NE(notes[0].get<std::string>().find(c.note), std::string::npos) << notes.dump();
        } else {
            EXPECT_TRUE(notes.empty()) << notes.dump();
        }
        if (c.pictures == 1) {
            const nlohmann::json& picture = run.document["pictures"].at(0);
            EXPECT_EQ(picture["pages"].size(), c.pages);
            EXPECT_EQ(picture["media_type"], "image/png");
        }
    }
}

// SIGINT while a page's content is tokenised (a document large enough that
// the budget allows gigabytes of it) and while a tall picture is decoded:
// the run ends within a second, stopped, and leaves no picture file.
TEST(HostilePdf, StopEndsTheSlowCasesWithinASecond) {
    const auto [dos, doTimes] = Repeated("/Im1 Do\n", 8ull << 30);
    // 24 MiB of a comment: the budget is 64 times that.
    const std::string content = Document(Stream("", Bomb(dos, doTimes), true), Image(), "", 1, "", 24 * kMiB);
    const auto [rows, rowTimes] = Repeated(std::string(65536, '\x40'), 4ull << 30);
    const std::string tall =
        Stream("/Type /XObject /Subtype /Image /Width 65536 /Height 65536 /ColorSpace /DeviceGray /BitsPerComponent 8",
               Bomb(rows, rowTimes), true);
    struct Case {
        const char* name;
        std::string pdf;
    } cases[] = {
        {"content", content},
        {"picture", Document(Stream("", "/Im1 Do"), tall)},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / (std::string(c.name) + ".pdf");
        test::WriteFile(path, c.pdf);
        const Outcome run = RunCli(path, dir / c.name, kAddressLimit, std::chrono::milliseconds(500));
        EXPECT_LT(run.seconds, 1.0);
        EXPECT_EQ(run.exitStatus, 130);
        EXPECT_EQ(run.document.value("status", ""), "stopped") << Notes(run.document);
        const std::filesystem::path out = dir / c.name;
        EXPECT_TRUE(!std::filesystem::exists(out) || test::ListFolder(out).empty()) << "no half-written picture";
    }
}

// The scanner finds the names painted, whatever the content holds between
// them and wherever the chunks of the decoded stream part it.
TEST(PdfContentScanner, NamesPaintedAcrossChunks) {
    struct Case {
        const char* content;
        std::vector<std::string> uses;  // "X", "P", "G" or "F" + the name, in order
    } cases[] = {
        {"/Im1 Do /Im2 Do /Im1 Do", {"X/Im1", "X/Im2"}},
        {"/P1 scn /P2 SCN /Im1 %comment\n Do", {"P/P1", "P/P2", "X/Im1"}},
        // A graphics state, and a font with its size; a name and a number
        // before another operator select no font.
        {"/GS1 gs BT /F1 12 Tf /F2 -1.5 Tf /F3 12 Tz /F4 Tf ET /F1 9 Tf", {"G/GS1", "F/F1", "F/F2"}},
        // Only a name right before the operator is painted.
        {"/Im1 /Im2 Do /Im3 5 Do [/Im4] Do", {"X/Im2"}},
        // Strings, hex strings and dictionaries hold no operators.
        {"(a (/Im1 Do) \\) /Im2 Do) <2F496D33 446F> <</X (/Im4 Do)>> /Im5 Do", {"X/Im5"}},
        // Nor does inline image data, up to EI.
        {"BI /W 1 /H 1 ID \x01/Im1 Do\xff EI /Im2 Do", {"X/Im2"}},
        {"/Im#31 Do", {"X/Im1"}},
        // A name longer than any real one is never looked up.
        {nullptr, {"X/Im2"}},
    };
    const std::string overlong = "/" + std::string(PdfContentScanner::kMaxToken, 'a') + " Do /Im2 Do";
    for (const Case& c : cases) {
        const std::string content = c.content ? c.content : overlong;
        for (const std::size_t chunk : {content.size(), std::size_t{1}, std::size_t{3}}) {
            SCOPED_TRACE(content.substr(0, 40) + " in chunks of " + std::to_string(chunk));
            PdfContentScanner scanner([](PdfContentScanner::Kind, const std::string& name) { return name != "/Unknown"; });
            for (std::size_t at = 0; at < content.size(); at += chunk)
                scanner.Feed(reinterpret_cast<const unsigned char*>(content.data()) + at, std::min(chunk, content.size() - at));
            scanner.EndOfStream();
            std::vector<std::string> found;
            for (const PdfContentScanner::Use& use : scanner.Uses()) found.push_back("XPGF"[static_cast<int>(use.kind)] + use.name);
            EXPECT_EQ(found, c.uses);
        }
    }
}

// Names the resources lack are not kept; past the most names kept, the
// scanner says so instead of growing.
TEST(PdfContentScanner, KeepsOnlyWantedNamesAndAtMostSoMany) {
    PdfContentScanner scanner([](PdfContentScanner::Kind, const std::string& name) { return name.rfind("/Im", 0) == 0; });
    std::string content;
    for (std::size_t i = 0; i < PdfContentScanner::kMaxNames + 10; ++i)
        content += "/No" + std::to_string(i) + " Do /Im" + std::to_string(i) + " Do\n";
    scanner.Feed(reinterpret_cast<const unsigned char*>(content.data()), content.size());
    scanner.EndOfStream();
    EXPECT_EQ(scanner.Uses().size(), PdfContentScanner::kMaxNames);
    EXPECT_EQ(scanner.Uses().front().name, "/Im0");
    EXPECT_TRUE(scanner.TooManyNames());
}

// Inline images as their owner keeps them: the dictionary's text, the data
// from after ID's white space to before the white space of EI, wherever the
// chunks part them; with a length the owner tells, bytes that read " EI "
// stay data; past the bound only "cut" is said.
TEST(PdfContentScanner, InlineImagesWithTheirDictionaryAndData) {
    struct Found {
        std::string dictionary, data;
        bool cut;
    };
    struct Case {
        std::string content;
        std::vector<Found> images;
        std::vector<std::string> uses;
    };
    const std::string binary = std::string("\x01\n EI \x02", 7);  // 7 bytes that read " EI "
    const Case cases[] = {
        {"q BI /W 2 /H 1 /CS /G /BPC 8 /F /AHx ID 00ff> EI Q /Im1 Do",
         {{" /W 2 /H 1 /CS /G /BPC 8 /F /AHx ", "00ff>", false}},
         {"X/Im1"}},
        // The length told (7 bytes for "/L 7") keeps " EI " inside the data.
        {"BI /L 7 ID " + binary + "\nEI /Im2 Do", {{" /L 7 ", binary, false}}, {"X/Im2"}},
        // Two images, one with strings and a hex palette in its dictionary;
        // data ending in white space before EI loses only one.
        {"BI /CS [/I /RGB 1 <ff0000 00ff00>] /T (a\\)b) ID ab\n\nEI BI /W 1 ID x EI",
         {{" /CS [/I /RGB 1 <ff0000 00ff00>] /T (a\\)b) ", "ab\n", false}, {" /W 1 ", "x", false}},
         {}},
        // Longer than the owner keeps: cut, and the content after it still read.
        {"BI /W 9 ID 0123456789abcdef EI /Im3 Do", {{" /W 9 ", "", true}}, {"X/Im3"}},
        // ID without BI: passed over, nothing kept.
        {"ID junk/Im4 Do EI /Im5 Do", {}, {"X/Im5"}},
    };
    for (const Case& c : cases) {
        for (const std::size_t chunk : {c.content.size(), std::size_t{1}, std::size_t{4}}) {
            SCOPED_TRACE(c.content.substr(0, 40) + " in chunks of " + std::to_string(chunk));
            PdfContentScanner scanner([](PdfContentScanner::Kind, const std::string&) { return true; });
            std::vector<Found> found;
            PdfContentScanner::InlineImages inlines;
            inlines.maxBytes = 12;
            inlines.length = [](std::string_view dictionary) -> std::optional<std::uint64_t> {
                if (dictionary.find("/L 7") != std::string_view::npos) return 7;
                return std::nullopt;
            };
            inlines.image = [&found](std::string_view dictionary, std::string_view data, bool cut) {
                found.push_back({std::string(dictionary), std::string(data), cut});
            };
            scanner.KeepInlineImages(std::move(inlines));
            for (std::size_t at = 0; at < c.content.size(); at += chunk)
                scanner.Feed(reinterpret_cast<const unsigned char*>(c.content.data()) + at,
                             std::min(chunk, c.content.size() - at));
            scanner.EndOfStream();
            EXPECT_EQ(found.size(), c.images.size());
            for (std::size_t i = 0; i < std::min(found.size(), c.images.size()); ++i) {
                EXPECT_EQ(found[i].dictionary, c.images[i].dictionary) << i;
                EXPECT_EQ(found[i].data, c.images[i].data) << i;
                EXPECT_EQ(found[i].cut, c.images[i].cut) << i;
            }
            std::vector<std::string> uses;
            for (const PdfContentScanner::Use& use : scanner.Uses()) uses.push_back("XPGF"[static_cast<int>(use.kind)] + use.name);
            EXPECT_EQ(uses, c.uses);
        }
    }
}

}  // namespace
