#include "WordStories.h"

#include <algorithm>
#include <set>

#include "ConversionError.h"

namespace b2x {

namespace {

// The lengths of the stories in the 32-bit values of the information block,
// in the order the stories follow one another: main text, footnotes,
// headers, macros (unused), comments, endnotes, text boxes, header text boxes.
constexpr std::size_t kFirstStoryLength = 3;
constexpr std::size_t kStoryCount = 8;
enum StoryIndex {
    kMain,
    kFootnotes,
    kHeaders,
    kMacros,
    kComments,
    kEndnotes,
    kTextBoxes,
    kHeaderTextBoxes
};

// The header text's own table of stories.
constexpr std::size_t kPairPlcfHdd = 11;
// The note separators come first in the header text: three of the
// footnotes, then three of the endnotes; then six stories per section.
constexpr std::size_t kNoteSeparators = 6;
// The more stories a document claims, the more memory: no document has this many sections.
constexpr std::uint32_t kMaxHeaderStories = 6 * 100000 + kNoteSeparators + 1;

class Stories {
  public:
    Stories(ByteSource& wd, ByteSource* table) {
        std::uint64_t start = 0;
        for (std::size_t i = 0; i < kStoryCount; ++i) {
            starts_[i] = start;
            start += readFibLong(wd, kFirstStoryLength + i);
        }
        end_ = start;
        // Without the header text's table, its pictures are in no known story.
        try {
            const FcLcb hdd = readFibPair(wd, kPairPlcfHdd);
            if (table && hdd.lcb >= 8 && hdd.lcb / 4 <= kMaxHeaderStories &&
                table->contains(hdd.fc, hdd.lcb)) {
                std::vector<std::uint8_t> bytes(hdd.lcb);
                if (table->readAt(hdd.fc, bytes.data(), bytes.size()))
                    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4)
                        headerStarts_.push_back(ReadLe32(&bytes[i]));
            }
        } catch (const ConversionError& e) {
            if (e.failure() != Failure::Damaged) throw;
        }
    }

    // The story of a position in the whole text.
    std::optional<WordStory> ofText(std::uint32_t cp) const {
        if (cp >= end_) return std::nullopt;
        std::size_t story = kStoryCount - 1;
        while (cp < starts_[story]) --story;
        switch (story) {
            case kMain:
            case kTextBoxes:
                return WordStory::Body;
            case kFootnotes:
                return WordStory::Footnotes;
            case kHeaders:
                return ofHeaderText(static_cast<std::uint32_t>(cp - starts_[kHeaders]));
            case kComments:
                return WordStory::Comments;
            case kEndnotes:
                return WordStory::Endnotes;
            default:
                return std::nullopt;  // macros; header text boxes (which header's?)
        }
    }

    // The story of a position in the header text, counted from its start.
    std::optional<WordStory> ofHeaderText(std::uint32_t cp) const {
        for (std::size_t i = 0; i + 1 < headerStarts_.size(); ++i) {
            if (cp < headerStarts_[i] || cp >= headerStarts_[i + 1]) continue;
            if (i < kNoteSeparators)
                return i < kNoteSeparators / 2 ? WordStory::Footnotes : WordStory::Endnotes;
            // Per section: even header, odd header, even footer, odd
            // footer, first-page header, first-page footer.
            switch ((i - kNoteSeparators) % 6) {
                case 0:
                case 1:
                case 4:
                    return WordStory::Header;
                default:
                    return WordStory::Footer;
            }
        }
        return std::nullopt;
    }

  private:
    std::uint64_t starts_[kStoryCount] = {};
    std::uint64_t end_ = 0;
    std::vector<std::uint32_t> headerStarts_;
};

}  // namespace

std::optional<PicturePlaces> readWordStories(const WordStreams& streams,
                                             const std::vector<BlipRef>& pictures) {
    if (!streams.wordDocument) return std::nullopt;
    return nothingWhereDamaged([&] {
        ByteSource& wd = *streams.wordDocument;
        // The sites are found the way the pictures were; what is damaged on
        // the way was told when the pictures were collected.
        BlipCollection again;
        WordPictureSites sites;
        collectWordPictures(streams, again, &sites);
        const WordFileInfo info = readWordFileInfo(wd);
        const Stories stories(wd, info.useTable1 ? streams.table1 : streams.table0);

        PicturePlaces places;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            auto found = sites.find(pictureKeyOf(pictures[i]));
            if (found == sites.end()) continue;  // nothing shows it
            std::set<WordStory> in;
            for (const WordPictureSite& site : found->second) {
                std::optional<WordStory> story;
                switch (site.kind) {
                    case WordPictureSite::Kind::Text:
                        story = stories.ofText(site.cp);
                        break;
                    case WordPictureSite::Kind::MainShape:
                        story = WordStory::Body;
                        break;
                    case WordPictureSite::Kind::HeaderShape:
                        story = stories.ofHeaderText(site.cp);
                        break;
                    case WordPictureSite::Kind::Used:
                        break;
                }
                if (story) in.insert(*story);
            }
            if (in.empty()) places.elsewhere.push_back(i);
            for (const WordStory story : in)
                places.stories[static_cast<std::size_t>(story)].push_back(i);
        }
        return places;
    });
}

}  // namespace b2x
