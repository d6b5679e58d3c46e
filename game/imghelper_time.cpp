/*
 * Formats seconds as clock text and runs the countdown panel. getTimePanel builds the frames, the
 * text and, with a booster, the press handler; setTime then rewrites the text and places it again,
 * because its width changes with the value. The text and the choice between the hour and minute
 * layouts both go through wholeSeconds, so they agree at the rounding edge.
 */
#include "game/imghelper_time.h"

#include <algorithm>
#include <cmath>

#include "game/imghelper_buttons.h"
#include "game/imghelper_layout.h"
#include "game/toolkit_support.h"

namespace ql {

namespace {

// Seconds rounded half up. Below zero (or not a number) reads as zero; beyond a thousand years
// is held there, so the whole-number arithmetic below cannot overflow.
long long wholeSeconds(double seconds) {
    constexpr double kMax = 1000.0 * 366 * 24 * 3600;
    // Written as a negation because a comparison with NaN is false, so NaN takes this branch too.
    if (!(seconds >= 0)) return 0;
    return static_cast<long long>(std::floor(std::min(seconds, kMax) + 0.5));
}

void appendField(std::string& out, long long v) {
    if (v < 10) out += '0';
    out += std::to_string(v);
}

}  // namespace

std::string generateTextTime(double seconds, int count) {
    // 3725 seconds give h = 1 with 125 left, then m = 2 with 5 left: "01:02:05". With count 2 the
    // same value reads "02:05".
    long long s = wholeSeconds(seconds);
    long long h = s / 3600;
    s -= 3600 * h;
    long long m = s / 60;
    s -= 60 * m;
    std::string out;
    if (count > 2) {
        appendField(out, h);
        out += ':';
    }
    if (count > 1) {
        appendField(out, m);
        out += ':';
    }
    appendField(out, s);
    return out;
}

long long generateTimeHour(double seconds) { return wholeSeconds(seconds) / 3600; }

void TimePanel::setTime(double seconds) {
    if (!time) return;
    // 3599.5 already rounds to 3600 and gets the hour layout, showing "01:00:00" instead of
    // "00:00".
    bool hours = wholeSeconds(seconds) >= 3600;
    if (int size = hours ? 21 : 25; time->fontSize() != size) time->setFont(time->font(), size);
    time->setText(generateTextTime(seconds, hours ? 3 : 2));
    auto text = std::static_pointer_cast<eng::DisplayObject>(time);
    if (!booster) {
        if (border) IhLayout::moveToCenter(text, border);
        return;
    }
    // With fewer than two frames there is nothing to switch, so the text just starts 8 units from
    // the left edge of the one frame.
    if (booster->img.size() < 2) {
        if (!border) return;
        IhLayout::moveToCenter(text, border, "vertical");
        IhLayout::moveFromLeft(text, 8, border);
        return;
    }
    // An unset rewardReady counts as no advert, so the second frame shows.
    if (rewardReady && rewardReady()) {
        if (border) border->isVisible = true;
        if (border_2) border_2->isVisible = false;
        if (!border) return;
        IhLayout::moveToCenter(text, border, "vertical");
        // The longer HH:MM:SS text starts further left, at 8 instead of 19.
        IhLayout::moveFromLeft(text, hours ? 8 : 19, border);
    } else {
        if (border) border->isVisible = false;
        if (border_2) border_2->isVisible = true;
        if (border_2) IhLayout::moveToCenter(text, border_2);
    }
}

std::shared_ptr<TimePanel> getTimePanel(const sheetList& sheets, eng::Group* parent,
                                        std::optional<TimeBooster> booster) {
    auto g = eng::make<TimePanel>(parent);
    g->anchorChildren = true;
    g->anchorX = g->anchorY = 0.5;
    auto& ih = tk::ih();
    if (!booster) {
        g->border = ih.findInSheets("border_time", sheets, 0, 0, g.get());
    } else {
        if (!booster->img.empty())
            g->border = ih.findInSheets(booster->img[0], sheets, 0, 0, g.get());
        if (booster->img.size() > 1)
            g->border_2 = ih.findInSheets(booster->img[1], sheets, 0, 0, g.get());
    }
    // The text is not placed and neither frame is hidden here; the first setTime settles both.
    g->time = tk::fontText("00:00", "res/fonts/medium_25.fnt", {1, 1, 1}, g.get());
    g->booster = std::move(booster);
    if (g->booster) {
        // The handler holds a copy of the callback and not the panel, so the panel does not own
        // itself through its button. Changing booster->callback later does not change what a press
        // does.
        auto cb = g->booster->callback;
        newButtonFromElement({.btn = g,
                              .onRelease =
                                  [cb](const eng::TouchEvent&) {
                                      if (cb) cb();
                                  },
                              .clickScale = 1});
    }
    return g;
}

}  // namespace ql
