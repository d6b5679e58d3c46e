/*
 * Thin calls into the game's helpers that also hold up while the game is only partly running:
 * settingBool, visibleWidth and ih each have a fallback when the registry's settings, the engine
 * or the registry's image helper is absent.
 */
#include "game/toolkit_support.h"

#include "engine/core/log.h"
#include "engine/io/json.h"
#include "engine/runtime/engine.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/ql.h"

namespace ql::tk {

eng::TimerPtr timer_add(double ms, std::function<void()> fn) {
    return ql::timer_add(ms, std::move(fn));
}

void timer_remove(const eng::TimerPtr& t) { ql::timer_remove(t); }

bool settingBool(std::string_view key, bool dflt) {
    if (hasRegistry() && R().GD) return eng::getBool(R().GD->settings, key).value_or(dflt);
    return dflt;
}

void pr(const std::string& line) { ql::pr(line); }

std::shared_ptr<FontText> fontText(const std::string& txt, const std::string& font,
                                   const colorList& color, eng::Group* group) {
    // The image helper's cache, so one font serves every text of a descriptor.
    return ih().getFontText({txt, font, color, group});
}

ImgHelper& ih() {
    // The registry is asked at each call, so its helper takes over from the local one as soon as
    // it is set.
    if (auto& r = R().ih) return *r;
    static ImgHelper own;
    return own;
}

double visibleWidth() {
    return eng::Engine::exists() ? eng::Engine::current().screen().visibleWidth : 768;
}

int random(int lo, int hi) {
    // uniform_int_distribution needs lo <= hi; an empty or reversed range gives lo.
    if (hi <= lo) return lo;
    return std::uniform_int_distribution<int>(lo, hi)(rng());
}

void centreAt(const eng::ObjectPtr& o, double cx, double cy) {
    if (!o) return;
    const eng::Bounds b = o->localBounds();
    // Bounds are unscaled: with 0..100, scale 0.5 and cx 200, x becomes 200 - 50 * 0.5 = 175.
    o->x = cx - (b.xMin + b.xMax) / 2 * o->xScale;
    o->y = cy - (b.yMin + b.yMax) / 2 * o->yScale;
}

std::shared_ptr<eng::Image> placeAt(const std::string& frame, const sheetList& sheets,
                                    eng::Group& g, double cx, double cy, double scale) {
    auto img = ih().findInSheets(frame, sheets, 0, 0, &g);
    if (!img) return nullptr;
    img->xScale = img->yScale = scale;
    img->x = cx - img->width() * scale / 2;
    img->y = cy - img->height() * scale / 2;
    return img;
}

}  // namespace ql::tk
