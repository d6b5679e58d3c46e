/*
 * Chooses the picture of a buddy's wish and shows it, or a text, in a bubble above the buddy.
 * `generate` stores the picture in the buddy's record, and `show` moves the record between the
 * states notshow, canshow and show. Opening takes a group from a pool, or builds one when the pool
 * is empty, and puts it into the record's own group; `popIn` animates it and schedules its hiding.
 * `hide` and `destroy` both end in `release`, which returns the group to the pool matching its
 * type field. Transitions on a bubble have to be cancelled before it is released, or they would go
 * on acting on a pooled or reused group.
 */
#include "game/buddy/bubblebuddy.h"

#include <algorithm>

#include "engine/core/easing.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/buddy/controlbuddy.h"
#include "game/buddy/wishbuddy.h"
#include "game/constdata.h"
#include "game/imghelper.h"
#include "game/imghelper_text.h"
#include "game/toolkit_support.h"

namespace ql {

namespace {

const char* const kType = "type";

// The field must hold a std::string; any_cast throws on another type, such as a plain character
// pointer. A group without the field yields an empty string, which `release` treats as a wish
// bubble.
std::string typeOf(const eng::Group& g) {
    const auto it = g.fields.find(kType);
    return it == g.fields.end() ? std::string() : std::any_cast<std::string>(it->second);
}

// Null when no engine is running; `hide` then releases its bubbles at once instead of shrinking
// them.
eng::Transitions* transitions() {
    return eng::Engine::exists() ? &eng::Engine::current().transitions() : nullptr;
}

BuddyContext* ctxOf(buddy& b) { return b.p ? &b.p->context() : nullptr; }

}  // namespace

void bubblebuddy::init(std::shared_ptr<const sheetList> sheets,
                       std::shared_ptr<eng::Group> int8group) {
    sheets_ = std::move(sheets);
    int8group_ = std::move(int8group);
    // On a repeated call the old pool group goes and both lists are emptied, so no bubble of the
    // former layer is reused.
    if (group) group->removeSelf();
    group = eng::newGroup(int8group_.get());
    group->isVisible = false;
    list_wishlist.clear();
    list_text.clear();
}

BubbleRecordPtr bubblebuddy::create(const std::shared_ptr<buddy>& b) {
    auto r = std::make_shared<BubbleRecord>();
    r->buddy = b;
    BuddyContext* ctx = b ? ctxOf(*b) : nullptr;
    // A random start spreads the first bubbles of several buddies, since `actionAI` waits until
    // this count reaches 18.
    r->timeShow = ctx ? ctx->random(1, 16) : 1;
    r->group->anchorChildren = true;
    // Anchored at the bottom centre, so the bubble stands on the point that `placeOver` computes.
    r->group->anchorX = 0.5;
    r->group->anchorY = 1;
    if (group) group->insert(r->group);
    return r;
}

// The row holds three foods, one for each level range. A type with fewer than three gets a row
// drawn anew on every call, so its result can change between calls.
int bubblebuddy::getrandomeat(const std::string& type, int level) {
    std::vector<int> row;
    constdata* cd = nullptr;
    if (R().controlbuddy) cd = &R().controlbuddy->context().catalogue();
    if (cd) {
        const auto it = cd->foodAddictionToPok.find(type);
        if (it != cd->foodAddictionToPok.end()) row = it->second;
    }
    if (row.size() < 3) {
        // Types without a row wish among the foods the player owns, each at most once.
        row.clear();
        std::vector<std::string> open = cd ? cd->getOpenFood() : std::vector<std::string>{};
        for (int i = 0; i < 3; ++i) {
            if (open.empty()) {
                // Fewer than three owned foods: the remaining places fall back to food 1.
                row.push_back(1);
                continue;
            }
            const int k = R().controlbuddy
                              ? R().controlbuddy->context().random(1, static_cast<int>(open.size()))
                              : 1;
            const std::string name = open[static_cast<size_t>(k - 1)];
            // Removing the drawn name is what keeps a food from being picked twice.
            open.erase(open.begin() + (k - 1));
            const auto us = name.find('_');
            int n = 1;
            try {
                // Reads the number after the first underscore, so "food_12" gives 12; a name
                // without an underscore is parsed from its start. std::stoi throws when there is
                // no number or it is out of range, and `n` then keeps its 1.
                n = std::stoi(name.substr(us == std::string::npos ? 0 : us + 1));
            } catch (const std::exception&) {
                eng::log("bubbles: food name \"" + name + "\" has no number; food 1 is wished");
            }
            row.push_back(n);
        }
    }
    // Levels up to 4 take the first food, 5 to 7 the second, 8 and above the third.
    return level < 5 ? row[0] : level < 8 ? row[1] : row[2];
}

// Returns false when there is no record or the picture is the same as before. A wish without a
// picture clears the feature and returns true, even if it was already clear.
bool bubblebuddy::generate(buddy& b) {
    if (!b.bubble) return false;
    std::optional<WishFeature> icon;
    if (b.awish == "eat") {
        icon = WishFeature{"eat", std::nullopt,
                           "food_" + std::to_string(getrandomeat(b.params.name, b.params.level)),
                           0.58};
    } else if (b.awish == "dress") {
        const std::optional<BuddyQuest>& q = b.params.quest;
        std::optional<std::string> slot;
        if (auto w = b.p ? std::dynamic_pointer_cast<wishbuddy>(b.p->wishes) : nullptr)
            slot = w->check_dress(b);
        if (slot == "glasses") {
            icon = WishFeature{"dress", "glasses", q ? q->glasses.value_or("") : "", 0.58};
        } else {
            // Also reached when no slot was reported. The hat is then taken if the quest has one;
            // otherwise the name is empty and the icon is dropped below.
            const std::string hat = q && q->hat ? *q->hat : std::string();
            icon = WishFeature{"dress", "hat_1", hat, hat == "cloth_30" ? 0.4 : 0.58};
        }
    } else if (b.awish == "blocker") {
        icon = WishFeature{"dance", "dance", "dance_ico", 0.8};
    }
    // A wish with no picture (a cloth quest that names no cloth) has nothing to show.
    if (icon && icon->img.empty()) icon.reset();
    // Only the picture name is compared, so the stored slot and scale stay as they were when it
    // matches.
    if (icon && b.bubble->feature && b.bubble->feature->img == icon->img) return false;
    b.bubble->feature = icon;
    return true;
}

// From canshow a request opens the bubble, and from show it closes it. In any other state, such as
// notshow, requests are counted: starting at 0, five raise `stack` to 5, the sixth switches to
// canshow and the seventh opens the bubble.
void bubblebuddy::show(buddy& b) {
    if (!b.bubble) return;
    BubbleRecord& r = *b.bubble;
    if (r.state == "canshow") {
        r.stack = 0;
        r.timeShow = 0;
        placeOver(b);
        r.state = "show";
        if (r.feature) showWishlistBubble(r);
    } else if (r.state == "show") {
        r.stack = 0;
        hide(b, "canshow");
    } else if (r.stack >= 5) {
        r.state = "canshow";
    } else {
        ++r.stack;
    }
}

void bubblebuddy::showWishlistBubble(BubbleRecord& r) {
    std::shared_ptr<eng::Group> bubble;
    if (!list_wishlist.empty()) {
        bubble = list_wishlist.back();
        list_wishlist.pop_back();
    } else {
        bubble = eng::newGroup();
        bubble->anchorChildren = true;
        bubble->anchorX = 0.5;
        bubble->anchorY = 1;
        bubble->fields[kType] = std::string("wishlist");
        // The border is made once per group and stays its first child through every reuse.
        if (sheets_ && R().ih) R().ih->findInSheets("buble_pok", *sheets_, 0, 0, bubble.get());
    }
    r.group->insert(bubble);
    // Hold the child while it removes itself: its place in the list is what keeps it alive.
    while (bubble->children().size() > 1) {
        auto last = bubble->children().back();
        last->removeSelf();
    }
    if (sheets_ && r.feature && R().ih) {
        const eng::ObjectPtr border =
            bubble->children().empty() ? nullptr : bubble->children().front();
        // If the sheets lack the picture, the bubble opens with its border alone.
        if (auto icon = R().ih->findInSheets(r.feature->img, *sheets_, 0, 0, bubble.get())) {
            icon->xScale = icon->yScale = r.feature->scale;
            icon->anchorX = icon->anchorY = 0.5;
            // Centred on the border (placed by its top left corner), raised by 8.
            if (border) {
                icon->x = border->x + border->width() / 2;
                icon->y = border->y + border->height() / 2 - 8;
            }
        }
    }
    // `popIn` grows the bubble from this scale to 1.
    bubble->xScale = bubble->yScale = 0.1;
    popIn(r, bubble, 80);
}

void bubblebuddy::placeOver(buddy& b) {
    if (!b.bubble || !b.group) return;
    // The bubble sits at nine tenths of the buddy's height: 100 high at y = 400 puts it at 310.
    // Without a body group the height counts as 0.
    const double h = b.buddy_gp ? b.buddy_gp->contentBounds().height() : 0;
    b.bubble->group->x = b.group->x;
    b.bubble->group->y = b.group->y - 0.9 * h;
}

// From `fromY` units down and transparent to its place in 180 ms; hidden 5 s later.
void bubblebuddy::popIn(BubbleRecord& r, const std::shared_ptr<eng::Group>& bubble, double fromY) {
    bubble->x = 0;
    bubble->y = fromY;
    bubble->alpha = 0;
    bubble->isVisible = true;
    eng::Transitions* tr = transitions();
    if (!tr) return;
    // Weak, because the buddy may be gone when the wait ends.
    std::weak_ptr<class buddy> weak = r.buddy;
    eng::TransitionParams in;
    in.time = 180;
    in.easing = eng::easing::inOutBack;
    in.props = {.y = 0.0, .xScale = 1.0, .yScale = 1.0, .alpha = 1.0};
    tr->to(bubble, std::move(in));
    // This transition serves as a timer: it holds alpha at 1 and ends after 180 + 5000 + 1 ms.
    // Because it runs on the bubble itself, cancelling the bubble's transitions also drops the
    // pending hide, which could otherwise close a later bubble.
    eng::TransitionParams wait;
    wait.time = 1;
    wait.delay = 180 + kShowMs;
    wait.props.alpha = 1.0;
    // Captures `this` directly, so this object must outlive the running transitions.
    wait.onComplete = [this, weak](eng::DisplayObject*) {
        if (auto b = weak.lock()) hide(*b, "canshow");
    };
    tr->to(bubble, std::move(wait));
}

const std::vector<std::string>& bubblebuddy::sayings() {
    static const std::vector<std::string> keys{"more_zidur", "wow_was_here", "need_food",
                                               "land_await"};
    return keys;
}

// The text comes from the manager's catalogue, else from the global one, else the bare key is
// returned. Without a manager the first saying is used.
std::string bubblebuddy::getText() const {
    const auto& keys = sayings();
    int k = 1;
    if (R().controlbuddy) k = R().controlbuddy->context().random(1, static_cast<int>(keys.size()));
    // The upper bound of 4 has to match the number of keys in `sayings`.
    const std::string& key = keys[static_cast<size_t>(std::clamp<int>(k, 1, 4) - 1)];
    if (R().controlbuddy)
        return R().controlbuddy->context().catalogue().getText({"buddy_say", key});
    if (R().constdata) return R().constdata->getText({"buddy_say", key});
    return key;
}

void bubblebuddy::showTextBubble(buddy& b, const std::string& text) {
    if (!b.bubble) return;
    BubbleRecord& r = *b.bubble;
    // The bubble of an earlier show goes back to its pool first.
    for (const auto& obj : std::vector<eng::ObjectPtr>(r.group->children()))
        if (auto old = std::dynamic_pointer_cast<eng::Group>(obj)) {
            if (eng::Transitions* tr = transitions()) tr->cancel(old.get());
            release(old);
        }
    std::shared_ptr<eng::Group> bubble;
    if (!list_text.empty()) {
        bubble = list_text.back();
        list_text.pop_back();
        // Unlike a wish bubble, a text bubble keeps no border, because the border is sized to its
        // text.
        bubble->removeAll();
    } else {
        bubble = eng::newGroup();
        bubble->anchorChildren = true;
        bubble->anchorX = 0.5;
        bubble->anchorY = 1;
        bubble->fields[kType] = std::string("text");
    }
    r.group->insert(bubble);
    auto label =
        tk::fontText(text, "res/fonts/bold_20.fnt", {20 / 255.0, 20 / 255.0, 220 / 255.0}, nullptr);
    constexpr double kPadding = 20;
    // A label of 100 by 20 asks for a border of 140 by 60.
    const double w = label->width() + 2 * kPadding, h = label->height() + 2 * kPadding;
    eng::ObjectPtr border;
    if (sheets_ && R().ih)
        border = R().ih->findInSheets("mb_bubble_3", *sheets_, 0, 0, bubble.get());
    if (border) {
        // The border only grows; a short text keeps the picture's own size.
        border->setSize(std::max(w, border->width()), std::max(h, border->height()));
        border->x = 0;
        border->y = 0;
    }
    const double bw = border ? border->width() : w, bh = border ? border->height() : h;
    bubble->insert(label);
    label->x = (bw - label->width()) / 2;
    label->y = (bh - label->height()) / 2 - 8;
    placeOver(b);
    // Set directly, whatever the state was, so the next call of `show` closes this bubble.
    r.state = "show";
    popIn(r, bubble, 20);
}

// Each bubble must be released once per showing; listed twice, it could be handed to two buddies.
void bubblebuddy::release(const std::shared_ptr<eng::Group>& bubble) {
    bubble->isVisible = false;
    // Undoes the shrink of `hide`. A text bubble sets no scale of its own when it is reused and
    // would open small.
    bubble->xScale = bubble->yScale = 1;
    (typeOf(*bubble) == "text" ? list_text : list_wishlist).push_back(bubble);
    if (group) group->insert(bubble);
}

void bubblebuddy::hide(buddy& b, const std::string& state) {
    if (!b.bubble) return;
    // The state changes at once, while the picture still takes 50 ms to vanish.
    b.bubble->state = state;
    // A copy, because `release` moves bubbles to the pool group and so changes the list of
    // children.
    const std::vector<eng::ObjectPtr> shown = b.bubble->group->children();
    for (const auto& obj : shown) {
        auto bubble = std::dynamic_pointer_cast<eng::Group>(obj);
        if (!bubble) continue;
        eng::Transitions* tr = transitions();
        if (!tr) {
            release(bubble);
            continue;
        }
        // Stops the pop-in, the pending hide and any earlier shrink, so a second call within the
        // 50 ms does not release the bubble twice.
        tr->cancel(bubble.get());
        eng::TransitionParams out;
        out.time = 50;
        out.props = {.xScale = 0.1, .yScale = 0.1};
        std::weak_ptr<eng::Group> weak = bubble;
        out.onComplete = [this, weak](eng::DisplayObject*) {
            if (auto g = weak.lock()) release(g);
        };
        tr->to(bubble, std::move(out));
    }
}

// Returns the bubbles without the shrink, so they are back in the pool before the record's group
// is removed.
void bubblebuddy::destroy(const BubbleRecordPtr& bubble) {
    if (!bubble || !bubble->group) return;
    const std::vector<eng::ObjectPtr> shown = bubble->group->children();
    for (const auto& obj : shown)
        if (auto g = std::dynamic_pointer_cast<eng::Group>(obj)) {
            if (eng::Transitions* tr = transitions()) tr->cancel(g.get());
            release(g);
        }
    bubble->group->removeSelf();
}

// Drops only the idle wish bubbles. Those on display are not in the list and join it again when
// released; text bubbles stay pooled.
void bubblebuddy::clearMemory() {
    for (const auto& g : list_wishlist) g->removeSelf();
    list_wishlist.clear();
}

}  // namespace ql
