/*
 * Gives the windows sounds, texts, sheets and fitting; the first three fall back to silence, the
 * last key or an empty list when their source is absent.
 */
#include "game/widgets/window_support.h"

#include <algorithm>
#include <cmath>

#include "game/constdata.h"
#include "game/imghelper.h"
#include "game/ql.h"
#include "game/sfx.h"

namespace ql::win {

void playSound(const std::string& id) {
    if (R().sfx && !id.empty()) R().sfx->newQueue({{id}});
}

std::string text(std::initializer_list<std::string_view> path) {
    if (R().constdata) return R().constdata->getText(path);
    return path.size() ? std::string(*(path.end() - 1)) : std::string();
}

const sheetList& sheetsOf(const widgetParams& p) {
    // Static, because the caller gets a reference that must outlive this call.
    static const sheetList empty;
    return p.sheets ? *p.sheets : empty;
}

void fitWithin(eng::DisplayObject& o, double maxW, double maxH) {
    const eng::Bounds b = o.localBounds();
    const double w = b.width() * std::abs(o.xScale), h = b.height() * std::abs(o.yScale);
    // An empty or zero-scaled object is left alone, as its size would be a divisor below.
    if (b.empty() || w <= 0 || h <= 0) return;
    // A picture drawn 200 × 50 for a cell of 100 × 100 gets min(1, 0.5, 2) = 0.5 and ends as 100 ×
    // 25.
    const double k = std::min({1.0, maxW / w, maxH / h});
    if (k >= 1) return;
    // Kept centred: the middle of the bounds stays where it is drawn.
    const eng::Point before =
        o.localTransform().apply((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    o.xScale *= k;
    o.yScale *= k;
    const eng::Point after = o.localTransform().apply((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    o.x += before.x - after.x;
    o.y += before.y - after.y;
}

}  // namespace ql::win
