#pragma once
// Turns the elements of a FictionBook <body> into XHTML chapters, as the
// reader streams them in.
//
// Each body starts a chapter, and so does each of its top-level sections
// after the first, so that a long book does not become one huge page. The
// mapping keeps the XHTML valid whatever the nesting of the source: block
// elements met inside a paragraph lose their tags, text is dropped where
// XHTML allows none (between table rows), and unknown elements pass their
// content through.

#include "Book.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fb2toepub {

struct Attribute {
    std::string_view localName;
    std::string_view namespaceUri;  // empty when the attribute has none
    std::string_view value;
};

class ChapterBuilder {
public:
    explicit ChapterBuilder(Book& book) : book_(book) {}

    void beginBody(std::string_view name);
    void endBody();
    // Elements below <body>.
    void startElement(std::string_view name, const std::vector<Attribute>& attributes);
    void endElement();
    void text(std::string_view utf8);

private:
    enum class Context {
        Block,    // flow content: blocks and text
        Phrase,   // inside a paragraph: text and inline elements only
        Heading,  // inside a title: like Phrase, its paragraphs become lines
        Rows,     // inside <table>: only rows
        Cells,    // inside <tr>: only cells
        Skip,     // ignored subtree
    };
    struct Open {
        Context context;        // what the element's children are in
        std::string closeTag;   // markup that ends it
        bool title = false;     // a <title> whose text names the chapter
        bool link = false;
        bool section = false;
    };

    Chapter& chapter() { return book_.chapters.back(); }
    void markup(std::string_view text);
    void newChapter();
    std::string idAttribute(const std::vector<Attribute>& attributes);
    void open(Context context, std::string_view tag, std::string_view cssClass,
              const std::vector<Attribute>& attributes, std::string_view extra = {});
    void openTransparent(Context context, const std::vector<Attribute>& attributes);
    void inlineElement(std::string_view name, const std::vector<Attribute>& attributes);
    Context current() const { return stack_.empty() ? Context::Block : stack_.back().context; }
    int headingLevel() const;

    Book& book_;
    std::vector<Open> stack_;
    bool chapterHasSection_ = false;
    int sections_ = 0;          // open <section> elements
    int links_ = 0;             // open <a> elements
    int titles_ = 0;            // open chapter-naming titles
    std::set<std::string> xhtmlIds_;
    bool headingHasLine_ = false;
    std::string titleText_;
    unsigned nextGeneratedId_ = 1;
};

}  // namespace fb2toepub
