#pragma once
// Bitmap fonts: a font description in the BMFont text format with its page pictures, and strings
// built as groups of glyph pictures with kerning, several lines and left, centre or right
// alignment. Characters are taken by code point from UTF-8 texts.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/display/object.h"
#include "engine/display/sheet.h"

namespace ql {

// One "char" line: every key=value text as read, the character itself as `letter`, and the
// numbers the layout uses (0 where the text is absent or no number).
struct FontChar {
    std::map<std::string, std::string> fields;
    double xoffset = 0, yoffset = 0, xadvance = 0;
};

struct FontPage {
    std::string file;                        // picture file name from the "page" line
    std::vector<eng::SheetFrame> frames;     // glyph rectangles in the order of the "char" lines
    std::shared_ptr<eng::ImageSheet> sheet;  // null when the picture could not be opened
};

struct FontSprite {
    int spritesheet = 0;  // index into `spritesheets` (page id)
    int frame = 0;        // 1-based frame of that page's sheet
};

struct BitmapFont {
    std::map<std::string, std::string> info;  // "info" and "common" entries
    std::vector<FontPage> spritesheets;       // page id n at index n
    std::unordered_map<std::string, FontChar> chars;
    std::unordered_map<std::string, FontSprite> sprites;  // glyphs that have a picture
    std::unordered_map<std::string, double> kernings;     // first + second character -> amount

    // `info` entries as numbers, 0 when absent or no number.
    double lineHeight() const;
    double base() const;
};
using FontPtr = std::shared_ptr<const BitmapFont>;

// A string of glyph pictures; its origin is the baseline's left end (or centre, or right end).
// The glyphs and one invisible box (as wide as the widest line, one line height per line) are
// its children.
class BitmapString : public eng::Group {
public:
    const FontPtr& font() const { return font_; }
    void setFont(FontPtr font);
    // "left", "center" or "right"; any other value lays out as "left" but is kept as given.
    const std::string& align() const { return align_; }
    void setAlign(std::string align);
    const std::string& text() const { return text_; }
    void setText(std::string text);

    // The invisible rectangle that gives the string its size.
    const std::shared_ptr<eng::Rect>& box() const { return box_; }

protected:
    // The glyphs go first, last to first, then the string itself.
    void markRemoved() override;

private:
    void layout();
    void shift(double dx);
    FontPtr font_;
    std::string align_ = "left";
    std::string text_;
    double shift_ = 0;  // what the current alignment moved every child by
    std::shared_ptr<eng::Rect> box_;
};

class texthelper {
public:
    // Reads `path` + `fntFile` from the resource folder; page pictures are `path` + their file.
    // A file that cannot be read gives an empty font and a log line.
    std::shared_ptr<BitmapFont> load(const std::string& fntFile, const std::string& path = "");
    // The font of a description text, its pages read from `pictureDir` + their file names
    // (relative to the resource folder). `what` names it in log lines.
    static std::shared_ptr<BitmapFont> parse(std::string_view text, const std::string& pictureDir,
                                             std::string_view what = "font");
    std::shared_ptr<BitmapString> newString(FontPtr font, const std::string& text = "");
    void destroy() {}
};

// UTF-8 by code point. A byte that begins no valid sequence counts as one character of its own.
std::vector<std::string> utf8Chars(std::string_view text);
// The UTF-8 text of one code point; nothing for surrogates and values beyond U+10FFFF.
std::optional<std::string> utf8Char(long codePoint);

}  // namespace ql
