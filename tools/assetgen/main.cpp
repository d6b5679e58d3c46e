// assetgen: the placeholder asset generator.
//
//   assetgen build --src game/res --out build/res --label-font F --font-dir D [--art A]
//       writes every picture, font and sound the game loads by name into --out, then
//       copies the files under A (real art, same relative names) over them
//   assetgen pack FILE...
//       lays out the frames of the given sheet descriptors again (skyline packer)
//       and writes them back; pictures that share one rectangle keep sharing it
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>
#include <cairo.h>

#include "tools/assetgen/art.h"
#include "tools/assetgen/audio.h"
#include "tools/assetgen/catalogue.h"
#include "tools/assetgen/packer.h"
#include "tools/assetgen/panel.h"
#include "tools/assetgen/particles.h"
#include "tools/assetgen/raster.h"
#include "tools/assetgen/rigs.h"

namespace fs = std::filesystem;
using namespace assetgen;

namespace {

// Inserts "@2x" before the extension: "res/a/b.png" -> "res/a/b@2x.png".
fs::path at2x(const fs::path& p) {
    // Only the file name changes; the folder part stays as it was.
    fs::path q = p;
    q.replace_filename(p.stem().string() + "@2x" + p.extension().string());
    return q;
}

// Frames drawn as labelled panels (no rule classifies them), counted at 1x over every sheet and
// list; the summary line reports it.
std::atomic<int> labelledPanels{0};

// A cairo picture of the image's size that drawn frames go into, laid over the image at the end.
class ArtLayer {
public:
    // Members are initialised in declaration order, so surface_ must stay declared before cr_,
    // which is created from it.
    ArtLayer(int w, int h)
        : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)),
          cr_(cairo_create(surface_)) {
        cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GOOD);
    }
    ~ArtLayer() {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    // The layer owns two raw cairo handles; a copy would destroy them twice.
    ArtLayer(const ArtLayer&) = delete;
    ArtLayer& operator=(const ArtLayer&) = delete;
    // Draws a frame into its rectangle (in base units), clipped to it.
    void draw(const ArtRule& rule, const std::string& sheet, const std::string& name, int x, int y,
              int w, int h, int scale) {
        // Save and restore confine the clip and the transform to this frame, so the next one
        // starts from plain pixel coordinates.
        cairo_save(cr_);
        cairo_rectangle(cr_, x * scale, y * scale, w * scale, h * scale);
        cairo_clip(cr_);
        // The move is in pixels and so comes before the scaling. At scale 2 a frame at x 10 starts
        // at pixel 20, and drawArt can still work in base units from 0 to w and h.
        cairo_translate(cr_, x * scale, y * scale);
        cairo_scale(cr_, scale, scale);
        drawArt(cr_, rule, sheet, name, w, h);
        cairo_restore(cr_);
        used_ = true;
    }
    void layOver(Image& img) {
        // An image with no drawn art skips the compositing altogether.
        if (!used_) return;
        // Cairo requires a flush before its pixels are read directly, or pending drawing could be
        // absent from the data.
        cairo_surface_flush(surface_);
        compositeOver(img, cairo_image_surface_get_data(surface_),
                      cairo_image_surface_get_stride(surface_));
    }

private:
    cairo_surface_t* surface_;
    cairo_t* cr_;
    bool used_ = false;
};

// Draws one sheet at one scale. Frames are first grouped by rectangle so that a shared picture is
// drawn once. Each rectangle then takes the first match: a white shape, art chosen by classify, or
// a labelled panel. Image and layer are local, so sheets can be drawn on several threads at once.
void drawSheet(const Descriptor& d, const fs::path& out, int scale) {
    Image img(d.sheetWidth * scale, d.sheetHeight * scale);
    ArtLayer art(img.w, img.h);
    std::map<std::tuple<int, int, int, int>, std::string> drawn;  // rectangle -> names on it
    // The map sorts by coordinates; this list keeps the order in which rectangles first appear in
    // the descriptor.
    std::vector<std::tuple<int, int, int, int>> order;
    for (const Frame& f : d.frames) {
        auto key = std::make_tuple(f.x, f.y, f.width, f.height);
        // A rectangle seen before keeps its entry and gains the new name, giving a label such as
        // "a / b".
        auto [it, fresh] = drawn.try_emplace(key, f.name);
        if (fresh)
            order.push_back(key);
        else
            it->second += " / " + f.name;
    }
    const std::string sheet = d.dotted;
    for (const auto& key : order) {
        const auto [x, y, w, h] = key;
        const std::string& label = drawn[key];
        // The look follows the first name on the rectangle.
        const std::string first = label.substr(0, label.find(" / "));
        if (const auto shape = whiteShape(first)) {
            drawWhiteShape(img, x * scale, y * scale, w * scale, h * scale, *shape);
            continue;
        }
        const Rgb tint = panelTint(first);
        const auto rule = classify(sheet, first);
        if (rule) {
            // The ground goes straight into the image while the art goes into the layer, which is
            // laid over at the end and so lands on top.
            if (keepsPanelGround(rule->kind))
                drawPanel(img, x * scale, y * scale, w * scale, h * scale, tint, scale);
            art.draw(*rule, sheet, first, x, y, w, h, scale);
            continue;
        }
        // Counting only at scale 1 keeps the 2x pass from doubling the total. A shared rectangle
        // counts once, and single-pixel frames are left out.
        if (scale == 1 && w * h > 1) ++labelledPanels;
        drawPanel(img, x * scale, y * scale, w * scale, h * scale, tint, scale);
        drawLabel(img, x * scale, y * scale, w * scale, h * scale, label, tint, scale);
    }
    art.layOver(img);
    writePng(img, scale == 1 ? out : at2x(out));
}

// The counterpart of drawSheet for a single image: the picture fills the whole canvas, there is no
// white-shape case, and the output extension decides between JPEG and PNG.
void drawLoose(const std::string& sheet, const std::string& name, int w, int h, const fs::path& out,
               int scale) {
    Image img(w * scale, h * scale);
    const bool jpg = out.extension() == ".jpg";
    const Rgb tint = panelTint(name);
    const auto rule = classify(sheet, name);
    if (rule) {
        if (keepsPanelGround(rule->kind)) drawPanel(img, 0, 0, img.w, img.h, tint, scale);
        ArtLayer art(img.w, img.h);
        art.draw(*rule, sheet, name, 0, 0, w, h, scale);
        art.layOver(img);
    } else {
        if (scale == 1) ++labelledPanels;
        drawPanel(img, 0, 0, img.w, img.h, tint, scale, !jpg);
        // The last argument follows the base height, a sixth of it held between 10 and 28: a
        // height of 120 gives 20, 300 gives 28. The scale is passed separately, so h is not
        // multiplied here.
        drawLabel(img, 0, 0, img.w, img.h, name, tint, scale, std::min(28, std::max(10, h / 6)));
    }
    const fs::path file = scale == 1 ? out : at2x(out);
    if (jpg)
        writeJpg(img, file);
    else
        writePng(img, file);
}

// Three frames of equal width side by side: left cap, stretchable middle, right cap.
void drawPillSheet(int frameW, int frameH, const fs::path& out, int scale) {
    Image img(frameW * 3 * scale, frameH * scale);
    // One pill spans all three frames, so the pieces join without a seam. The last argument is
    // half the height but no more than one frame's width: at scale 1, white_90 with frames of 6 x
    // 45 gets 6 rather than 22.
    drawPill(img, 0, 0, img.w, img.h, std::min(frameH * scale / 2, frameW * scale));
    writePng(img, scale == 1 ? out : at2x(out));
}

void drawPortrait(const fs::path& out, int scale) {
    const int w = 600 * scale, h = 420 * scale;
    Image img(w, h);
    const Rgb tint{246, 206, 92};
    drawPanel(img, 0, 0, w, h, tint, scale * 4);
    // The two labels use overlapping areas: the upper three quarters for the large one and the
    // lower half for the small one.
    drawLabel(img, 0, 0, w, h * 3 / 4, "Quellorn", tint, scale, 72);
    drawLabel(img, 0, h / 2, w, h / 2, "loading", tint, scale, 24);
    writePng(img, scale == 1 ? out : at2x(out));
}

// Overwriting lets the generator run again into the same folder and lets real art replace
// placeholders.
void copyFile(const fs::path& from, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// Runs the jobs on a few threads; the first error stops the run.
void runAll(std::vector<std::function<void()>>& jobs) {
    // Shared by all workers: each takes the next index atomically, so no job runs twice and none
    // needs a lock to be claimed.
    std::atomic<size_t> next{0};
    std::mutex errMutex;
    std::string firstError;
    // hardware_concurrency may return 0 when the count is unknown; the clamp then still gives one
    // worker.
    const unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < n; ++t) {
        pool.emplace_back([&] {
            for (size_t i; (i = next++) < jobs.size();) {
                try {
                    jobs[i]();
                } catch (const std::exception& e) {
                    std::lock_guard lock(errMutex);
                    if (firstError.empty()) firstError = e.what();
                    // Moving the counter to the end stops workers from taking new jobs. Jobs
                    // already running on other threads still finish.
                    next = jobs.size();
                }
            }
        });
    }
    // The workers use this function's locals by reference, so all must be joined before it
    // returns. After the join firstError can be read without the lock.
    for (auto& t : pool) t.join();
    if (!firstError.empty()) throw std::runtime_error(firstError);
}

// Every sound file the game opens by name.
const char* const kEffects[] = {
    "open",         "close",      "takepok",      "flypok",     "putall",    "putDress",
    "clickEgg_1",   "clickEgg_2", "clickEgg_3",   "clickEgg_4", "upTree",    "upPok",
    "flybobs",      "clickPok",   "openWgtBonus", "showChest",  "openChest", "boxpolerwd",
    "boxpolerwdin", "purchase",   "mblock_fin",   "mblock_hit"};
// Each language adds four sounds, such as c1_en to c4_en, in build.
const char* const kLanguages[] = {"en"};

// The size is that of one frame in base units; the finished sheet is three frames wide, so
// white_90 comes out at 18 x 45 pixels at scale 1.
struct PillSheet {
    const char* name;
    int frameW, frameH;
};
const PillSheet kPills[] = {
    {"white_180", 44, 90}, {"white_156", 40, 78},      {"white_132", 36, 66},
    {"white_120", 30, 60}, {"white_104", 30, 52},      {"white_90", 6, 45},
    {"white_76", 22, 38},  {"bubble_160_off", 65, 80}, {"bubble_160_on", 65, 80}};

// The first four paths are required, which main checks before calling build.
struct Options {
    fs::path src, out, labelFont, fontDir;
    fs::path art;  // optional: real art copied over the placeholders
};

// Loads the catalogue, queues the output as independent jobs, runs them in parallel, then
// generates the rigs and copies real art on this thread. Any failure leaves as an exception, which
// main reports.
int build(const Options& o) {
    const auto t0 = std::chrono::steady_clock::now();
    // The jobs keep references to descriptors and images inside this vector, so it must stay alive
    // and unchanged until runAll returns.
    const std::vector<Descriptor> cat = loadCatalogue(o.src);
    if (SDL_Init(0) != 0) throw std::runtime_error(SDL_GetError());
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    // The label font is opened before any job starts, since the drawing jobs may put text on
    // panels.
    if (!initText(o.labelFont))
        throw std::runtime_error("cannot open label font " + o.labelFont.string());

    std::vector<std::function<void()>> jobs;
    size_t pictures = 0;
    for (const Descriptor& d : cat) {
        const fs::path rel = fs::relative(d.file, o.src);
        // `rel` is a local of this loop pass and is captured by value; `d` refers to an element of
        // cat, so capturing it by reference stays valid after the pass ends. The same split
        // applies to `scale` and `im` below.
        jobs.push_back([&, rel] { copyFile(d.file, o.out / "res" / rel); });
        if (d.isList) {
            for (const LooseImage& im : d.images) {
                for (int scale : {1, 2}) {
                    jobs.push_back([&, scale] {
                        drawLoose(d.dotted, im.name, im.width, im.height, o.out / im.path, scale);
                    });
                    // Counts catalogue pictures only, one per scale; the pill sheets and the
                    // portrait are not in the reported total.
                    ++pictures;
                }
            }
        } else {
            for (int scale : {1, 2}) {
                jobs.push_back([&, scale] { drawSheet(d, o.out / d.picturePath(), scale); });
                ++pictures;
            }
        }
    }
    for (const PillSheet& p : kPills) {
        for (int scale : {1, 2}) {
            jobs.push_back([&, scale] {
                drawPillSheet(p.frameW, p.frameH,
                              o.out / "res/bg_button" / (std::string(p.name) + ".png"), scale);
            });
        }
    }
    for (int scale : {1, 2})
        jobs.push_back([&, scale] { drawPortrait(o.out / "Portrait.png", scale); });
    for (const char* id : kEffects) {
        jobs.push_back([&, id] {
            writeWav(effectSound(id), o.out / "res/sounds" / (std::string(id) + ".mp3"));
        });
    }
    jobs.push_back([&] { writeWav(drumLoop(), o.out / "res/sounds/1.mp3"); });
    jobs.push_back([&] { writeWav(themeMusic(), o.out / "res/main_theme.mp3"); });
    for (const char* lang : kLanguages) {
        for (int k = 1; k <= 4; ++k) {
            // The name also seeds effectSound, so its pitch and length are derived from the number
            // and language together.
            const std::string name = "c" + std::to_string(k) + "_" + lang;
            jobs.push_back([&, name] {
                writeWav(effectSound(name), o.out / "res/congrat" / (name + ".mp3"));
            });
        }
    }
    // The game asks for its text face under one family name; Roboto stands in.
    for (const auto& font : {std::pair{"Roboto-Regular.ttf", "Rubik-regular.ttf"},
                             std::pair{"Roboto-Medium.ttf", "Rubik-medium.ttf"},
                             std::pair{"Roboto-Bold.ttf", "Rubik-bold.ttf"}}) {
        const char *from = font.first, *to = font.second;
        jobs.push_back([&, from, to] { copyFile(o.fontDir / from, o.out / "fonts" / to); });
    }
    // Adds further jobs to the same list, so it must come before runAll.
    particleJobs(o.out, jobs);
    runAll(jobs);
    // Runs only after every queued job has finished, as runAll joins its threads first.
    const int rigs = generateRigs({cat, o.out});
    size_t real = 0;
    // With no art folder given, or one that is not a directory, the placeholders simply stay.
    if (!o.art.empty() && fs::is_directory(o.art)) {
        for (const auto& e : fs::recursive_directory_iterator(o.art)) {
            if (!e.is_regular_file()) continue;
            // Copied last so that real art wins. The path below the art folder is kept:
            // A/res/x.png replaces res/x.png under the output folder. A file with no placeholder
            // is added too.
            copyFile(e.path(), o.out / fs::relative(e.path(), o.art));
            ++real;
        }
        std::printf("assetgen: %zu files of real art from %s\n", real, o.art.c_str());
    }
    shutdownText();
    IMG_Quit();
    SDL_Quit();
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf(
        "assetgen: %zu descriptors, %zu pictures, %d rigs into %s in %.1f s; %d frames still "
        "labelled panels\n",
        cat.size(), pictures, rigs, o.out.c_str(), secs, labelledPanels.load());
    return 0;
}

// Rewrites each descriptor in place, one after another. Coordinates and sheet size change, while
// names, frame sizes, trim data and record order stay.
int packFiles(const std::vector<fs::path>& files) {
    for (const fs::path& file : files) {
        // Only the relative layout matters here; the dotted name is not needed.
        Descriptor d = loadDescriptor(file, "", false);
        // A list has nothing to lay out, so it is only written back in the standard format.
        if (d.isList) {
            writeDescriptor(d, file);
            continue;
        }
        // Frames on one rectangle are one picture.
        std::map<std::tuple<int, int, int, int>, size_t> pictureOf;
        std::vector<PackItem> items;
        std::vector<size_t> frameItem;
        for (const Frame& f : d.frames) {
            auto key = std::make_tuple(f.x, f.y, f.width, f.height);
            // items.size() is the index the new item is about to get, so the push must follow
            // directly. Frames on rectangles P, P, Q give two items and a frameItem of 0, 0, 1.
            auto [it, fresh] = pictureOf.try_emplace(key, items.size());
            if (fresh) items.push_back({f.width, f.height, 0, 0});
            frameItem.push_back(it->second);
        }
        const PackResult r = packGrowing(items, d.sheetWidth, d.sheetHeight);
        if (r.grown) {
            std::printf("note: %s does not fit %d x %d; packed into %d x %d\n", file.c_str(),
                        d.sheetWidth, d.sheetHeight, r.width, r.height);
        }
        // The packed size replaces the old one even when the sheet did not grow.
        d.sheetWidth = r.width;
        d.sheetHeight = r.height;
        for (size_t i = 0; i < d.frames.size(); ++i) {
            // Frames with the same item receive the same position and so keep sharing one
            // rectangle.
            d.frames[i].x = items[frameItem[i]].x;
            d.frames[i].y = items[frameItem[i]].y;
        }
        writeDescriptor(d, file);
        // Reads the file back from disk with full checks, so an overlap or a frame outside the
        // sheet stops the run with an error.
        loadDescriptor(file, "", true);  // the result must pass the checks
    }
    return 0;
}

// Returns 2 for a wrong command line, which scripts can tell from 1 for a failed run and 0 for
// success.
int usage() {
    std::fprintf(
        stderr,
        "usage: assetgen build --src DIR --out DIR --label-font TTF --font-dir DIR [--art DIR]\n"
        "       assetgen pack DESCRIPTOR.json...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    try {
        const std::string cmd = argv[1];
        if (cmd == "pack") {
            // argc is at least 2 here, so the range is valid; with no files named it is empty and
            // the command succeeds without doing anything.
            std::vector<fs::path> files(argv + 2, argv + argc);
            return packFiles(files);
        }
        if (cmd != "build") return usage();
        Options o;
        // Options come as pairs of flag and value in any order; a repeated flag keeps its last
        // value, and an unknown one prints the usage text.
        for (int i = 2; i + 1 < argc; i += 2) {
            const std::string k = argv[i];
            if (k == "--src")
                o.src = argv[i + 1];
            else if (k == "--out")
                o.out = argv[i + 1];
            else if (k == "--label-font")
                o.labelFont = argv[i + 1];
            else if (k == "--font-dir")
                o.fontDir = argv[i + 1];
            else if (k == "--art")
                o.art = argv[i + 1];
            else
                return usage();
        }
        if (o.src.empty() || o.out.empty() || o.labelFont.empty() || o.fontDir.empty())
            return usage();
        return build(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "assetgen: %s\n", e.what());
        return 1;
    }
}
