#pragma once
// What the FictionBook reader hands to the EPUB writer: the book's metadata,
// its text already turned into XHTML, and its pictures, decoded.
//
// The text keeps links and picture references open (as segments naming an
// id) because a FictionBook keeps its pictures after the body that shows
// them, and notes after the text that links to them: names and chapter files
// are only known once the whole file has been read.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace fb2toepub {

// A piece of chapter XHTML. Text is finished markup; the other kinds name a
// FictionBook id that the writer resolves when it renders the chapter.
struct Segment {
    enum class Kind {
        Markup,       // text: ready XHTML
        LinkStart,    // text: the raw href of an <a>; the writer emits the start tag
        InlineImage,  // text: the binary id; an <img> inside a paragraph
        BlockImage,   // text: the binary id; an <img> in its own block
    };
    Kind kind = Kind::Markup;
    std::string text;
    std::string alt;  // images: the alternative text, plain
};

struct Chapter {
    std::string title;  // plain text for the table of contents; may be empty
    std::vector<Segment> segments;
};

struct Picture {
    std::string id;         // as the file gave it (may be empty or hostile)
    std::string fileName;   // safe bare name inside the book's picture folder
    std::string mediaType;  // e.g. image/jpeg
    std::string bytes;      // the decoded base64, byte for byte
};

// Where an element id of the text ended up.
struct Anchor {
    std::size_t chapter = 0;
    std::string xhtmlId;
};

struct Book {
    std::string title;
    std::vector<std::string> authors;
    std::string language;    // a BCP 47 tag; "und" when the file names none usable
    std::string identifier;  // document-info/id, may be empty
    std::string coverId;     // binary id from the coverpage, may be empty

    std::vector<Chapter> chapters;
    std::vector<Picture> pictures;
    // The first picture of each id; a later binary with the same id is kept
    // under a generated name but is not what the text's references mean.
    std::map<std::string, std::size_t> pictureById;
    std::map<std::string, Anchor> anchors;

    // Damage that was survived (a picture that could not be decoded, ...),
    // one message each, for stderr.
    std::vector<std::string> warnings;
    // Set when the file is damaged (cut off, malformed, bytes outside its
    // encoding) after some of its content: the book is what came before.
    std::string damage;
};

}  // namespace fb2toepub
