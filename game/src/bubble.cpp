/*
 * Builds and drives two kinds of bubble. The icon bubble pops up, waits and shrinks away by a
 * chain of animations on its group, so a new show or hide cancels that chain first. The income
 * bubble has no animation here: its builder stacks a border, a two-layer bar and a text, and its
 * methods then change icon, colours, text and bar length. Missing pictures are mostly tolerated by
 * skipping the part that needs them.
 */
#include "game/src/bubble.h"

#include <algorithm>

#include "engine/runtime/engine.h"
#include "game/imghelper.h"
#include "game/imghelper_layout.h"
#include "game/ql.h"
#include "game/toolkit_support.h"

namespace ql {

namespace {

const sheetList& loadsheets() {
    // The function returns a reference, so an empty list that outlives the call stands in when the
    // registry has none.
    static const sheetList none;
    const auto& l = R().loadsheets;
    return l ? *l : none;
}

std::shared_ptr<eng::Image> frame(const std::string& name, eng::Group* group) {
    return tk::ih().findInSheets(name, loadsheets(), 0, 0, group);
}

eng::Transitions& transitions() { return eng::Engine::current().transitions(); }

eng::Color tint(const incomeBubble::rgb& c) { return tk::rgb255(c[0], c[1], c[2]); }

std::shared_ptr<eng::Group> bottomCentredGroup() {
    // The origin lies at the bottom centre, so the scaling in show and hide works from that point.
    // The group stays hidden until it is shown explicitly.
    auto g = eng::newGroup();
    g->anchorChildren = true;
    g->anchorX = 0.5;
    g->anchorY = 1;
    g->isVisible = false;
    return g;
}

}  // namespace

// ---- The one-icon bubble

void iconBubble::show(const std::string& iconName) {
    // An earlier animation may have left the group at a small scale; the icon is placed at full
    // scale before the opening animation starts.
    group->xScale = group->yScale = 1;
    if (icon) icon->removeSelf();
    icon = frame(iconName, group.get());
    if (icon) {
        icon->xScale = icon->yScale = 0.5;
        if (bg) IhLayout::moveToCenter(icon, bg);
        icon->y -= 5;
    }
    state = true;
    group->isVisible = true;
    // Drops a wait or a closing animation still running from before, whose end would hide the
    // bubble and remove the new icon.
    transitions().cancel(group.get());
    group->xScale = group->yScale = 0.1;
    // The callbacks hold the bubble alive until they have run. shared_from_this needs an owner, so
    // the bubble must be held by a shared_ptr, as standart() makes it.
    auto self = shared_from_this();
    transitions().to(group, {.time = 180,
                             .easing = eng::easing::outBack,
                             .props = {.xScale = 1, .yScale = 1},
                             .onComplete = [self](eng::DisplayObject*) {
                                 // The wait is an animation of the group, so cancelling them stops
                                 // it.
                                 transitions().to(
                                     self->group,
                                     {.time = 4000,
                                      .onComplete = [self](eng::DisplayObject*) { self->hide(); }});
                             }});
}

void iconBubble::hide() {
    // state turns false at once, although the group stays visible for the 120 ms of shrinking.
    state = false;
    transitions().cancel(group.get());
    auto self = shared_from_this();
    transitions().to(group, {.time = 120,
                             .props = {.xScale = 0.1, .yScale = 0.1},
                             .onComplete = [self](eng::DisplayObject*) {
                                 self->group->isVisible = false;
                                 if (self->icon) self->icon->removeSelf();
                                 self->icon.reset();
                             }});
}

// ---- The income bubble

const BubbleStyle* params_type_bubble(const std::string& kind) {
    static const std::pair<const char*, BubbleStyle> rows[] = {
        {"candy", {"int_candybobs", {0, 0, 0}, {102, 72, 47}, {255, 119, 9}}},
        {"boost_berry", {"sugarberry_icon", {170, 39, 215}, {105, 5, 138}, {186, 15, 215}}},
        {"exp", {"int_exp", {170, 39, 215}, {105, 5, 138}, {186, 15, 215}}},
        {"res", {"art_stick_small", {26, 221, 250}, {9, 84, 169}, {5, 170, 255}}},
        {"seed", {"int_seed", {26, 221, 250}, {9, 84, 169}, {5, 170, 255}}},
        {"free_pip", {"ic_freepip_mini", {26, 221, 250}, {9, 84, 169}, {5, 170, 255}}},
        {"skip_time", {"ic_skiptime_mini", {26, 221, 250}, {9, 84, 169}, {5, 170, 255}}},
        {"boost_hat", {"boost_hat_mini", {26, 221, 250}, {9, 84, 169}, {5, 170, 255}}},
        {"boost_seeker", {"boost_seeker_mini", {26, 221, 250}, {9, 84, 169}, {5, 170, 255}}},
    };
    // The returned pointer refers to the static table and stays valid; an unknown kind gives null.
    for (const auto& [k, style] : rows)
        if (kind == k) return &style;
    return nullptr;
}

void incomeBubble::setProgress(double fraction) {
    if (!progressClip) return;
    // The result stays within 0 to 123: a fraction of 0.5 gives 61.5, 1.2 gives 123 and -0.1 gives
    // 0.
    double w = fraction >= 1 ? 123 : 123 * fraction;
    progressClip->setWidth(std::max(0.0, w));
}

void incomeBubble::setText(const std::string& text) {
    content->setText(text);
    // A new text has a new width, so it is centred on the bar again.
    if (progress) IhLayout::moveToCenter(content, progress);
}

void incomeBubble::setIcon(const std::string& name) {
    if (icon) icon->removeSelf();
    icon = frame(name, group.get());
    // The old icon is already gone at this point, so an unknown name leaves the bubble without an
    // icon.
    if (!icon) return;
    IhLayout::moveToCenter(icon, rectangle);
    // Its box reaches over the bar: the icon goes beneath the bar and its text, so the text
    // reads whole.
    if (bg) {
        const eng::ObjectPtr keep = icon;
        icon->removeSelf();
        group->insert(bg->indexInParent() + 1, keep);
    }
}

void incomeBubble::colorBorder(const rgb& color, std::optional<double> alpha) {
    if (!bg) return;
    bg->fill = tint(color);
    // Without a given alpha the border keeps the one it has.
    if (alpha) bg->alpha = *alpha;
}

void incomeBubble::colorProgressBar(const rgb& bottom, const rgb& top) {
    // The bottom layer shows where the clip does not reach, which is the part still to be filled.
    if (progressBottom) progressBottom->fill = tint(bottom);
    if (progressTop) progressTop->fill = tint(top);
}

void incomeBubble::setTypeStyle(const std::string& kind) {
    const BubbleStyle* s = params_type_bubble(kind);
    // An unknown kind leaves the present look untouched.
    if (!s) return;
    setIcon(s->icon);
    colorBorder(s->border, 0.4);
    colorProgressBar(s->bottom, s->top);
}

namespace bubble {

std::shared_ptr<iconBubble> standart() {
    auto b = std::make_shared<iconBubble>();
    b->group = bottomCentredGroup();
    b->bg = frame("mb_bubble_1", b->group.get());
    return b;
}

std::shared_ptr<incomeBubble> fruits_trees(const IncomeBubbleParams& p) {
    auto b = std::make_shared<incomeBubble>();
    b->group = bottomCentredGroup();
    b->bg = frame("income_border", b->group.get());
    b->colorBorder(p.color_bg.value_or(incomeBubble::rgb{0, 0, 0}), p.alpha_bg.value_or(1));
    // This hidden box is never seen; it only marks the area in which setIcon centres the icon.
    b->rectangle = eng::newRect(b->group.get(), 33, 0, 70, 60);
    b->rectangle->isVisible = false;

    b->progress = eng::newGroup(b->group.get());
    b->progressBottom = frame("income_progress", b->progress.get());
    double barHeight = b->progressBottom ? b->progressBottom->height() : 0;
    // The top layer sits inside a clip, so setProgress changes the clip's width and the picture
    // itself is not stretched.
    b->progressClip = eng::make<eng::Container>(b->progress.get(), 10.0, barHeight);
    b->progressTop = frame("income_progress", b->progressClip.get());
    if (p.color_pt) b->colorProgressBar(*p.color_pt, *p.color_pt);
    if (b->bg && b->progressBottom) {
        IhLayout::moveToCenter(b->progress, b->bg, "horizontal");
        // Puts the bar's lower edge 8 above the border's: with edges at 60 and 40, y grows by 60 -
        // 8 - 40 = 12 and the bar ends at 52.
        b->progress->y += b->bg->contentBounds().yMax - 8 - b->progress->contentBounds().yMax;
    }

    incomeBubble::rgb text = p.color_t.value_or(incomeBubble::rgb{255, 255, 255});
    // Colours are given as 0 to 255 and the text takes 0 to 1, so 51 becomes 0.2.
    b->content = tk::fontText("", p.font ? "res/fonts/" + *p.font : "res/fonts/medium_20.fnt",
                              {text[0] / 255.0, text[1] / 255.0, text[2] / 255.0}, b->group.get());
    // Comes last because setIcon needs the box and the border, and moves the icon beneath the bar
    // and text built above.
    if (p.icon) b->setIcon(*p.icon);
    return b;
}

}  // namespace bubble

}  // namespace ql
