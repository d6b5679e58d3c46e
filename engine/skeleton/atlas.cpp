/*
 * Reads a text atlas into pages and regions, and looks regions up by name. Atlas::parse walks the
 * text once, with a current page and region deciding where a setting goes: a blank line closes
 * both, a line without a colon opens one, and other lines fill in fields. The helpers throw
 * AtlasError with the line number, which parse turns into an empty result and a message. Placement
 * is checked after the last line, when sizes are known whatever order the settings came in.
 */
#include "engine/skeleton/atlas.h"

#include <charconv>
#include <limits>
#include <stdexcept>

namespace eng::skel {

namespace {

// The one type parse catches, so other exceptions, such as a failed allocation, pass through to
// the caller.
struct AtlasError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Removing '\r' as well makes files with Windows line ends read the same. The result points into
// the caller's text, with nothing copied.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Empty parts are kept: "a,,b" gives three parts and an empty string gives one. A missing number
// therefore reaches toInt and fails there instead of shifting the others.
std::vector<std::string_view> values(std::string_view s) {
    std::vector<std::string_view> out;
    while (true) {
        const size_t comma = s.find(',');
        out.push_back(trim(s.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        s.remove_prefix(comma + 1);
    }
    return out;
}

int toInt(std::string_view v, int line) {
    int out = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    // The whole text must be used, so "12px", "+5" and an empty part are refused. The limit of
    // 16777216 either way keeps the sum of two such values well inside an int.
    if (ec != std::errc() || end != v.data() + v.size() || out < -(1 << 24) || out > (1 << 24))
        throw AtlasError("line " + std::to_string(line) + ": \"" + std::string(v) +
                         "\" is not a whole number");
    return out;
}

std::vector<int> ints(std::string_view v, size_t n, int line) {
    const auto parts = values(v);
    // The count must match exactly, so callers can index the result without checking its size.
    if (parts.size() != n)
        throw AtlasError("line " + std::to_string(line) + ": needs " + std::to_string(n) +
                         " numbers");
    std::vector<int> out;
    for (auto p : parts) out.push_back(toInt(p, line));
    return out;
}

TextureFilter filter(std::string_view v, int line) {
    if (v == "Nearest") return TextureFilter::Nearest;
    if (v == "Linear") return TextureFilter::Linear;
    // Matches by prefix, so "MipMapLinearNearest" and its relatives all become the same MipMap
    // value.
    if (v.substr(0, 6) == "MipMap") return TextureFilter::MipMap;
    throw AtlasError("line " + std::to_string(line) + ": unknown filter \"" + std::string(v) +
                     "\"");
}

}  // namespace

std::optional<Atlas> Atlas::parse(std::string_view text, std::string* error) {
    Atlas atlas;
    try {
        // Both point into vectors that may move their contents when they grow. This holds because
        // a page is added only while page is null, and region is set again after each added
        // region.
        AtlasPage* page = nullptr;
        AtlasRegion* region = nullptr;
        int lineNo = 0;
        while (!text.empty()) {
            const size_t nl = text.find('\n');
            std::string_view raw = text.substr(0, nl);
            // The last line may lack a newline; then the rest of the text is removed and the loop
            // ends.
            text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
            ++lineNo;
            const std::string_view line = trim(raw);
            if (line.empty()) {
                page = nullptr;  // the next name starts a new page
                region = nullptr;
                continue;
            }
            // The first colon splits key from value, so a page or region name can't contain one.
            const size_t colon = line.find(':');
            if (colon == std::string_view::npos) {
                // A name: a page when none is open, else a region of the open page.
                if (!page) {
                    atlas.pages.push_back({});
                    page = &atlas.pages.back();
                    page->name = std::string(line);
                    region = nullptr;
                } else {
                    atlas.regions.push_back({});
                    region = &atlas.regions.back();
                    region->name = std::string(line);
                    // The open page is the last one added. An index stays right when the vector
                    // grows or the atlas is moved or copied.
                    region->page = static_cast<int>(atlas.pages.size()) - 1;
                }
                continue;
            }
            if (!page)
                throw AtlasError("line " + std::to_string(lineNo) + ": a setting before any page");
            const std::string_view key = trim(line.substr(0, colon));
            const std::string_view value = trim(line.substr(colon + 1));
            // The same key can mean two things: "size" before the first region name sets the page,
            // and after it the region.
            if (!region) {
                if (key == "size") {
                    const auto v = ints(value, 2, lineNo);
                    page->width = v[0];
                    page->height = v[1];
                } else if (key == "format") {
                    page->format = std::string(value);
                } else if (key == "filter") {
                    const auto v = values(value);
                    if (v.size() != 2)
                        throw AtlasError("line " + std::to_string(lineNo) +
                                         ": filter needs two names");
                    page->minFilter = filter(v[0], lineNo);
                    page->magFilter = filter(v[1], lineNo);
                } else if (key == "repeat") {
                    // Looks for the letters anywhere, so "xy" repeats both ways and "none"
                    // neither.
                    page->repeatX = value.find('x') != std::string_view::npos;
                    page->repeatY = value.find('y') != std::string_view::npos;
                } else if (key == "pma") {
                    page->premultipliedAlpha = value == "true";
                }
                continue;  // other page settings ("scale") change nothing here
            }
            if (key == "rotate") {
                region->degrees = value == "true"    ? 90
                                  : value == "false" ? 0
                                                     : toInt(value, lineNo);
                if (region->degrees % 90 != 0)
                    throw AtlasError("line " + std::to_string(lineNo) + ": a turn of " +
                                     std::string(value) + " degrees");
                // Brings turns into 0 to 270. The remainder keeps its sign in C++, so -90 needs
                // the added 360 to become 270; 450 becomes 90.
                region->degrees = ((region->degrees % 360) + 360) % 360;
            } else if (key == "xy") {
                const auto v = ints(value, 2, lineNo);
                region->x = v[0];
                region->y = v[1];
            } else if (key == "size") {
                const auto v = ints(value, 2, lineNo);
                region->width = v[0];
                region->height = v[1];
            } else if (key == "bounds") {
                const auto v = ints(value, 4, lineNo);
                region->x = v[0];
                region->y = v[1];
                region->width = v[2];
                region->height = v[3];
            } else if (key == "orig") {
                const auto v = ints(value, 2, lineNo);
                region->originalWidth = v[0];
                region->originalHeight = v[1];
            } else if (key == "offset") {
                const auto v = ints(value, 2, lineNo);
                region->offsetX = v[0];
                region->offsetY = v[1];
            } else if (key == "offsets") {
                const auto v = ints(value, 4, lineNo);
                region->offsetX = v[0];
                region->offsetY = v[1];
                region->originalWidth = v[2];
                region->originalHeight = v[3];
            } else if (key == "index") {
                region->index = toInt(value, lineNo);
            }
        }
        for (auto& r : atlas.regions) {
            // Without an original size the region counts as untrimmed and takes its packed size.
            // If just one of the two is 0, both are left as given.
            if (r.originalWidth == 0 && r.originalHeight == 0) {
                r.originalWidth = r.width;
                r.originalHeight = r.height;
            }
            const AtlasPage& p = atlas.pages[static_cast<size_t>(r.page)];
            // A page size of 0 means none was given, and that side is not checked. On a page 128
            // wide, a region at x 100 with a packed width of 30 reaches 130 and fails the whole
            // parse.
            if (r.width <= 0 || r.height <= 0 || r.x < 0 || r.y < 0 ||
                (p.width > 0 && r.x + r.packedWidth() > p.width) ||
                (p.height > 0 && r.y + r.packedHeight() > p.height))
                throw AtlasError("region \"" + r.name + "\" does not lie on its page");
        }
        // Reached by empty text or text with nothing but blank lines.
        if (atlas.pages.empty()) throw AtlasError("no page");
    } catch (const AtlasError& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
    // Clears an old message, so the caller may reuse one string for several parses.
    if (error) error->clear();
    return atlas;
}

const AtlasRegion* Atlas::findRegion(std::string_view name) const {
    const AtlasRegion* best = nullptr;
    for (const auto& r : regions)
        if (r.name == name && (!best || r.index < best->index)) best = &r;
    return best;
}

}  // namespace eng::skel
