/*
 * Turns a font description into lookup tables and lays strings out as glyph pictures from them.
 * Loading reads the text, splits it into lines and sorts each line by its tag into pages,
 * characters and kernings; page pictures are opened last, once their frame lists are complete. A
 * page line has to come before the char lines that use it. Both halves meet in the table keys:
 * parsing makes them with utf8Char and layout cuts the text with utf8Chars, so the two must give
 * the same bytes for a character. A change of font or text rebuilds the string's children and then
 * aligns them again.
 */
#include "game/texthelper.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/paths.h"
#include "game/imghelper.h"

namespace ql {

namespace {

// Page ids beyond this are taken for damage rather than a font with that many pictures.
constexpr long kMaxPages = 256;

// Newline is left out because the parser has already split on it; '\r' counts as blank, so files
// with CRLF line ends read the same.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool isWordChar(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }

void skipBlanks(std::string_view s, size_t& i) {
    while (i < s.size() && isBlank(s[i])) ++i;
}

// A whole text read as a number (decimal, or hexadecimal with "0x").
std::optional<double> toNumber(const std::string& s) {
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // The number has to fill the whole text, so "12px" gives nothing rather than 12; "inf" and
    // "nan" are refused too.
    if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A missing key and an unreadable value look the same to the caller, which is why value_or(0)
// covers both.
std::optional<double> number(const std::map<std::string, std::string>& m, const std::string& key) {
    auto it = m.find(key);
    if (it == m.end()) return std::nullopt;
    return toNumber(it->second);
}

std::optional<long> whole(const std::map<std::string, std::string>& m, const std::string& key) {
    auto v = number(m, key);
    // Takes "65" and "65.0" but not "65.5". The 2e9 limit keeps the cast within a 32-bit long.
    if (!v || *v != std::floor(*v) || std::fabs(*v) > 2e9) return std::nullopt;
    return static_cast<long>(*v);
}

struct Line {
    std::string tag;
    std::map<std::string, std::string> entries;
};

// Splits a line such as: char id=65 width=12 into the tag "char" and the entries id -> "65", width
// -> "12". A blank line gives an empty tag, which matches no branch in parse.
Line readLine(std::string_view s) {
    Line out;
    size_t i = 0;
    skipBlanks(s, i);
    size_t t = i;
    while (i < s.size() && isWordChar(s[i])) ++i;
    out.tag = std::string(s.substr(t, i - t));
    skipBlanks(s, i);
    while (i < s.size()) {
        size_t k = i;
        while (k < s.size() && isWordChar(s[k])) ++k;
        // Reading ends at the first piece that is not key=, and the entries found so far are kept.
        if (k == i || k >= s.size() || s[k] != '=') break;
        std::string key(s.substr(i, k - i));
        size_t v = k + 1;
        std::string value;
        // Only a quoted value may hold blanks, as in file="my font.png". Without a closing quote
        // the value is read as unquoted: it keeps its opening quote and ends at the next blank.
        size_t close = v < s.size() && s[v] == '"' ? s.find('"', v + 1) : std::string_view::npos;
        if (close != std::string_view::npos) {
            value = std::string(s.substr(v + 1, close - v - 1));
            i = close + 1;
        } else {
            size_t e = v;
            while (e < s.size() && !isBlank(s[e])) ++e;
            if (e == v) break;  // "key=" with nothing after it
            value = std::string(s.substr(v, e - v));
            i = e;
        }
        // When a key occurs twice in a line, the later value wins.
        out.entries[key] = std::move(value);
        skipBlanks(s, i);
    }
    return out;
}

// Decodes the sequence at `i`; its length, 0 when no valid sequence begins there.
size_t utf8Length(std::string_view s, size_t i) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    size_t n;
    unsigned long cp;
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
    } else
        return 0;
    // A sequence cut off by the end of the text is refused here, before its missing bytes are
    // read.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        // Each following byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and ends as
        // 0x20AC.
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    static const unsigned long least[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, such as C0 80, which decodes to 0 although two bytes must give at
    // least 0x80, as well as surrogates and values past the Unicode range.
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

std::string fontWhere(std::string_view what, size_t line) {
    return "font " + eng::printable(what) + " line " + std::to_string(line);
}

}  // namespace

std::vector<std::string> utf8Chars(std::string_view text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        size_t n = utf8Length(text, i);
        // Stepping one byte over a bad sequence keeps the loop moving; with 0 it would never end.
        if (n == 0) n = 1;
        out.emplace_back(text.substr(i, n));
        i += n;
    }
    return out;
}

std::optional<std::string> utf8Char(long cp) {
    if (cp < 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    std::string s;
    auto u = static_cast<unsigned long>(cp);
    if (u < 0x80) {
        s += static_cast<char>(u);
    } else if (u < 0x800) {
        // The lead byte holds the top bits and the next one the low six: 0xE9 gives C3 A9.
        s += static_cast<char>(0xC0 | (u >> 6));
        s += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        s += static_cast<char>(0xE0 | (u >> 12));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (u >> 18));
        s += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    }
    return s;
}

double BitmapFont::lineHeight() const { return number(info, "lineHeight").value_or(0); }
double BitmapFont::base() const { return number(info, "base").value_or(0); }

// ---------------------------------------------------------------- reading a font

std::shared_ptr<BitmapFont> texthelper::parse(std::string_view text, const std::string& pictureDir,
                                              std::string_view what) {
    auto font = std::make_shared<BitmapFont>();
    size_t lineNo = 0;
    // The last line ends at text.size(), which puts pos one past it and stops the loop. A text
    // ending in a newline yields one more, empty line, which does nothing.
    for (size_t pos = 0; pos <= text.size();) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view raw = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++lineNo;
        Line line = readLine(raw);
        auto& e = line.entries;
        if (line.tag == "info" || line.tag == "common") {
            for (auto& [k, v] : e) font->info[k] = v;
        } else if (line.tag == "page") {
            auto id = whole(e, "id");
            if (!id || *id < 0 || *id >= kMaxPages) {
                eng::log("ERROR: " + fontWhere(what, lineNo) + ": page without a usable id");
                continue;
            }
            // Ids may come in any order or with gaps; skipped indexes hold pages without a file
            // name, which the picture loop passes over.
            if (font->spritesheets.size() <= static_cast<size_t>(*id))
                font->spritesheets.resize(static_cast<size_t>(*id) + 1);
            font->spritesheets[static_cast<size_t>(*id)] =
                FontPage{e.count("file") ? e["file"] : std::string(), {}, nullptr};
        } else if (line.tag == "char") {
            auto id = whole(e, "id");
            auto letter = id ? utf8Char(*id) : std::nullopt;
            if (!letter) {
                eng::log("ERROR: " + fontWhere(what, lineNo) + ": char without a usable id");
                continue;
            }
            FontChar c;
            c.fields = e;
            c.fields["letter"] = *letter;
            c.xoffset = number(e, "xoffset").value_or(0);
            c.yoffset = number(e, "yoffset").value_or(0);
            c.xadvance = number(e, "xadvance").value_or(0);
            // A repeated char line must not keep the earlier picture if the new one has no size or
            // no usable page. The old frame stays in its page's list, so the frame numbers of
            // other glyphs hold.
            font->sprites.erase(*letter);
            double w = number(e, "width").value_or(0), h = number(e, "height").value_or(0);
            // Characters without a size, typically the space, get no picture but still keep their
            // advance.
            if (w > 0 && h > 0) {
                auto page = whole(e, "page");
                if (!page || *page < 0 || static_cast<size_t>(*page) >= font->spritesheets.size()) {
                    eng::log("ERROR: " + fontWhere(what, lineNo) + ": char " + std::to_string(*id) +
                             " on a page the font has not");
                } else {
                    auto& frames = font->spritesheets[static_cast<size_t>(*page)].frames;
                    frames.push_back({number(e, "x").value_or(0),
                                      number(e, "y").value_or(0),
                                      w,
                                      h,
                                      {},
                                      {},
                                      {},
                                      {}});
                    // The frame was just appended, so the list's size is its 1-based number: the
                    // first glyph of a page gets 1.
                    font->sprites[*letter] =
                        FontSprite{static_cast<int>(*page), static_cast<int>(frames.size())};
                }
            }
            // Stored even when the page was unusable, so the character still takes up its width in
            // a string.
            font->chars[*letter] = std::move(c);
        } else if (line.tag == "kerning") {
            auto first = whole(e, "first"), second = whole(e, "second");
            auto a = first ? utf8Char(*first) : std::nullopt,
                 b = second ? utf8Char(*second) : std::nullopt;
            auto amount = number(e, "amount");
            if (!a || !b || !amount) {
                eng::log("ERROR: " + fontWhere(what, lineNo) +
                         ": kerning without usable first, second and amount");
                continue;
            }
            // The key is the two characters joined, "A" and "V" giving "AV". UTF-8 marks where
            // each character starts, so two different pairs cannot share a key.
            font->kernings[*a + *b] = *amount;
        }
        // Other tags ("chars", "kernings") carry nothing the layout needs.
    }
    // Sheets are made only now because each takes its page's full frame list, which the char lines
    // above were still filling.
    for (auto& page : font->spritesheets) {
        if (page.file.empty()) continue;
        std::string rel = pictureDir + page.file;
        if (!eng::joinPath(ImgHelper::resourceFolder(), rel)) continue;  // logged there
        page.sheet = eng::ImageSheet::create(rel, page.frames);
        if (!page.sheet)
            eng::log("ERROR: font " + eng::printable(what) + ": cannot open page picture " +
                     eng::printable(rel));
    }
    return font;
}

// Never returns null: after a failed read the empty font has no characters, so its strings draw
// nothing.
std::shared_ptr<BitmapFont> texthelper::load(const std::string& fntFile, const std::string& path) {
    const std::string rel = path + fntFile;
    auto file = eng::joinPath(ImgHelper::resourceFolder(), rel);
    std::optional<std::string> text = file ? eng::readText(*file) : std::nullopt;
    if (!text) {
        eng::log("ERROR: cannot read the font " + eng::printable(rel));
        return std::make_shared<BitmapFont>();
    }
    return parse(*text, path, rel);
}

std::shared_ptr<BitmapString> texthelper::newString(FontPtr font, const std::string& text) {
    auto s = std::make_shared<BitmapString>();
    s->setFont(std::move(font));
    s->setAlign("left");
    s->setText(text);
    return s;
}

// ---------------------------------------------------------------- strings

void BitmapString::setFont(FontPtr font) {
    font_ = std::move(font);
    layout();
}

void BitmapString::setText(std::string text) {
    text_ = std::move(text);
    layout();
}

// Moves the invisible box along with the glyphs, so the string's bounds follow its alignment.
void BitmapString::shift(double dx) {
    for (auto& c : children_) c->x += dx;
}

void BitmapString::setAlign(std::string align) {
    // The old shift is undone first; otherwise repeated calls would add up and move the string
    // further each time.
    shift(-shift_);
    shift_ = 0;
    align_ = std::move(align);
    if (align_ != "center" && align_ != "right") return;
    eng::Bounds b = localBounds();
    double w = b.empty() ? 0 : b.width();
    // Rounding keeps the offset whole: a width of 101 moves the children by -50 for "center" and
    // by -101 for "right".
    shift_ = align_ == "center" ? -std::floor(w / 2) : -std::floor(w);
    shift(shift_);
}

void BitmapString::layout() {
    removeAll();
    box_.reset();
    // The new children start unshifted, so the remembered shift has to be cleared before setAlign
    // at the end tries to undo it.
    shift_ = 0;
    double x = 0, y = 0, widest = 0, lowest = 0;
    const double base = font_ ? font_->base() : 0;
    if (font_) {
        const double lineHeight = font_->lineHeight();
        std::string previous;  // the last glyph drawn
        auto chars = utf8Chars(text_);
        // The added newline closes the last line so that its height counts: with a line height of
        // 30, "a" is 30 high and "a\nb" 60. An empty text is still one line high.
        chars.emplace_back("\n");
        for (const std::string& ch : chars) {
            if (ch == "\n") {
                x = 0;
                y += lineHeight;
                lowest = std::max(lowest, y);
                continue;
            }
            auto known = font_->chars.find(ch);
            // A character the font lacks is skipped without any advance, leaving no gap.
            if (known == font_->chars.end()) continue;
            const FontChar& c = known->second;
            auto sprite = font_->sprites.find(ch);
            if (sprite != font_->sprites.end()) {
                if (!previous.empty()) {
                    auto k = font_->kernings.find(previous + ch);
                    // Kerning moves the pen itself, so the rest of the line shifts along with this
                    // glyph.
                    if (k != font_->kernings.end()) x += k->second;
                }
                const FontPage& page =
                    font_->spritesheets[static_cast<size_t>(sprite->second.spritesheet)];
                // Without the page picture nothing is drawn, but kerning and advance still apply,
                // so the string keeps its width.
                if (page.sheet) {
                    if (auto img = page.sheet->newImage(this, sprite->second.frame)) {
                        img->anchorX = img->anchorY = 0;
                        img->x = c.xoffset + x;
                        // Font offsets count from the top of the line, while y 0 is the baseline:
                        // with base 26 and yoffset 5 a glyph on the first line sits at -21.
                        img->y = c.yoffset - base + y;
                        img->name = ch;
                    }
                }
                previous = ch;
            }
            x += c.xadvance;
            widest = std::max(widest, x);
        }
    }
    box_ = eng::make<eng::Rect>(this, widest, lowest);
    box_->anchorX = box_->anchorY = 0;
    box_->x = 0;
    // The box starts at the top of the first line: with base 26 and line height 30, a single line
    // spans -26 to 4.
    box_->y = -base;
    box_->setFillColor(0, 0, 0, 0);
    setAlign(align_);
}

void BitmapString::markRemoved() {
    for (int i = numChildren() - 1; i >= 0; --i) {
        // Checked again because removing one child may have taken others with it, leaving i past
        // the end.
        if (i < numChildren()) {
            auto c = child(i);
            c->removeSelf();
        }
    }
    box_.reset();
    Group::markRemoved();
}

}  // namespace ql
