#pragma once
// Texts of the game: font names of the form "res/fonts/<weight>_<two-digit size>.fnt" select
// "fonts/Rubik-<weight>.ttf" at that size; single-line, wrapped and multi-line texts; recolouring;
// splitting a text at a separator.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display/object.h"

namespace ql {

// A colour as the game writes it: red, green, blue 0..1; a fourth value is ignored.
using colorList = std::vector<double>;
eng::Color toColor(const colorList& c);

// What a font name selects.
struct FontFace {
    std::string weight;  // "bold", "medium", "regular"
    std::string file;    // "fonts/Rubik-<weight>.ttf", in the resource folder
    int size = 0;        // content units
};
// Nothing when the name is not "res/fonts/" + weight + "_" + two digits + ".fnt".
std::optional<FontFace> fontFromDescriptor(std::string_view descriptor);

// A text made by the image helper; it can be recoloured later.
class FontText : public eng::Text {
public:
    using eng::Text::Text;
    void setColor(const colorList& color) { fill = toColor(color); }
};

// Lines of a multi-line text, line 1 first, one text per line.
class MultiLineText : public eng::Group {
public:
    void setColor(const colorList& color);
};

struct FontTextParams {
    std::string txt;
    std::string font;
    colorList color{1, 1, 1};
    eng::Group* group = nullptr;
};

struct FontTextRectParams {
    std::string txt;
    std::string font;
    eng::Group* group = nullptr;
    double x = 0;
    double width = 0;
    double height = 0;
    eng::TextAlign align = eng::TextAlign::Left;
    colorList color{1, 1, 1};
};

struct FontLinesParams {
    std::string txt;
    std::string font;
    colorList color{1, 1, 1};
    eng::Group* group = nullptr;  // required for getFontTextLeft
    double otstup = 0;            // line pitch
};

struct ReColorParams {
    eng::ObjectPtr text;
    colorList color;
};

struct ExplodeParams {
    std::string txt;
    std::string ch;
};

class IhText {
public:
    // Fonts made so far, by font name; kept for the whole run.
    std::map<std::string, FontFace, std::less<>> list_fonts;

    // Makes the font of a name and keeps it. Throws std::invalid_argument on a malformed name
    // (a programming slip, reported like any unhandled error).
    const FontFace& appendNewFont(const std::string& font);

    // One line at (0, 0) of its parent, no wrapping.
    std::shared_ptr<FontText> getFontText(const FontTextParams& p);
    // A box that wraps within `width`, aligned; it cannot be recoloured.
    std::shared_ptr<eng::Text> getFontTextRect(const FontTextRectParams& p);
    // Lines split at "\n", `otstup` apart, left-aligned. Throws when `group` is missing.
    std::shared_ptr<MultiLineText> getFontTextLeft(const FontLinesParams& p);
    // The same with every line centred on line 1.
    std::shared_ptr<MultiLineText> getFontTextCenter(const FontLinesParams& p);

    static void reColorText(const ReColorParams& p);
    // The non-empty pieces of `txt` between occurrences of the separator `ch` or a backslash.
    // A separator of several bytes ("№1") separates only where it stands whole.
    static std::vector<std::string> explode(const ExplodeParams& p);

private:
    const FontFace& fontOf(const std::string& font);
    std::shared_ptr<MultiLineText> lines(const FontLinesParams& p, bool centred);
};

}  // namespace ql
