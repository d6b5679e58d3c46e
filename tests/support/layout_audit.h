#pragma once
// The layout audit: what a player sees of one window (or of the whole screen), checked from the
// frame the game really draws. For every visible text: inside the window's frame and the screen,
// not over another text, and at least 4.5:1 in luminance against what lies under it (3:1 for
// large text). For every
// button: inside the frame and the screen, and its hit area where it is drawn (a touch at its
// middle reaches it). The pixels come from the software renderer the screenshots use.
//
// The findings the game accepts are listed once, in `exceptions()`, each with its reason.

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/backend/sdl/drawer.h"
#include "engine/backend/sdl/offscreen.h"
#include "engine/display/drawlist.h"
#include "engine/display/object.h"
#include "engine/particles/emitter.h"
#include "engine/runtime/engine.h"
#include "engine/widget/scrollview.h"
#include "game/imghelper_buttons.h"
#include "game/ql.h"
#include "game/widgets/controlwidget.h"
#include "game/widgets/wgt_shop.h"
#include "support/frame_finder.h"

namespace layoutaudit {

// A case's name as a test name: letters and digits, anything else an underscore.
struct CaseName {
    template <class Info>
    std::string operator()(const Info& i) const {
        std::string n = i.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    }
};

// One thing the audit found.
struct Finding {
    std::string window;   // what was audited ("mainmenu", "hud", ...)
    std::string check;    // "frame", "screen", "overlap", "contrast", "hit", "small", "picture",
                          // "under", "over", "gap", "edge", "sparkles"
    std::string subject;  // the text, or the button's name or text
    std::string detail;
    std::array<int, 3> ground{-1, -1, -1};  // a contrast finding: the ground under the glyphs
    bool onFrame = false;                   // ... and that ground is the window's own colour
    double alpha = 1;                       // the text's opacity
};

// A finding the game accepts. `window` "*" stands for every audit; `subject` is matched as a part
// of the finding's subject ("" matches every subject).
struct Exception {
    const char* window;
    const char* check;
    const char* subject;
    const char* reason;
    std::array<int, 3> ground{-1, -1, -1};  // a contrast exception: only on this ground (±6)
    bool onFrame = false;                   // only on the window's own colour
    double maxAlpha = 1;                    // only for texts at most this opaque
    bool pricesOnly = false;                // only for prices ("60a", "19.2a", "2700")
};

inline const std::vector<Exception>& exceptions() {
    static const std::vector<Exception> list{
        {"shop*", "frame", "_tab",
         "the tab buttons stand above the window, only their bottoms tucked behind its top "
         "edge"},
        {"*",
         "contrast",
         "",
         "white text straight on the window's own colour: both are the game's, and several "
         "(the missions' yellow, the green reward windows) give less than 3:1 without the "
         "real fonts' outlines",
         {-1, -1, -1},
         true},
        {"*",
         "contrast",
         "",
         "white on the green claim buttons (0, 179, 4) is 2.8:1: the game's button colour",
         {0, 179, 4}},
        {"*",
         "contrast",
         "",
         "white on the orange advert buttons (255, 108, 0) is 2.8:1: the game's button colour",
         {255, 108, 0}},
        {"daily*",
         "contrast",
         "",
         "a day already received fades its label and amount to 0.68 on purpose",
         {-1, -1, -1},
         false,
         0.7},
        {"settings", "contrast", "", "the switches' own green under white text", {57, 181, 74}},
        {"settings", "contrast", "", "the switches' own grey under white text", {172, 172, 172}},
        {"rate", "contrast", "", "the pop-up's green answer under white text", {57, 181, 74}},
        {"rate", "contrast", "", "the pop-up's grey answer under white text", {172, 172, 172}},
        {"shop*",
         "contrast",
         "",
         "the upgrade card's values band under white text: the eggs tab's own colours",
         {144, 136, 255}},
        {"shop*",
         "contrast",
         "",
         "the egg card's own violet under its white description and upgrade label: the eggs "
         "tab's own colours, 4.1:1",
         {116, 107, 238}},
        {"missions*",
         "contrast",
         "",
         "the weekly row's cream under its orange texts: the missions window's own colours",
         {255, 252, 236}},
        // The audit shows each text in its longest language: these two name the ground, not the
        // wording.
        {"achievments",
         "contrast",
         "",
         "a claim button that cannot be claimed yet is muted on purpose",
         {109, 150, 1}},
        {"daily-seen",
         "contrast",
         "",
         "opened only to look, the claim button is muted on purpose",
         {255, 47, 91}},
        // Texts that stand on a picture: its colours are the placeholder art's, not a ground the
        // window chose.
        {"tutorialbonus", "contrast", "+3", "the count stands on the reward box's effect"},
        {"fb_friends", "contrast", "", "the rank stands on the row's picture"},
        {"cograt_mission",
         "contrast",
         "",
         "the header stands on its plate picture",
         {223, 128, 232}},
        {"noseeds",
         "contrast",
         "",
         "the advert button waiting out its cooldown shows the countdown in its muted look",
         {255, 166, 10}},
        {"freetimebox",
         "contrast",
         "",
         "the box's claim button waiting for its time shows the countdown in its muted look",
         {138, 212, 42}},
        {"collections",
         "contrast",
         "",
         "the locked label stands on the entry's picture",
         {255, 242, 179}},
        {"history", "contrast", "", "the level stands on its star picture"},
        {"history", "picture", " over star_menu", "the level number stands on its star picture"},
        {"collections", "picture", " over art_",
         "the locked label stands over the middle of each entry's picture"},
        {"loginFB", "contrast", "", "the captions stand on the hat picture above the window"},
        {"invated_FB", "contrast", "", "the texts stand on the hat picture above the window"},
        // The main scene's fixed layers.
        {"main-*",
         "contrast",
         "",
         "white on the achievement bubble's green (129, 189, 36) is 2.3:1: the game's bubble "
         "colours",
         {129, 189, 36}},
        {"*",
         "contrast",
         "",
         "the sun tree's pay board shows its price muted while the candies fall short of it",
         {80, 94, 84}},
        {"main-*", "screen", "backscroll",
         "the forest back button waits beyond the right edge until the view is in the forest"},
        {"main-*", "frame", "backscroll",
         "the forest back button waits beyond the right edge until the view is in the forest"},
        {"shop*",
         "contrast",
         "",
         "a price button switched off shows its price in its own border colour: muted on "
         "purpose until the balance covers it",
         {-1, -1, -1},
         false,
         1,
         true},
    };
    return list;
}

inline bool isPrice(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.')) ++i;
    if (i == 0) return false;
    while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
    return i == s.size();
}

inline bool excepted(const Finding& f) {
    for (const auto& e : exceptions()) {
        const std::string w = e.window;
        if (w != "*" && w != f.window &&
            !(w.back() == '*' && f.window.rfind(w.substr(0, w.size() - 1), 0) == 0))
            continue;
        if (e.onFrame && !f.onFrame) continue;
        if (f.alpha > e.maxAlpha) continue;
        if (e.pricesOnly && !isPrice(f.subject)) continue;
        if (e.check != f.check) continue;
        if (f.subject.find(e.subject) == std::string::npos) continue;
        if (e.ground[0] >= 0) {
            bool near = true;
            for (int k = 0; k < 3; ++k) near = near && std::abs(e.ground[k] - f.ground[k]) <= 6;
            if (!near) continue;
        }
        return true;
    }
    return false;
}

// Relative luminance of an sRGB colour (0..255 channels).
inline double luminance(int r, int g, int b) {
    auto lin = [](int c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}
inline double contrast(double l1, double l2) {
    return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

// A software renderer whose pixels can be read.
class Canvas {
public:
    Canvas(int w, int h) : w_(w), h_(h) {
        s_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (s_) r_ = SDL_CreateSoftwareRenderer(s_);
        if (r_) d_ = std::make_unique<eng::SdlDrawer>(r_, s_);
    }
    ~Canvas() {
        d_.reset();
        if (r_) SDL_DestroyRenderer(r_);
        if (s_) SDL_FreeSurface(s_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    bool ok() const { return d_ != nullptr; }
    int width() const { return w_; }
    int height() const { return h_; }
    void render(const eng::DrawList& list, const eng::View& view) {
        if (!d_) return;
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
        d_->clear(0, 0, 0, 255);
        d_->draw(list, view);
        SDL_RenderFlush(r_);
    }
    // ARGB8888 pixel.
    uint32_t at(int x, int y) const {
        return static_cast<const uint32_t*>(s_->pixels)[y * (s_->pitch / 4) + x];
    }
    static int red(uint32_t p) { return static_cast<int>((p >> 16) & 255); }
    static int green(uint32_t p) { return static_cast<int>((p >> 8) & 255); }
    static int blue(uint32_t p) { return static_cast<int>(p & 255); }
    double lum(int x, int y) const {
        const uint32_t p = at(x, y);
        return luminance(red(p), green(p), blue(p));
    }

private:
    int w_, h_;
    SDL_Surface* s_ = nullptr;
    SDL_Renderer* r_ = nullptr;
    std::unique_ptr<eng::SdlDrawer> d_;
};

inline bool within(const eng::DisplayObject* o, const eng::DisplayObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

// What the containers (scroll views and other clipping groups) above an object let show.
inline eng::Bounds clipOf(const eng::DisplayObject& o) {
    eng::Bounds b{-1e300, -1e300, 1e300, 1e300};
    for (const eng::DisplayObject* p = o.parent(); p; p = p->parent())
        if (dynamic_cast<const eng::Container*>(p)) b = b.intersect(p->contentBounds());
    return b;
}

inline bool shown(const eng::DisplayObject& o) {
    return o.onStage() && o.isVisible && o.worldAlpha() >= 0.05;
}

inline std::string boxText(const eng::Bounds& b) {
    std::ostringstream s;
    s << "(" << std::lround(b.xMin) << ", " << std::lround(b.yMin) << ") - (" << std::lround(b.xMax)
      << ", " << std::lround(b.yMax) << ")";
    return s.str();
}

inline eng::Bounds screenOf(eng::Engine& engine) {
    const eng::Screen& sc = engine.screen();
    return {sc.screenOriginX, sc.screenOriginY, sc.screenOriginX + sc.visibleWidth,
            sc.screenOriginY + sc.visibleHeight};
}

inline bool inside(const eng::Bounds& in, const eng::Bounds& out, double slack = 1) {
    return in.xMin >= out.xMin - slack && in.yMin >= out.yMin - slack &&
           in.xMax <= out.xMax + slack && in.yMax <= out.yMax + slack;
}

// An object by its name, or by the nearest named group it stands in.
inline std::string nameOf(const eng::DisplayObject& o) {
    if (!o.name.empty()) return o.name;
    for (const eng::DisplayObject* a = o.parent(); a; a = a->parent())
        if (!a->name.empty()) return "an object in " + a->name;
    return "an unnamed object";
}

// The first text below an object, for naming a button.
inline std::string firstText(const eng::DisplayObject& o) {
    if (auto* t = dynamic_cast<const eng::Text*>(&o)) return t->text();
    if (auto* g = dynamic_cast<const eng::Group*>(&o))
        for (const auto& c : g->children()) {
            std::string s = firstText(*c);
            if (!s.empty()) return s;
        }
    return {};
}

// The press button an object belongs to: itself or the nearest group above it that is one.
inline const eng::DisplayObject* buttonOf(const eng::DisplayObject& o) {
    for (const eng::DisplayObject* a = &o; a; a = a->parent())
        if (ql::getPressButton(*a)) return a;
    return nullptr;
}

struct Subject {
    eng::ObjectPtr root;  // what belongs to the audited window
    eng::Bounds frame;    // the window's frame in content units
    std::string name;     // names the findings and the picture
    // The window's own frame when it is not the root's first piece: what is drawn before it
    // stands behind the window.
    const eng::DisplayObject* backing = nullptr;
};

// The font size from which a text counts as large for the contrast it needs.
inline constexpr int kLargeText = 24;

struct Options {
    std::filesystem::path picture;  // written when set
    // The lowest contrast a text may stand at; large text (a font of kLargeText units or more)
    // reads at a lower one.
    double minContrast = 4.5;
    double minContrastLarge = 3.0;
    // When set, the least a text may be shrunk to (a share of its font's size) to fit its place:
    // smaller, it no longer reads beside the texts around it.
    double minFontShare = 0;
    // A text of which nothing shows (a layer in front covers it whole) is not audited: the
    // meadow under the HUD and the tutorial's board.
    bool skipHidden = false;
    // The least room between a text and a picture beside it on the same button (a label and
    // its icon), and between a button and its window's bottom edge; content units.
    double minGap = 5;
    double minEdge = 12;
    // When set, only these checks fail; the other findings are printed as notes.
    std::vector<std::string> only;
};

// The main scene is no window: its world scrolls past the screen's edges and stands on drawn
// art. Its pictures enforce that no texts overlap or are drawn over; the rest is printed.
inline Options sceneOptions() { return {.only = {"overlap", "covered"}}; }

namespace detail {

struct TextMask {
    std::string text;
    bool large = false;
    double alpha = 1;
    double font = 0;  // the font's size
    double size = 0;  // ... as drawn, content units
    const eng::DisplayObject* source = nullptr;
    eng::Bounds box;                   // the drawn glyphs, content units
    int x0 = 0, y0 = 0, w = 0, h = 0;  // the mask's pixel rectangle
    std::vector<uint8_t> cover;        // glyph coverage 0..255
    std::vector<uint8_t> seen;         // 1 where the glyphs are not drawn over
    bool shows(int x, int y) const {
        if (x < x0 || y < y0 || x >= x0 + w || y >= y0 + h) return false;
        return seen[static_cast<size_t>((y - y0) * w + (x - x0))] != 0;
    }
    uint8_t at(int x, int y) const {
        if (x < x0 || y < y0 || x >= x0 + w || y >= y0 + h) return 0;
        return cover[static_cast<size_t>((y - y0) * w + (x - x0))];
    }
};

inline std::string clip(std::string s) {
    for (char& c : s)
        if (c == '\n') c = ' ';
    return s.size() > 60 ? s.substr(0, 57) + "..." : s;
}

}  // namespace detail

// Audits what `subject.root` draws on the engine's current frame. Particle emitters are hidden
// for the pictures the checks read: their sparkles move and are no ground for a text.
inline std::vector<Finding> audit(eng::Engine& engine, const Subject& subject,
                                  const Options& opt = {}) {
    std::vector<Finding> out;
    auto add = [&](std::string check, std::string what, std::string detail,
                   std::array<int, 3> groundColour = {-1, -1, -1}) {
        out.push_back({subject.name, std::move(check), detail::clip(std::move(what)),
                       std::move(detail), groundColour});
    };
    const eng::Screen& sc = engine.screen();
    const eng::Bounds screen{sc.screenOriginX, sc.screenOriginY, sc.screenOriginX + sc.visibleWidth,
                             sc.screenOriginY + sc.visibleHeight};

    // The emitters stay out of the pictures the checks read. Where the sparkles of the
    // subject's own emitters stand now, for the texts they are drawn over.
    struct Sparkles {
        const eng::DisplayObject* emitter;
        std::vector<eng::Point> at;  // each sparkle's middle, content units
    };
    std::vector<Sparkles> sparkles;
    std::vector<std::pair<eng::DisplayObject*, bool>> hidden;
    std::function<void(eng::DisplayObject&)> hideEmitters = [&](eng::DisplayObject& o) {
        if (auto* fx = dynamic_cast<eng::ParticleEmitter*>(&o)) {
            if (fx->isVisible && fx->worldAlpha() >= 0.05 && within(fx, subject.root.get())) {
                Sparkles sp{fx, {}};
                for (const auto& p : fx->system().particles())
                    if (p.size > 0 && p.color.a > 0.1f)
                        sp.at.push_back(fx->localToContent(p.x, p.y));
                sparkles.push_back(std::move(sp));
            }
            hidden.emplace_back(&o, o.isVisible);
            o.isVisible = false;
            return;
        }
        if (auto* g = dynamic_cast<eng::Group*>(&o))
            for (const auto& c : g->children()) hideEmitters(*c);
    };
    if (opt.picture.empty() == false) {
        std::filesystem::create_directories(opt.picture.parent_path());
        eng::saveScreenshotPng(engine.render(), sc, opt.picture.string());
    }
    hideEmitters(engine.stage());
    const eng::DrawList full = engine.render();
    for (auto& [o, v] : hidden) o->isVisible = v;

    const int pw = static_cast<int>(std::lround(sc.contentWidth * sc.scale));
    const int ph = static_cast<int>(std::lround(sc.contentHeight * sc.scale));
    const eng::View view{sc.scale, 0, 0};
    Canvas all(pw, ph), ground(pw, ph), one(pw, ph), seen(pw, ph);
    if (!all.ok() || !ground.ok() || !one.ok() || !seen.ok()) {
        add("setup", "", "no software renderer");
        return out;
    }
    all.render(full, view);
    eng::DrawList noText = full;
    std::erase_if(noText.cmds,
                  [](const eng::DrawCmd& c) { return c.kind == eng::DrawCmd::Kind::Text; });
    ground.render(noText, view);
    // The window's own colour: just inside the frame's left edge, halfway down.
    uint32_t frameColour = 0;
    {
        const int fx = static_cast<int>((subject.frame.xMin + 14) * sc.scale);
        const int fy = static_cast<int>((subject.frame.yMin + subject.frame.yMax) / 2 * sc.scale);
        if (fx >= 0 && fy >= 0 && fx < pw && fy < ph) frameColour = ground.at(fx, fy);
    }
    auto nearColour = [](uint32_t a, uint32_t b) {
        return std::abs(Canvas::red(a) - Canvas::red(b)) <= 8 &&
               std::abs(Canvas::green(a) - Canvas::green(b)) <= 8 &&
               std::abs(Canvas::blue(a) - Canvas::blue(b)) <= 8;
    };

    // The texts of the subject, each as the glyphs it draws.
    std::vector<detail::TextMask> masks;
    for (size_t i = 0; i < full.texts.size(); ++i) {
        const eng::TextRun& run = full.texts[i];
        const auto* src = dynamic_cast<const eng::Text*>(run.source);
        if (!src || !within(src, subject.root.get()) || !shown(*src)) continue;
        if (src->text().find_first_not_of(" \n\t") == std::string::npos) continue;
        eng::DrawList solo;
        solo.texts.push_back(run);
        solo.texts.back().color = {1, 1, 1, 1};
        eng::DrawCmd cmd;
        cmd.kind = eng::DrawCmd::Kind::Text;
        cmd.text = 0;
        solo.cmds.push_back(cmd);
        one.render(solo, view);
        const eng::Bounds cb = src->contentBounds().intersect(clipOf(*src));
        if (cb.empty()) continue;
        detail::TextMask m;
        m.text = src->text();
        m.large = src->fontSize() >= kLargeText;
        m.alpha = src->worldAlpha();
        m.source = src;
        m.font = src->fontSize();
        if (const double lh = src->localBounds().height(); lh > 0)
            m.size = src->fontSize() * src->contentBounds().height() / lh;
        const eng::Bounds pb{
            std::floor((cb.xMin - 4) * sc.scale), std::floor((cb.yMin - 4) * sc.scale),
            std::ceil((cb.xMax + 4) * sc.scale), std::ceil((cb.yMax + 4) * sc.scale)};
        const eng::Bounds clipPx{
            std::floor(clipOf(*src).xMin * sc.scale), std::floor(clipOf(*src).yMin * sc.scale),
            std::ceil(clipOf(*src).xMax * sc.scale), std::ceil(clipOf(*src).yMax * sc.scale)};
        m.x0 = std::max(0, static_cast<int>(std::max(pb.xMin, clipPx.xMin)));
        m.y0 = std::max(0, static_cast<int>(std::max(pb.yMin, clipPx.yMin)));
        const int x1 = std::min(pw, static_cast<int>(std::min(pb.xMax, clipPx.xMax)));
        const int y1 = std::min(ph, static_cast<int>(std::min(pb.yMax, clipPx.yMax)));
        m.w = std::max(0, x1 - m.x0);
        m.h = std::max(0, y1 - m.y0);
        m.cover.assign(static_cast<size_t>(m.w * m.h), 0);
        eng::Bounds glyphs = eng::Bounds::none();
        for (int y = m.y0; y < y1; ++y)
            for (int x = m.x0; x < x1; ++x) {
                const int v = Canvas::red(one.at(x, y));
                m.cover[static_cast<size_t>((y - m.y0) * m.w + (x - m.x0))] =
                    static_cast<uint8_t>(v);
                if (v >= 64)
                    glyphs.add(eng::Bounds{x / sc.scale, y / sc.scale, (x + 1) / sc.scale,
                                           (y + 1) / sc.scale});
            }
        if (glyphs.empty()) continue;  // clipped away, or nothing drawn
        m.box = glyphs;
        // Where the text shows through what is drawn over it: the picture without texts but
        // this one, in magenta, against the picture without texts.
        eng::DrawList alone = noText;
        alone.cmds.clear();
        for (const auto& c : full.cmds)
            if (c.kind != eng::DrawCmd::Kind::Text || c.text == static_cast<int>(i))
                alone.cmds.push_back(c);
        alone.texts = full.texts;
        alone.texts[i].color = {1, 0, 1, alone.texts[i].color.a};
        seen.render(alone, view);
        m.seen.assign(m.cover.size(), 0);
        for (int y = m.y0; y < y1; ++y)
            for (int x = m.x0; x < x1; ++x) {
                const uint32_t a = seen.at(x, y), b = ground.at(x, y);
                const int d = std::abs(Canvas::red(a) - Canvas::red(b)) +
                              std::abs(Canvas::green(a) - Canvas::green(b)) +
                              std::abs(Canvas::blue(a) - Canvas::blue(b));
                m.seen[static_cast<size_t>((y - m.y0) * m.w + (x - m.x0))] = d > 60;
            }
        if (opt.skipHidden) {
            bool anySeen = false;
            for (size_t k = 0; k < m.cover.size() && !anySeen; ++k)
                anySeen = m.cover[k] >= 128 && m.seen[k];
            if (!anySeen) continue;
        }
        masks.push_back(std::move(m));
    }

    // The pictures beneath the texts: where each object comes in the order they are drawn, and
    // the middle of every picture (an icon, an item, a figure; not a ground for texts) of the
    // subject.
    std::map<const eng::DisplayObject*, int> order;
    {
        int n = 0;
        std::function<void(const eng::DisplayObject&)> number = [&](const eng::DisplayObject& o) {
            order[&o] = n++;
            if (auto* g = dynamic_cast<const eng::Group*>(&o))
                for (const auto& c : g->children()) number(*c);
        };
        number(engine.stage());
    }
    struct Middle {
        std::string frame;
        int order;
        eng::Bounds whole, middle;  // the picture, and its middle third; content units
        const eng::DisplayObject* source = nullptr;
    };
    std::vector<Middle> middles;
    // The opaque grounds (boards, plates, window pieces): one drawn between a picture and a text
    // hides the picture there.
    std::vector<std::pair<int, eng::Bounds>> grounds;
    std::function<void(const eng::ObjectPtr&)> pictures = [&](const eng::ObjectPtr& o) {
        if (!o->isVisible || o->alpha < 0.05) return;
        if (auto* img = dynamic_cast<const eng::Image*>(o.get()); img && shown(*img)) {
            const eng::Bounds b = img->contentBounds().intersect(clipOf(*img));
            const auto f = framefinder::FrameFinder::shared().find(*img);
            if (f && framefinder::hidesBeneath(*f) && img->worldAlpha() >= 0.95)
                grounds.emplace_back(order[img], b);
            if (f && !framefinder::isGround(*f) && b.width() >= 16 && b.height() >= 16 &&
                img->worldAlpha() >= 0.3)
                middles.push_back({f->name,
                                   order[img],
                                   b,
                                   {b.xMin + b.width() / 3, b.yMin + b.height() / 3,
                                    b.xMax - b.width() / 3, b.yMax - b.height() / 3},
                                   img});
        }
        if (auto g = std::dynamic_pointer_cast<eng::Group>(o))
            for (const auto& c : g->children()) pictures(c);
    };
    pictures(subject.root);

    for (size_t i = 0; i < masks.size(); ++i) {
        const auto& m = masks[i];
        if (!inside(m.box, subject.frame))
            add("frame", m.text,
                "drawn at " + boxText(m.box) + ", frame " + boxText(subject.frame));
        if (!inside(m.box, screen))
            add("screen", m.text, "drawn at " + boxText(m.box) + ", screen " + boxText(screen));
        if (m.size > 0 && m.size < opt.minFontShare * m.font) {
            std::ostringstream d;
            d.precision(1);
            d << std::fixed << "its font of " << m.font << " drawn at " << m.size << " units, at "
              << boxText(m.box);
            add("small", m.text, d.str());
        }
        // Over a picture's middle the glyphs hide what the picture shows; a picture drawn over
        // the glyphs hides the text.
        for (const Middle& p : middles) {
            const bool over = p.order < order[m.source];
            const eng::Bounds both = m.box.intersect(over ? p.middle : p.whole);
            if (both.empty()) continue;
            if (over && std::any_of(grounds.begin(), grounds.end(), [&](const auto& g) {
                    return g.first > p.order && g.first < order[m.source] &&
                           inside(both, g.second, 0);
                }))
                continue;
            int n = 0;
            for (int y = static_cast<int>(both.yMin * sc.scale);
                 y < static_cast<int>(both.yMax * sc.scale); ++y)
                for (int x = static_cast<int>(both.xMin * sc.scale);
                     x < static_cast<int>(both.xMax * sc.scale); ++x)
                    if (m.at(x, y) >= 128 && m.shows(x, y) == over) ++n;
            if (n > 8) {
                add("picture", m.text + (over ? " over " : " under ") + p.frame,
                    (over ? "over the middle " : "under the picture ") +
                        boxText(over ? p.middle : p.whole) + ", at " + boxText(m.box));
                break;
            }
        }
        // Sparkles drawn over the glyphs blot the letters they cross: an emitter over a text
        // stands beneath it.
        for (const Sparkles& sp : sparkles) {
            if (order[sp.emitter] < order[m.source]) continue;
            const auto n = std::count_if(sp.at.begin(), sp.at.end(), [&](const eng::Point& p) {
                return m.box.contains(p.x, p.y);
            });
            if (n >= 2)
                add("sparkles", m.text,
                    std::to_string(n) + " sparkles drawn over its glyphs at " + boxText(m.box));
        }
        // A label and the icon beside it on one button: with no room between them the last
        // letter runs into the picture.
        if (const eng::DisplayObject* button = buttonOf(*m.source))
            for (const Middle& p : middles) {
                if (buttonOf(*p.source) != button) continue;
                const double rows =
                    std::min(m.box.yMax, p.whole.yMax) - std::max(m.box.yMin, p.whole.yMin);
                if (rows < std::min(m.box.height(), p.whole.height()) / 2) continue;
                const double gap = p.whole.xMin >= m.box.xMin ? p.whole.xMin - m.box.xMax
                                                              : m.box.xMin - p.whole.xMax;
                if (gap < opt.minGap) {
                    std::ostringstream d;
                    d.precision(1);
                    d << std::fixed << gap << " units from " << p.frame << " " << boxText(p.whole)
                      << ", at " << boxText(m.box);
                    add("gap", m.text, d.str());
                }
            }
        // Contrast: the drawn glyph pixels against the picture without texts.
        struct Px {
            double ratio;
            uint32_t ground;
        };
        std::vector<Px> ratios;
        for (int y = m.y0; y < m.y0 + m.h; ++y)
            for (int x = m.x0; x < m.x0 + m.w; ++x) {
                if (m.at(x, y) < 200) continue;
                ratios.push_back({contrast(all.lum(x, y), ground.lum(x, y)), ground.at(x, y)});
            }
        if (!ratios.empty()) {
            std::sort(ratios.begin(), ratios.end(),
                      [](const Px& a, const Px& b) { return a.ratio < b.ratio; });
            const Px median = ratios[ratios.size() / 2];
            // A quarter of the glyphs unseen: something is drawn over the text.
            const double low = ratios[ratios.size() / 4].ratio;
            const std::array<int, 3> rgb{Canvas::red(median.ground), Canvas::green(median.ground),
                                         Canvas::blue(median.ground)};
            std::ostringstream d;
            d.precision(2);
            d << std::fixed << "median " << median.ratio << ":1 on (" << rgb[0] << ", " << rgb[1]
              << ", " << rgb[2] << "), lowest quarter " << low << ":1, at " << boxText(m.box);
            if (median.ratio < (m.large ? opt.minContrastLarge : opt.minContrast)) {
                add("contrast", m.text, d.str(), rgb);
                out.back().onFrame = frameColour != 0 && nearColour(median.ground, frameColour);
                out.back().alpha = m.alpha;
            } else if (low < 1.5)
                add("covered", m.text, d.str());
        }
        for (size_t j = i + 1; j < masks.size(); ++j) {
            const auto& n = masks[j];
            const eng::Bounds both = m.box.intersect(n.box);
            if (both.empty()) continue;
            int shared = 0;
            for (int y = std::max(m.y0, n.y0); y < std::min(m.y0 + m.h, n.y0 + n.h); ++y)
                for (int x = std::max(m.x0, n.x0); x < std::min(m.x0 + m.w, n.x0 + n.w); ++x)
                    if (m.at(x, y) >= 96 && n.at(x, y) >= 96 && m.shows(x, y) && n.shows(x, y))
                        ++shared;
            if (shared > 3)
                add("overlap", m.text + " / " + n.text,
                    std::to_string(shared) + " pixels in common near " + boxText(both));
        }
    }

    // The buttons.
    std::function<void(const eng::ObjectPtr&)> walk = [&](const eng::ObjectPtr& o) {
        if (!o->isVisible) return;
        if (ql::getPressButton(*o) && shown(*o)) {
            const eng::Bounds drawn = o->contentBounds();
            const eng::Bounds visible = drawn.intersect(clipOf(*o));
            const double cx = (drawn.xMin + drawn.xMax) / 2, cy = (drawn.yMin + drawn.yMax) / 2;
            std::string what = firstText(*o);
            if (what.empty()) what = o->name;
            // Unnamed: by the nearest named group it stands in.
            for (const eng::DisplayObject* a = o->parent(); what.empty() && a; a = a->parent())
                if (!a->name.empty()) what = "a button in " + a->name;
            if (what.empty()) what = "a button";
            // What a scroll view cuts off is not drawn: only the part it shows counts.
            if (!visible.empty() && visible.contains(cx, cy)) {
                if (!inside(visible, subject.frame))
                    add("frame", what,
                        "button at " + boxText(visible) + ", frame " + boxText(subject.frame));
                if (!inside(visible, screen))
                    add("screen", what,
                        "button at " + boxText(visible) + ", screen " + boxText(screen));
                // Inside the frame but against its bottom: the button reads as cut off by the
                // window's edge.
                if (inside(visible, subject.frame) && inside(drawn, visible, 0) &&
                    subject.frame.yMax - visible.yMax < opt.minEdge)
                    add("edge", what,
                        "button at " + boxText(visible) + ", frame " + boxText(subject.frame));
                const eng::DisplayObject* first = nullptr;
                for (const auto& h : engine.hitTest(cx, cy))
                    if (h->hasTouchListeners()) {
                        first = h.get();
                        break;
                    }
                if (!first || !within(first, o.get()))
                    add("hit", what,
                        "a touch at its middle (" + std::to_string(std::lround(cx)) + ", " +
                            std::to_string(std::lround(cy)) + ") reaches " +
                            (first ? nameOf(*first) : std::string("nothing")));
            }
        }
        if (auto g = std::dynamic_pointer_cast<eng::Group>(o))
            for (const auto& c : g->children()) walk(c);
    };
    walk(subject.root);

    // A text that runs under a button drawn over it (a long line cut off by the button beside
    // it) cannot be read whole.
    std::vector<std::pair<const eng::DisplayObject*, eng::Bounds>> buttons;
    std::function<void(const eng::ObjectPtr&)> collect = [&](const eng::ObjectPtr& o) {
        if (!o->isVisible) return;
        if (ql::getPressButton(*o) && shown(*o)) {
            const eng::Bounds b = o->contentBounds().intersect(clipOf(*o));
            if (!b.empty()) buttons.emplace_back(o.get(), b);
        }
        if (auto g = std::dynamic_pointer_cast<eng::Group>(o))
            for (const auto& c : g->children()) collect(c);
    };
    collect(subject.root);
    // The window's frame: what is drawn before it stands behind the window.
    const eng::DisplayObject* backing = subject.backing;
    if (auto* g = dynamic_cast<const eng::Group*>(subject.root.get());
        !backing && g && g->numChildren() > 0)
        backing = g->child(0).get();
    for (size_t i = 0; i < full.texts.size(); ++i) {
        const auto* src = dynamic_cast<const eng::Text*>(full.texts[i].source);
        if (!src || !within(src, subject.root.get()) || !shown(*src)) continue;
        const auto m = std::find_if(masks.begin(), masks.end(), [&](const detail::TextMask& t) {
            return t.text == src->text();
        });
        if (m == masks.end()) continue;
        for (const auto& [button, b] : buttons) {
            if (within(src, button)) continue;
            const eng::Bounds both = m->box.intersect(b);
            // More than a sliver of the glyphs, and not a text drawn on the button's middle
            // (a label over it).
            if (both.empty() || both.width() < 6 || both.height() < 6) continue;
            if (m->box.xMin >= b.xMin - 1 && m->box.xMax <= b.xMax + 1) continue;
            // Only a button drawn over the glyphs hides them: one beneath the text does not.
            int hidden = 0;
            for (int y = static_cast<int>(both.yMin * sc.scale);
                 y < static_cast<int>(both.yMax * sc.scale); ++y)
                for (int x = static_cast<int>(both.xMin * sc.scale);
                     x < static_cast<int>(both.xMax * sc.scale); ++x)
                    if (m->at(x, y) >= 96 && !m->shows(x, y)) ++hidden;
            if (hidden > 3) {
                add("under", src->text(),
                    "runs under the button " + boxText(b) + " at " + boxText(both));
                continue;
            }
            // A text drawn over a button's edge (a title running into the close button) reads
            // as part of the button, and a touch on its end presses it. A button hidden there
            // by a board drawn between them, or by the window itself (the shop's tabs tucked
            // behind it), is not seen.
            const int buttonOrder = order[button];
            if (std::any_of(grounds.begin(), grounds.end(), [&](const auto& g) {
                    return g.first > buttonOrder && g.first < order[src] &&
                           inside(both, g.second, 0);
                }))
                continue;
            if (backing && buttonOrder < order[backing] && inside(both, subject.frame, 0)) continue;
            int over = 0;
            for (int y = static_cast<int>(both.yMin * sc.scale);
                 y < static_cast<int>(both.yMax * sc.scale); ++y)
                for (int x = static_cast<int>(both.xMin * sc.scale);
                     x < static_cast<int>(both.xMax * sc.scale); ++x)
                    if (m->at(x, y) >= 128 && m->shows(x, y)) ++over;
            if (over > 8)
                add("over", src->text(),
                    "runs over the button " + boxText(b) + " at " + boxText(both));
        }
    }
    return out;
}

// An open window of the protocol: its window group, standing on the frame that is the group's
// first piece.
inline Subject windowSubject(eng::Engine& engine, const ql::widgetModule& w, std::string name) {
    Subject s{w.window(), screenOf(engine), std::move(name)};
    if (w.window() && w.window()->numChildren() > 0)
        s.frame = w.window()->child(0)->contentBounds();
    return s;
}

// Everything on the stage, framed by the screen.
inline Subject screenSubject(eng::Engine& engine, std::string name) {
    return {engine.stagePtr(), screenOf(engine), std::move(name)};
}

// The findings no exception covers, one per line.
inline std::string report(const std::vector<Finding>& findings) {
    std::string s;
    for (const auto& f : findings)
        if (!excepted(f))
            s += f.window + ": " + f.check + ": \"" + f.subject + "\": " + f.detail + "\n";
    return s;
}

// Audits every window open in the registry's layer, each on its own frame (the shop on its
// window background); the findings carry `name`.
inline std::string checkWindows(eng::Engine& engine, const std::string& name) {
    std::string out;
    if (!ql::R().controlwidget || !ql::R().controlwidget->group) return "no window layer\n";
    auto shop = ql::R().controlwidget->get<ql::wgt_shop>("store");
    int audited = 0;
    for (const auto& c : ql::R().controlwidget->group->children()) {
        if (!c->isVisible) continue;
        Subject s;
        s.name = name;
        if (auto w = std::dynamic_pointer_cast<ql::widgetWindow>(c); w && w->numChildren() > 0) {
            s.root = w;
            s.frame = w->child(0)->contentBounds();
        } else if (shop && c == shop->group && shop->window_bg) {
            s.root = shop->group;
            s.frame = shop->window_bg->contentBounds();
            s.backing = shop->window_bg.get();
        } else {
            continue;
        }
        ++audited;
        out += report(audit(engine, s));
    }
    return audited ? out : "no open window\n";
}

// Audits and reports in one step: "" when nothing but the listed exceptions was found.
inline std::string check(eng::Engine& engine, const Subject& subject, const Options& opt = {}) {
    std::vector<Finding> enforced;
    for (auto& f : audit(engine, subject, opt)) {
        if (opt.only.empty() ||
            std::find(opt.only.begin(), opt.only.end(), f.check) != opt.only.end())
            enforced.push_back(std::move(f));
        else if (!excepted(f))
            std::cout << "layout note: " << f.window << ": " << f.check << ": \"" << f.subject
                      << "\": " << f.detail << "\n";
    }
    return report(enforced);
}

}  // namespace layoutaudit
