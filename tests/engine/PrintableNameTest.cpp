// Names shown to a person: printable names stay as they are, the others are
// quoted the way ls quotes them on a terminal, and a shell reading the
// quoted text gets the original bytes back.
#include <gtest/gtest.h>

#include "PrintableName.h"
#include "TestSupport.h"

namespace {

using glimmer::PrintableName;

struct QuotedCase {
    const char* name;
    std::string raw;
    std::string shown;  // as `ls --quoting-style=shell-escape` prints it in a UTF-8 locale
};

class PrintableNameTest : public testing::TestWithParam<QuotedCase> {};

TEST_P(PrintableNameTest, QuotesAsLsDoesAndAShellReadsTheBytesBack) {
    const QuotedCase& c = GetParam();
    EXPECT_EQ(PrintableName(c.raw), c.shown);
    EXPECT_EQ(glimmer::IsPrintableName(c.raw), c.raw == c.shown);
    // No argument of a program can hold a NUL, so that row is not given to
    // the shell; a name left as it stands is no shell text.
    if (c.raw == c.shown || c.raw.find('\0') != std::string::npos) return;
    glimmer::test::ProgramRun run =
        glimmer::test::RunProgram("/bin/bash", {"-c", "printf %s " + PrintableName(c.raw)});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, c.raw);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Names, PrintableNameTest,
    testing::Values(
        QuotedCase{"Plain", "report.docx", "report.docx"},
        QuotedCase{"SpacesAndQuotesStayUnquoted", "my 'best' \"$HOME\".docx", "my 'best' \"$HOME\".docx"},
        QuotedCase{"AccentsAndRightToLeft", "caf\xc3\xa9 \xe2\x80\xae.epub", "caf\xc3\xa9 \xe2\x80\xae.epub"},
        QuotedCase{"Escape", "a\033b", "'a'$'\\033''b'"},
        QuotedCase{"LeadingEscape", "\033[2Jb", "''$'\\033''[2Jb'"},
        QuotedCase{"TrailingEscapes", "a\033\033", "'a'$'\\033\\033'"},
        QuotedCase{"CarriageReturn", "a\rb", "'a'$'\\r''b'"},
        QuotedCase{"LineFeed", "a\nb", "'a'$'\\n''b'"},
        QuotedCase{"Backspace", "a\bb", "'a'$'\\b''b'"},
        QuotedCase{"TabAndBell", "a\tb\a", "'a'$'\\t''b'$'\\a'"},
        QuotedCase{"Delete", "a\x7f" "b", "'a'$'\\177''b'"},
        QuotedCase{"C1NextLine", "a\xc2\x85" "b", "'a'$'\\302\\205''b'"},
        QuotedCase{"InvalidByte", "a\xff" "b", "'a'$'\\377''b'"},
        QuotedCase{"Surrogate", "a\xed\xa0\x80", "'a'$'\\355\\240\\200'"},
        QuotedCase{"Overlong", "a\xc0\xaf" "b", "'a'$'\\300\\257''b'"},
        QuotedCase{"CutOffSequence", "a\xe2\x82", "'a'$'\\342\\202'"},
        QuotedCase{"QuoteBeforeEscape", "a'\033b", "'a'\\'''$'\\033''b'"},
        QuotedCase{"QuoteAfterEscape", "\033'a", "''$'\\033'\\''a'"},
        QuotedCase{"SpaceAndBackslash", "a b\\\033", "'a b\\'$'\\033'"},
        QuotedCase{"Nul", "a\0b"s, "'a'$'\\000''b'"}),
    [](const testing::TestParamInfo<QuotedCase>& info) { return info.param.name; });

}  // namespace
