/*
 * Turns the start, end and text events of a FictionBook body into XHTML segments of the current
 * chapter. Each startElement() pushes exactly one entry on stack_, holding the context its
 * children are read in and the closing tag, and endElement() pops one, so the calls must come in
 * pairs after beginBody(). Skip entries swallow a subtree without losing count. Links and images
 * stay open as segments, while ids are recorded in book_.anchors so that links can be resolved
 * later.
 */
#include "ChapterBuilder.h"

#include "XmlText.h"

#include <algorithm>

namespace fb2toepub {
namespace {

constexpr std::string_view kXlinkNamespace = "http://www.w3.org/1999/xlink";

// The result is empty both for a missing attribute and for an empty one; callers treat the two
// alike.
std::string_view Find(const std::vector<Attribute>& attributes, std::string_view name) {
    for (const Attribute& attribute : attributes) {
        if (attribute.localName == name && attribute.namespaceUri.empty()) return attribute.value;
    }
    return {};
}

// FictionBook files bind the xlink namespace to any prefix (l:, xlink:), and
// some forget to declare it at all; an href is taken either way.
std::string_view FindHref(const std::vector<Attribute>& attributes) {
    for (const Attribute& attribute : attributes) {
        if (attribute.localName == "href" &&
            (attribute.namespaceUri == kXlinkNamespace || attribute.namespaceUri.empty()))
            return attribute.value;
    }
    return {};
}

// An id that XHTML, its schema and every reading system take as it is.
bool IsPlainId(std::string_view id) {
    if (id.empty() || id.size() > 200) return false;
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    // "n_12" passes, while "12" fails for its first character and gets a generated id.
    if (!letter(id.front())) return false;
    return std::all_of(id.begin(), id.end(), [&](char c) {
        return letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
}

// Digits need no escaping, so startElement() can put an accepted value straight into the markup.
bool IsSmallNumber(std::string_view text) {
    return !text.empty() && text.size() <= 3 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string CollapsedSpaces(std::string_view text) {
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            // A space is only remembered here and written when another character follows, so none
            // is left at either end: " A \n B " becomes "A B".
            space = !out.empty();
        } else {
            if (space) out += ' ';
            space = false;
            out += c;
        }
    }
    return out;
}

struct BlockTag {
    std::string_view name, tag, cssClass;
    bool phraseContent;  // children are a paragraph's content
};

constexpr BlockTag kBlockTags[] = {
    {"p", "p", "", true},
    {"subtitle", "p", "subtitle", true},
    {"text-author", "p", "text-author", true},
    {"v", "p", "verse", true},
    {"date", "p", "date", true},
    {"empty-line", "p", "empty-line", true},
    {"epigraph", "blockquote", "epigraph", false},
    {"cite", "blockquote", "cite", false},
    {"annotation", "div", "annotation", false},
    {"poem", "div", "poem", false},
    {"stanza", "div", "stanza", false},
};

constexpr std::pair<std::string_view, std::string_view> kInlineTags[] = {
    {"strong", "strong"}, {"emphasis", "em"}, {"strikethrough", "del"}, {"sub", "sub"},
    {"sup", "sup"},       {"code", "code"},   {"style", "span"},
};

}  // namespace

// Neighbouring pieces merge into one segment; a link or image segment in between forces a new one,
// which keeps the order of the text.
void ChapterBuilder::markup(std::string_view text) {
    auto& segments = chapter().segments;
    if (segments.empty() || segments.back().kind != Segment::Kind::Markup) {
        segments.push_back({Segment::Kind::Markup, {}, {}});
    }
    segments.back().text += text;
}

void ChapterBuilder::newChapter() {
    book_.chapters.emplace_back();
    chapterHasSection_ = false;
}

void ChapterBuilder::beginBody(std::string_view) {
    stack_.clear();
    // The used ids and anchors are not reset, so ids stay distinct across all bodies of the book.
    sections_ = links_ = titles_ = 0;
    titleText_.clear();
    newChapter();
}

void ChapterBuilder::endBody() {
    // A well-formed file has closed everything; this only matters if the
    // reader ends a body early.
    while (!stack_.empty()) endElement();
}

// The first element with an id wins: a repeated id gives no attribute, so links lead to the first
// place. An id that is not plain, or is already taken in the XHTML, is replaced by a generated
// one, and the anchor maps the original id to it.
std::string ChapterBuilder::idAttribute(const std::vector<Attribute>& attributes) {
    const std::string_view id = Find(attributes, "id");
    if (id.empty() || book_.anchors.count(std::string(id))) return {};
    std::string xhtmlId(id);
    if (!IsPlainId(xhtmlId) || xhtmlIds_.count(xhtmlId)) {
        // The file may use such a name itself, so counting goes on until a free one turns up.
        do {
            xhtmlId = "fb2-id-" + std::to_string(nextGeneratedId_++);
        } while (xhtmlIds_.count(xhtmlId));
    }
    xhtmlIds_.insert(xhtmlId);
    book_.anchors[std::string(id)] = Anchor{book_.chapters.size() - 1, xhtmlId};
    return " id=\"" + xhtmlId + "\"";
}

// The closing tag is stored with the context, so endElement() needs no name. The extra text is
// written as it is and must be finished attributes.
void ChapterBuilder::open(Context context, std::string_view tag, std::string_view cssClass,
                          const std::vector<Attribute>& attributes, std::string_view extra) {
    std::string start = "<" + std::string(tag) + idAttribute(attributes);
    if (!cssClass.empty()) start += " class=\"" + std::string(cssClass) + "\"";
    start += extra;
    start += ">";
    markup(start);
    stack_.push_back({context, "</" + std::string(tag) + ">"});
}

void ChapterBuilder::openTransparent(Context context, const std::vector<Attribute>& attributes) {
    // The element has no XHTML counterpart here, but links may point at it.
    const std::string id = idAttribute(attributes);
    if (!id.empty()) markup("<span" + id + "></span>");
    stack_.push_back({context, ""});
}

void ChapterBuilder::inlineElement(std::string_view name,
                                   const std::vector<Attribute>& attributes) {
    // The heading context is handed down so that a paragraph inside inline markup of a title still
    // starts a heading line.
    const Context inner = current() == Context::Heading ? Context::Heading : Context::Phrase;
    if (name == "image") {
        const std::string_view href = FindHref(attributes);
        const bool block = current() == Context::Block;
        // Only pictures of the book itself: a reference to anything else
        // would make the reading system fetch it.
        if (href.size() > 1 && href.front() == '#') {
            chapter().segments.push_back(
                {block ? Segment::Kind::BlockImage : Segment::Kind::InlineImage,
                 std::string(href.substr(1)), std::string(Find(attributes, "alt"))});
        }
        // Pushed even when no picture was added, since the element's end pops an entry.
        stack_.push_back({Context::Skip, ""});
        return;
    }
    if (name == "a") {
        if (links_ > 0) {  // XHTML forbids a link inside a link
            openTransparent(inner, attributes);
            return;
        }
        // The link segment carries only the href, so the id goes on an empty span before it.
        const std::string id = idAttribute(attributes);
        if (!id.empty()) markup("<span" + id + "></span>");
        chapter().segments.push_back(
            {Segment::Kind::LinkStart, std::string(FindHref(attributes)), {}});
        stack_.push_back({inner, "</a>"});
        stack_.back().link = true;
        ++links_;
        return;
    }
    for (const auto& [fb2, tag] : kInlineTags) {
        if (name == fb2) {
            open(inner, tag, "", attributes);
            return;
        }
    }
    openTransparent(inner, attributes);
}

// A title outside any section gets level 1, one in a first-level section level 2; from five nested
// sections on it stays 6.
int ChapterBuilder::headingLevel() const { return std::min(6, 1 + sections_); }

void ChapterBuilder::startElement(std::string_view name,
                                  const std::vector<Attribute>& attributes) {
    const Context context = current();
    if (context == Context::Skip) {
        stack_.push_back({Context::Skip, ""});
        return;
    }
    // Sections directly under the body split it into chapters. The first stays in the chapter that
    // beginBody() opened, together with what came before it, such as the body's title. Splitting
    // only while the stack is empty keeps open tags from crossing chapters.
    if (stack_.empty() && name == "section") {
        if (chapterHasSection_) newChapter();
        chapterHasSection_ = true;
    }

    // Tables take only rows and rows only cells; other elements are skipped with their content,
    // which keeps the table's XHTML well nested.
    if (context == Context::Rows || context == Context::Cells) {
        if (context == Context::Rows && name == "tr") {
            open(Context::Cells, "tr", "", attributes);
        } else if (context == Context::Cells && (name == "td" || name == "th")) {
            std::string spans;
            for (std::string_view span : {"colspan", "rowspan"}) {
                const std::string_view value = Find(attributes, span);
                if (IsSmallNumber(value) && value != "0")
                    spans += " " + std::string(span) + "=\"" + std::string(value) + "\"";
            }
            open(Context::Phrase, name, "", attributes, spans);
        } else {
            stack_.push_back({Context::Skip, ""});
        }
        return;
    }

    if (context == Context::Phrase || context == Context::Heading) {
        if (context == Context::Heading && name == "p") {
            // The paragraphs of a title become lines of one heading, with a break before each but
            // the first. The plain title gets a space there, so "Part" and "One" do not run
            // together.
            if (headingHasLine_) {
                markup("<br/>");
                if (titles_ > 0) titleText_ += ' ';
            }
            headingHasLine_ = true;
            openTransparent(Context::Heading, attributes);
        } else if (context == Context::Heading && name == "empty-line") {
            markup("<br/>");
            stack_.push_back({Context::Skip, ""});
        } else {
            inlineElement(name, attributes);
        }
        return;
    }

    // Block context.
    for (const BlockTag& block : kBlockTags) {
        if (name == block.name) {
            open(block.phraseContent ? Context::Phrase : Context::Block, block.tag, block.cssClass,
                 attributes);
            return;
        }
    }
    if (name == "section") {
        open(Context::Block, "div", "section", attributes);
        // Set on the entry that open() has just pushed; endElement() reads it to lower sections_
        // again.
        stack_.back().section = true;
        ++sections_;
    } else if (name == "title") {
        const std::string tag = "h" + std::to_string(headingLevel());
        open(Context::Heading, tag, "title", attributes);
        headingHasLine_ = false;
        // Only a chapter still without a title takes this one, so titles of inner sections do not
        // replace it. While titles_ is above 0, text() also gathers the plain words.
        if (titles_ == 0 && chapter().title.empty()) {
            stack_.back().title = true;
            ++titles_;
        }
    } else if (name == "table") {
        open(Context::Rows, "table", "", attributes);
    } else {
        // An image met here, outside a paragraph, becomes a block image.
        inlineElement(name, attributes);
    }
}

void ChapterBuilder::endElement() {
    if (stack_.empty()) return;
    Open closing = std::move(stack_.back());
    stack_.pop_back();
    if (!closing.closeTag.empty()) markup(closing.closeTag);
    if (closing.section) --sections_;
    if (closing.link) --links_;
    if (closing.title) {
        --titles_;
        chapter().title = CollapsedSpaces(titleText_);
        titleText_.clear();
    }
}

void ChapterBuilder::text(std::string_view utf8) {
    const Context context = current();
    // Loose text between rows or cells has no place in an XHTML table.
    if (context == Context::Skip || context == Context::Rows || context == Context::Cells) return;
    std::string escaped;
    AppendEscapedText(escaped, utf8);
    markup(escaped);
    // The title gathers unescaped text because it is kept plain. The limit is tested before
    // adding, so a piece is never cut and the last one may pass 1000 bytes.
    if (titles_ > 0 && titleText_.size() < 1000) titleText_ += utf8;
}

}  // namespace fb2toepub
