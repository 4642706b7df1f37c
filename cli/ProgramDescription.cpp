/*
 * Builds the opening text of the help from two sentences, the first listing the names in
 * DocumentKindTable(). AppendWrapped breaks both into lines by looking at what the text already
 * holds.
 */
#include "ProgramDescription.h"

#include <string_view>

#include "DocumentKinds.h"

namespace glimmer::cli {

namespace {

constexpr std::size_t kColumns = 80;

// Appends words to text, breaking lines at blanks before they pass kColumns.
void AppendWrapped(std::string& text, std::string_view words) {
    // The current line starts after the last line end, or at 0 when there is none yet.
    std::size_t lineStart = text.rfind('\n');
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
    while (!words.empty()) {
        const std::size_t blank = words.find(' ');
        const std::string_view word = words.substr(0, blank);
        words = blank == std::string_view::npos ? std::string_view() : words.substr(blank + 1);
        const bool lineEmpty = text.size() == lineStart;
        // The 1 is the blank before the word. After 74 columns a word of 5 still fits (74 + 1 + 5
        // = 80), one of 6 starts a new line. A word longer than a line is not split.
        if (!lineEmpty && text.size() - lineStart + 1 + word.size() > kColumns) {
            text += '\n';
            lineStart = text.size();
        } else if (!lineEmpty) {
            text += ' ';
        }
        text += word;
    }
}

}  // namespace

std::string ProgramDescription() {
    std::string kinds;
    for (const DocumentKind& kind : DocumentKindTable()) {
        if (!kinds.empty()) kinds += ", ";
        kinds += kind.name;
    }
    std::string text;
    AppendWrapped(text, "Takes the pictures out of documents and e-books and saves them byte for byte: " + kinds +
                            ".");
    text += '\n';
    AppendWrapped(text, "Folders are searched recursively for supported documents (see --list-kinds).");
    return text;
}

}  // namespace glimmer::cli
