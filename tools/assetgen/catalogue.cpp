/*
 * Turns descriptor JSON into Descriptor values, checks them and writes them back as text.
 * loadCatalogue finds the files and passes each, with the name dottedName derives from its path,
 * to loadDescriptor, which reads either a list of loose images or a sheet with frames. Sheets then
 * go through checkSheet unless the caller turns validation off. writeDescriptor produces the same
 * two forms, so its output can be loaded again.
 */
#include "tools/assetgen/catalogue.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace assetgen {
namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// Each dot becomes a folder separator, so a dot inside a file's own name also splits the path:
// "res.a.b" gives "res/a/b.png".
std::string Descriptor::picturePath() const {
    std::string p = dotted;
    std::replace(p.begin(), p.end(), '.', '/');
    return p + ".png";
}

namespace {

[[noreturn]] void fail(const fs::path& file, const std::string& what) {
    throw std::runtime_error(file.string() + ": " + what);
}

// Accepts only numbers that JSON stores as integers: 12 passes, while 12.0 and "12" are rejected.
// A missing key fails the same way, so no field silently falls back to zero.
int intField(const json& j, const char* key, const fs::path& file) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer())
        fail(file, std::string("missing whole number '") + key + "'");
    return it->get<int>();
}

// Checks the rules the drawing code relies on: a positive sheet size, unique frame names, frames
// inside the sheet and no partial overlap. The first broken rule throws.
void checkSheet(const Descriptor& d) {
    const fs::path& f = d.file;
    if (d.sheetWidth <= 0 || d.sheetHeight <= 0) fail(f, "bad sheet size");
    std::set<std::string> names;
    for (const Frame& fr : d.frames) {
        if (!names.insert(fr.name).second) fail(f, "frame name twice: " + fr.name);
        if (fr.width <= 0 || fr.height <= 0 || fr.x < 0 || fr.y < 0 ||
            fr.x + fr.width > d.sheetWidth || fr.y + fr.height > d.sheetHeight)
            fail(f, "frame outside the sheet: " + fr.name);
        // For a trimmed frame, width and height are those of the part kept, and sourceX and
        // sourceY place it in the untrimmed picture. A 20 wide frame at sourceX 5 therefore needs
        // a sourceWidth of at least 25.
        if (fr.trimmed &&
            (fr.sourceX < 0 || fr.sourceY < 0 || fr.sourceX + fr.width > fr.sourceWidth ||
             fr.sourceY + fr.height > fr.sourceHeight))
            fail(f, "trim outside its source: " + fr.name);
    }
    // Frames overlap only when they share one rectangle exactly.
    for (size_t i = 0; i < d.frames.size(); ++i) {
        for (size_t j = i + 1; j < d.frames.size(); ++j) {
            const Frame &a = d.frames[i], &b = d.frames[j];
            const bool same =
                a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
            // Edges are half-open, so frames that merely touch do not overlap: one at x 0 with
            // width 10 and another at x 10 are fine.
            const bool overlap = a.x < b.x + b.width && b.x < a.x + a.width &&
                                 a.y < b.y + b.height && b.y < a.y + a.height;
            if (overlap && !same) fail(f, "frames overlap: " + a.name + " and " + b.name);
        }
    }
}

}  // namespace

// An "images" key decides the form and wins over "sheet" if both are there. List records are
// checked in full whatever `validate` says; the flag only governs checkSheet.
Descriptor loadDescriptor(const fs::path& file, const std::string& dotted, bool validate) {
    std::ifstream in(file);
    if (!in) fail(file, "cannot open");
    json j;
    try {
        j = json::parse(in);
    } catch (const std::exception& e) {
        fail(file, e.what());
    }
    Descriptor d;
    d.dotted = dotted;
    d.file = file;
    if (j.contains("images")) {
        d.isList = true;
        if (!j["images"].is_object()) fail(file, "'images' is not a map");
        for (auto& [name, v] : j["images"].items()) {
            if (!v.is_array() || v.size() != 3 || !v[0].is_string() || !v[1].is_number_integer() ||
                !v[2].is_number_integer())
                fail(file, "bad image record: " + name);
            d.images.push_back({name, v[0].get<std::string>(), v[1].get<int>(), v[2].get<int>()});
            if (d.images.back().width <= 0 || d.images.back().height <= 0)
                fail(file, "bad image size: " + name);
        }
        return d;
    }
    // value() returns a copy, and binding it to a const reference keeps that copy alive to the end
    // of the function. A missing key yields an empty object, which the next test rejects.
    const json& sheet = j.value("sheet", json::object());
    if (!sheet.is_object() || !sheet.contains("frames") || !sheet["frames"].is_array())
        fail(file, "neither 'images' nor 'sheet.frames'");
    d.sheetWidth = intField(sheet, "sheetContentWidth", file);
    d.sheetHeight = intField(sheet, "sheetContentHeight", file);
    const json& frames = sheet["frames"];
    d.frames.resize(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        const json& fr = frames[i];
        Frame& f = d.frames[i];
        f.x = intField(fr, "x", file);
        f.y = intField(fr, "y", file);
        f.width = intField(fr, "width", file);
        f.height = intField(fr, "height", file);
        // The four trim fields go together: all present marks the frame as trimmed, none leaves it
        // whole, and any other count is an error.
        int trims = int(fr.contains("sourceX")) + int(fr.contains("sourceY")) +
                    int(fr.contains("sourceWidth")) + int(fr.contains("sourceHeight"));
        if (trims != 0 && trims != 4)
            fail(file, "partial trim fields in frame " + std::to_string(i + 1));
        if (trims == 4) {
            f.trimmed = true;
            f.sourceX = intField(fr, "sourceX", file);
            f.sourceY = intField(fr, "sourceY", file);
            f.sourceWidth = intField(fr, "sourceWidth", file);
            f.sourceHeight = intField(fr, "sourceHeight", file);
        }
    }
    const json& index = j.value("frameIndex", json::object());
    // Equal sizes, together with the range and duplicate tests below, make the index a one-to-one
    // match, so every frame ends up with exactly one name.
    if (!index.is_object() || index.size() != frames.size())
        fail(file, "frameIndex does not name every frame");
    std::vector<bool> seen(frames.size(), false);
    for (auto& [name, v] : index.items()) {
        if (!v.is_number_integer()) fail(file, "frameIndex value of " + name);
        const long k = v.get<long>();
        // Index values count from 1, so with three frames 1 to 3 are valid and 3 names
        // d.frames[2]. The range tests must come before the lookup in `seen`.
        if (k < 1 || k > long(frames.size()) || seen[size_t(k - 1)])
            fail(file, "frameIndex value of " + name);
        seen[size_t(k - 1)] = true;
        d.frames[size_t(k - 1)].name = name;
    }
    if (validate) checkSheet(d);
    return d;
}

std::string dottedName(const fs::path& root, const fs::path& file) {
    fs::path rel = fs::relative(file, root);
    rel.replace_extension();
    std::string dotted = "res";
    for (const auto& part : rel) dotted += "." + part.string();
    return dotted;
}

std::vector<Descriptor> loadCatalogue(const fs::path& root) {
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
    }
    // Directory iteration has no fixed order; sorting makes the catalogue order, and with it the
    // job order in build, repeatable.
    std::sort(files.begin(), files.end());
    std::vector<Descriptor> out;
    for (const fs::path& f : files) {
        out.push_back(loadDescriptor(f, dottedName(root, f)));
    }
    return out;
}

// Writes by hand rather than through the JSON library to keep one record per line. Only fields
// held in Descriptor are written, so anything else in a file that was read and written back is
// lost.
void writeDescriptor(const Descriptor& d, const fs::path& file) {
    std::ostringstream o;
    // Dumping the string as JSON adds the quotes and escapes special characters in names and
    // paths.
    auto q = [](const std::string& s) { return json(s).dump(); };
    if (d.isList) {
        o << "{\n  \"images\": {\n";
        for (size_t i = 0; i < d.images.size(); ++i) {
            const LooseImage& im = d.images[i];
            o << "    " << q(im.name) << ": [" << q(im.path) << ", " << im.width << ", "
              << im.height << "]" << (i + 1 < d.images.size() ? ",\n" : "\n");
        }
        o << "  }\n}\n";
    } else {
        o << "{\n  \"sheet\": {\n    \"sheetContentWidth\": " << d.sheetWidth
          << ",\n    \"sheetContentHeight\": " << d.sheetHeight << ",\n    \"frames\": [\n";
        for (size_t i = 0; i < d.frames.size(); ++i) {
            const Frame& f = d.frames[i];
            o << "      {\"x\": " << f.x << ", \"y\": " << f.y << ", \"width\": " << f.width
              << ", \"height\": " << f.height;
            if (f.trimmed) {
                o << ", \"sourceX\": " << f.sourceX << ", \"sourceY\": " << f.sourceY
                  << ", \"sourceWidth\": " << f.sourceWidth
                  << ", \"sourceHeight\": " << f.sourceHeight;
            }
            o << "}" << (i + 1 < d.frames.size() ? ",\n" : "\n");
        }
        o << "    ]\n  },\n  \"frameIndex\": {\n";
        for (size_t i = 0; i < d.frames.size(); ++i) {
            // Names are numbered by position from 1, matching what loadDescriptor expects, so
            // frames must stay in record order.
            o << "    " << q(d.frames[i].name) << ": " << (i + 1)
              << (i + 1 < d.frames.size() ? ",\n" : "\n");
        }
        o << "  }\n}\n";
    }
    fs::create_directories(file.parent_path());
    // The file is truncated only now, after the whole text has been built in memory.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << o.str();
    if (!out) throw std::runtime_error(file.string() + ": cannot write");
}

}  // namespace assetgen
