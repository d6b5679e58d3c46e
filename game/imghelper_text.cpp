/*
 * Turns font names into a file and a size, makes texts from them and splits strings into lines.
 * The text makers get their font from fontOf, which parses a name only the first time, so a
 * malformed name throws from whichever maker meets it first. A multi-line text is a group with one
 * FontText for each piece from explode, which is why recolouring it walks over the children.
 */
#include "game/imghelper_text.h"

#include <stdexcept>

#include "engine/core/log.h"
#include "game/imghelper_layout.h"

namespace ql {

namespace {
constexpr std::string_view kPrefix = "res/fonts/";
constexpr std::string_view kSuffix = ".fnt";

bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

eng::Color toColor(const colorList& c) {
    // Components the list lacks read as 0, so an empty list gives black; alpha is fixed at 1.
    auto at = [&](size_t i) { return static_cast<float>(i < c.size() ? c[i] : 0.0); };
    return {at(0), at(1), at(2), 1};
}

std::optional<FontFace> fontFromDescriptor(std::string_view d) {
    // "res/fonts/" + weight + "_" + NN + ".fnt"; the weight is what lies between.
    if (d.size() < kPrefix.size() + kSuffix.size() + 4) return std::nullopt;
    if (d.substr(0, kPrefix.size()) != kPrefix || d.substr(d.size() - kSuffix.size()) != kSuffix)
        return std::nullopt;
    std::string_view rest = d.substr(kPrefix.size(), d.size() - kPrefix.size() - kSuffix.size());
    // The length check leaves at least four characters here, so the last two and the one before
    // them exist. "medium_25" splits into weight "medium" and digits "25", and 2 * 10 + 5 gives
    // size 25.
    std::string_view size = rest.substr(rest.size() - 2);
    if (!isDigit(size[0]) || !isDigit(size[1]) || rest[rest.size() - 3] != '_') return std::nullopt;
    FontFace f;
    f.weight = std::string(rest.substr(0, rest.size() - 3));
    f.file = "fonts/Rubik-" + f.weight + ".ttf";
    f.size = (size[0] - '0') * 10 + (size[1] - '0');
    return f;
}

void MultiLineText::setColor(const colorList& color) {
    for (auto& c : children())
        if (auto* line = dynamic_cast<FontText*>(c.get())) line->setColor(color);
}

const FontFace& IhText::appendNewFont(const std::string& font) {
    auto face = fontFromDescriptor(font);
    if (!face) throw std::invalid_argument("Bad font name \"" + font + "\"");
    // The reference points into a std::map, whose entries do not move, so it stays valid while
    // other fonts are added.
    return list_fonts.insert_or_assign(font, *face).first->second;
}

const FontFace& IhText::fontOf(const std::string& font) {
    auto it = list_fonts.find(font);
    return it != list_fonts.end() ? it->second : appendNewFont(font);
}

std::shared_ptr<FontText> IhText::getFontText(const FontTextParams& p) {
    const FontFace& f = fontOf(p.font);
    auto t = eng::make<FontText>(p.group, p.txt, f.file, f.size);
    t->setColor(p.color);
    return t;
}

std::shared_ptr<eng::Text> IhText::getFontTextRect(const FontTextRectParams& p) {
    const FontFace& f = fontOf(p.font);
    auto t = eng::make<eng::Text>(p.group, p.txt, f.file, f.size, p.width, p.align);
    t->setBoxHeight(p.height);
    t->x = p.x;
    // The fill is set directly because this is a plain eng::Text; reColorText will not recognise
    // it later.
    t->fill = toColor(p.color);
    return t;
}

std::shared_ptr<MultiLineText> IhText::lines(const FontLinesParams& p, bool centred) {
    auto g = eng::make<MultiLineText>(p.group);
    std::shared_ptr<FontText> first;
    int i = 0;
    // explode drops empty pieces, so a blank line takes up no row. With a pitch of 20 the lines
    // stand at y 0, 20 and 40.
    for (auto& line : explode({p.txt, "\n"})) {
        auto t = getFontText({line, p.font, p.color, g.get()});
        t->y = i++ * p.otstup;
        if (!first)
            first = t;
        else if (centred)
            IhLayout::moveToCenter(t, first, "horizontal");
    }
    return g;
}

std::shared_ptr<MultiLineText> IhText::getFontTextLeft(const FontLinesParams& p) {
    if (!p.group) throw std::invalid_argument("No param group!");
    return lines(p, false);
}

std::shared_ptr<MultiLineText> IhText::getFontTextCenter(const FontLinesParams& p) {
    return lines(p, true);
}

void IhText::reColorText(const ReColorParams& p) {
    // A null text fails both casts and ends up in the log line as well.
    if (auto* t = dynamic_cast<FontText*>(p.text.get()))
        t->setColor(p.color);
    else if (auto* g = dynamic_cast<MultiLineText*>(p.text.get()))
        g->setColor(p.color);
    else
        eng::log("ERROR: reColorText: this text cannot be recoloured");
}

std::vector<std::string> IhText::explode(const ExplodeParams& p) {
    std::vector<std::string> out;
    const std::string& s = p.txt;
    const std::string& ch = p.ch;
    std::string piece;
    auto flush = [&] {
        if (!piece.empty()) out.push_back(std::move(piece));
        // A moved-from string has an unspecified value, so it must be cleared before the next
        // piece is gathered.
        piece.clear();
    };
    for (size_t i = 0; i < s.size();) {
        // Tested before the separator, so a backslash ends a piece whatever `ch` is; with an empty
        // `ch` it is the only separator.
        if (s[i] == '\\') {
            flush();
            ++i;
        } else if (!ch.empty() && s.compare(i, ch.size(), ch) == 0) {
            flush();
            i += ch.size();
        } else {
            piece += s[i++];
        }
    }
    flush();
    return out;
}

}  // namespace ql
