/*
 * Draws the effects and the pay bubble of a tree and runs the end of its growth. drawPayBubble
 * fixes a price from the number of trees, and a paid press on the bubble starts the growth and
 * removes the bubble. setOnEffect makes the tree's effects match the table row for its type and
 * xp, reusing by name those already present. endOfGrowth plays the gift's last animation, has the
 * cloud deleted and erases the growth record. The effects are kept in the tree look, while the
 * bubble, its price and its refresh timer belong to treebeets_sun.
 */
#include "game/treebeets_sun.h"

#include <algorithm>
#include <cmath>

#include "engine/core/easing.h"
#include "engine/core/log.h"
#include "engine/display/transitions.h"
#include "engine/particles/emitter.h"
#include "engine/runtime/engine.h"
#include "game/box.h"
#include "game/controlblocker.h"
#include "game/controlmoney.h"
#include "game/currencyconvertor.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/imghelper_buttons.h"
#include "game/interface.h"
#include "game/pushevent.h"
#include "game/reach.h"
#include "game/sfx.h"
#include "game/stategrid.h"
#include "game/toolkit_support.h"
#include "game/treebeets.h"
#include "game/views/yasli.h"
#include "game/watchdog.h"

namespace ql {

namespace {

constexpr const char* kGiftName = "sun_gift";
constexpr double kBubbleCooldownMs = 5000;

// The advert gift box, kept by the scene in the tree's depth-sorted list.
std::shared_ptr<box> giftBox() {
    // Null when the scene, its sort list or the box is missing, so callers must test the result.
    auto* owner = reach(R().treebeets);
    auto list = owner ? owner->params().data_to_sort : nullptr;
    return list ? std::dynamic_pointer_cast<box>(MainData{.sortarray = list}.getObjectToID("box"))
                : nullptr;
}

double nowMs() { return eng::Engine::exists() ? eng::Engine::current().clock().millis() : 0; }

}  // namespace

// ---------------------------------------------------------------- the sun gift

void SunGift::scale(double s) {
    xScale = s;
    yScale = s;
}

// Reveals the backdrop slot that makeObject hid. The isFull flag lets setOnEffect do this once per
// gift.
void SunGift::full() {
    isFull = true;
    if (anim && anim->skeleton) anim->skeleton->hideSlot("circle", false);
}

void SunGift::final() {
    // The flag is set only when there is an animation to play, so a call made too early does not
    // use up the blast.
    if (finalPlayed || !anim || !anim->state) return;
    finalPlayed = true;
    // The name is changed before the blast starts, because the completion handler in makeObject
    // restarts the idle animation as long as it reads "sun_idle" here.
    anim->params.animation = "sun_blast";
    anim->state->setAnimationByName(0, "sun_blast", false);
}

// ---------------------------------------------------------------- tables

std::string treebeets_sun::getPricePayTree(int treeCount) {
    static const char* prices[] = {"20000", "250000", "700000", "1200000", "2000000", "3500000"};
    // Each zone is nine trees. 0 to 9 trees cost 20000, 10 give ceil(1.11) = 2 and cost 250000, 54
    // are still zone 6 at 3500000, and from 55 on the last price applies. A negative count is
    // treated as 0.
    const int zone = int(std::ceil(std::max(0, treeCount) / 9.0));
    if (zone <= 1) return prices[0];
    if (zone <= 6) return prices[zone - 1];
    return "100000000";
}

// Rows are indexed by xp from 0 to 4, and stage 0 shows nothing. A name other than the gift's is
// also the name of a particle file, so renaming an entry changes which file is loaded.
const std::map<std::string, std::array<std::vector<SunStageObject>, 5>>&
treebeets_sun::specialObject() {
    static const std::map<std::string, std::array<std::vector<SunStageObject>, 5>> table = {
        {"s0",
         {{{},
           {{"tree"}, {kGiftName, 1}},
           {{"tree"}, {kGiftName, 1.1}},
           {{"tree"}, {kGiftName, 1.2}},
           {{"tree_5"}, {kGiftName, 1.3, true}}}}}};
    return table;
}

// ---------------------------------------------------------------- stage effects

eng::ObjectPtr treebeets_sun::makeObject(TreeLook& tree, const SunStageObject& o) {
    if (o.name != kGiftName) {
        auto e = eng::newEmitterFromPex(&tree, "res/particle/tree_blocker/" + o.name + ".pex",
                                        "res/particle/tree_blocker/texture.png");
        if (!e) return nullptr;
        e->setPosition(-8, -80);
        // setOnEffect finds existing effects by this name, so without it the emitter would be
        // built anew at each call.
        e->name = o.name;
        return e;
    }
    auto gift = std::make_shared<SunGift>();
    tree.insert(gift);
    gift->name = kGiftName;
    gift->setPosition(-1, -74);
    if (auto* ih = reach(R().ih)) {
        auto data = ih->getAnimationData("res/animations/tree_sun.json");
        AnimParams p;
        p.group = gift.get();
        p.sheet_list = R().loadsheets;
        p.animation = "sun_idle";
        p.offscreen = true;
        std::weak_ptr<SunGift> weak = gift;
        // The idle animation is played once at a time and restarted here, which lets final() break
        // the loop. The capture is weak because the gift owns the animation that holds this
        // handler.
        p.onComplete = [weak](int, int) {
            auto g = weak.lock();
            if (g && g->anim && g->anim->params.animation == "sun_idle" && g->anim->state)
                g->anim->state->setAnimationByName(0, "sun_idle", false);
        };
        gift->anim = ih->setAnimationFromData(data, p);
        // Its backdrop shows only once it is full.
        if (gift->anim && gift->anim->skeleton) gift->anim->skeleton->hideSlot("circle");
    }
    return gift;
}

void treebeets_sun::setOnEffect(TreeLook& tree) {
    const auto& table = specialObject();
    auto it = table.find(tree.type());
    if (it == table.end()) {
        setOffEffect(tree);
        return;
    }
    // The clamp keeps an xp outside the table on its first or last row.
    const auto& listed = it->second[size_t(std::clamp(tree.xp(), 0, 4))];
    std::vector<eng::ObjectPtr> kept;
    for (const auto& o : listed) {
        auto found = std::find_if(tree.objects.begin(), tree.objects.end(),
                                  [&](const eng::ObjectPtr& p) { return p && p->name == o.name; });
        // An effect that stays from one stage to the next is reused, so its animation does not
        // start over. From xp 3 to 4 the gift is kept and grows from 1.2 to 1.3, "tree" goes and
        // "tree_5" is made.
        eng::ObjectPtr obj = found != tree.objects.end() ? *found : makeObject(tree, o);
        if (!obj) continue;
        // Done for kept and new objects alike, so the drawing order follows the row: the gift,
        // listed last, stands in front of the particles.
        obj->toFront();
        if (auto gift = std::dynamic_pointer_cast<SunGift>(obj)) {
            gift->scale(o.scale);
            if (o.full && !gift->isFull) gift->full();
        }
        kept.push_back(obj);
    }
    // The old list is still needed here to find what the new row dropped, so it is replaced only
    // afterwards.
    for (const auto& obj : tree.objects)
        if (obj && std::find(kept.begin(), kept.end(), obj) == kept.end()) obj->removeSelf();
    tree.objects = std::move(kept);
    // The growth's timer panel stays in front of the new effects.
    if (auto* owner = reach(R().treebeets); owner && owner->treeImg && owner->treeImg->growtime)
        owner->treeImg->growtime->toFront();
}

void treebeets_sun::setOffEffect(TreeLook& tree) {
    for (const auto& obj : tree.objects)
        if (obj) obj->removeSelf();
    tree.objects.clear();
}

// ---------------------------------------------------------------- the pay bubble

void treebeets_sun::drawPayBubble(TreeLook& tree) {
    // Also stops the refresh timer of an earlier bubble, so at most one bubble and one timer
    // exist.
    removeBubble();
    // The price is fixed here; the colours, the press and the later check all use this value, even
    // if the tree count changes meanwhile.
    price = getPricePayTree(stategrid::tree_count());
    bubble = eng::newGroup(&tree);
    bubble->name = "pay bubble";
    bubble->anchorChildren = true;
    bubble->anchorX = 0.25;
    bubble->anchorY = 1;
    bubble->setPosition(40, -130);
    std::shared_ptr<eng::Image> back;
    if (R().ih && R().loadsheets)
        back = R().ih->findInSheets("paytree_bubble", *R().loadsheets, 0, 0, bubble.get());
    auto content = eng::newGroup();
    if (R().ih && R().loadsheets) {
        icon_ = R().ih->findInSheets("bobsicon", *R().loadsheets, 0, 0, content.get());
        if (icon_) icon_->xScale = icon_->yScale = 0.8;
    }
    auto text = tk::fontText(currencyconvertor::createShort(price), "res/fonts/medium_25.fnt",
                             {1, 1, 1}, content.get());
    // The text starts 6 units after the icon, whose width is scaled by 0.8: an icon 40 wide puts
    // it at 38.
    if (icon_) text->x = icon_->width() * 0.8 + 6;
    // A failure to draw the button is logged and leaves bubbleButton null; the bubble itself still
    // appears and takes presses.
    try {
        bubbleButton = getButtonGround({.content = content, .size = 120, .width = 160});
    } catch (const std::exception& e) {
        eng::log(std::string("treebeets: the pay button cannot be drawn: ") + e.what());
    }
    if (bubbleButton) {
        bubble->insert(bubbleButton);
        // Centred on the picture, which stands centred on its place, its top 9 below the
        // picture's top.
        double cx = 80, top = 0;
        if (back) {
            const eng::Bounds b = back->localBounds();
            cx = back->x + (b.xMin + b.xMax) / 2 * back->xScale;
            top = back->y + b.yMin * back->yScale;
        }
        // The button's own bounds are subtracted, since its origin need not be its corner. With cx
        // 100 and bounds from 0 to 160, x becomes 20.
        const eng::Bounds own = bubbleButton->localBounds();
        bubbleButton->setPosition(cx - (own.xMin + own.xMax) / 2, top + 9 - own.yMin);
    }
    refreshBubble();
    std::weak_ptr<treebeets_sun> weak = weak_from_this();
    // Polls the player's money, so the bubble changes colour soon after the price comes within
    // reach. The handle is kept for removeBubble.
    refresh_ = timer_add(
        200,
        [weak] {
            if (auto self = weak.lock()) self->refreshBubble();
        },
        0);
    bubble->xScale = bubble->yScale = 0.1;
    if (eng::Engine::exists()) {
        eng::TransitionParams p;
        p.time = 400;
        p.easing = eng::easing::inOutBack;
        p.props = {.xScale = 1.0, .yScale = 1.0};
        eng::Engine::current().transitions().to(bubble, p);
    }
    std::weak_ptr<TreeLook> wtree = std::static_pointer_cast<TreeLook>(tree.shared_from_this());
    newButtonFromElement({.btn = bubble,
                          .onRelease =
                              [weak, wtree](const eng::TouchEvent&) {
                                  auto self = weak.lock();
                                  auto t = wtree.lock();
                                  if (!self || !t) return;
                                  // Presses within 5 s of one are ignored, so the price is taken
                                  // once.
                                  if (nowMs() - self->lastPress_ < kBubbleCooldownMs) return;
                                  // Set before the money is checked, so a press without enough
                                  // money starts the wait too. After a press at 10000 ms, one at
                                  // 14999 is ignored and one at 15000 counts.
                                  self->lastPress_ = nowMs();
                                  auto* money = reach(R().controlmoney);
                                  const bool enough = money && money->isThereMoreCandy(self->price);
                                  // Too little money, or no money object, opens the HUD's booster
                                  // offer; the bubble stays for another try.
                                  if (!enough) {
                                      if (auto* hud = reach(R().interface))
                                          hud->showBooster("moveBot");
                                      return;
                                  }
                                  playSound("purchase");
                                  money->sub_bobs(self->price);
                                  if (auto* owner = reach(R().treebeets); owner && owner->treeImg)
                                      owner->startGrow(*owner->treeImg, {{"fulltime", 5}});
                                  self->removeBubble();
                                  pushEventPlayer("bigblocker: purjase tree");
                              },
                          .clickScale = 1});
    // The button centred the anchors; the bubble stands on a quarter of its width, at its bottom.
    bubble->anchorX = 0.25;
    bubble->anchorY = 1;
    bubble->setPosition(40, -130);
    // Tied to this object through the weak pointer and separate from refresh_, so removeBubble
    // does not cancel it.
    timer_add(weak, 2000, [weak] {
        auto self = weak.lock();
        if (!self) return;
        auto* money = reach(R().controlmoney);
        const bool enough = money && money->isThereMoreCandy(self->price);
        if (enough) return;
        // A player short of the price is offered the advert gift box soon.
        if (auto gift = giftBox(); gift && !gift->isVisible) gift->newCountdown(1);
    });
}

void treebeets_sun::refreshBubble() {
    // Covers a timer tick that comes when the bubble is gone or has been taken off the display.
    if (!bubble || bubble->removed()) return;
    auto* money = reach(R().controlmoney);
    const bool enough = money && money->isThereMoreCandy(price);
    if (bubbleButton) {
        bubbleButton->set_color({255, 255, 255}, enough ? std::array<double, 3>{0, 139, 46}
                                                        : std::array<double, 3>{80, 94, 84});
        // The price text is not kept as a member, so it is found among the button's children by
        // its type. Its colour parts run from 0 to 1, unlike the button's 0 to 255.
        for (const auto& c :
             bubbleButton->content
                 ? std::dynamic_pointer_cast<eng::Group>(bubbleButton->content)->children()
                 : std::vector<eng::ObjectPtr>{}) {
            if (auto t = std::dynamic_pointer_cast<FontText>(c))
                t->setColor(enough ? colorList{1, 1, 1}
                                   : colorList{152 / 255.0, 159 / 255.0, 154 / 255.0});
        }
    }
    if (icon_) icon_->alpha = enough ? 1 : 0.5;
}

void treebeets_sun::removeBubble() {
    // The timer goes first, then the display object, then the pointers to its parts. price keeps
    // its value.
    timer_remove(refresh_);
    refresh_.reset();
    if (bubble) bubble->removeSelf();
    bubble.reset();
    bubbleButton.reset();
    icon_.reset();
}

// ---------------------------------------------------------------- the end of growth

void treebeets_sun::endOfGrowth(TreeLook& tree) {
    // The queue is paused before anything of the ending is shown; this method does not resume it.
    if (auto* queue = reach(R().watchdog)) queue->pause();
    if (eng::Json* rec = controlblocker::record(); rec && rec->is_object())
        (*rec)["current_phase"] = 2;
    for (const auto& obj : tree.objects)
        if (auto gift = std::dynamic_pointer_cast<SunGift>(obj)) gift->final();
    std::weak_ptr<treebeets_sun> weak = weak_from_this();
    // Leaves the gift's blast 1.5 s on screen before the cloud is deleted; nothing happens if this
    // object is gone by then.
    timer_add(weak, 1500, [weak] {
        if (!weak.lock()) return;
        if (auto* blocker = reach(R().controlblocker)) blocker->deleteCloud();
    });
    if (eng::Engine::exists()) {
        auto* owner = reach(R().treebeets);
        auto layer = owner ? owner->params().front_group : nullptr;
        auto cover = ImgHelper::getBlockFullScreenRect(layer ? layer.get()
                                                             : &eng::Engine::current().stage());
        std::weak_ptr<eng::Rect> wc = cover;
        // Unlike the timer above, this one has no owner, so the full-screen cover is removed after
        // 3 s even if this object no longer exists. The capture is weak, as the display keeps the
        // cover.
        timer_add(3000, [wc] {
            if (auto c = wc.lock()) c->removeSelf();
        });
    }
    pushEventPlayer("bigblocker: growtree stop");
    // The growth record goes; the tree stays planted at stage 4.
    if (auto* owner = reach(R().treebeets); owner && owner->treeImg)
        owner->treeImg->params.erase("growtree");
}

}  // namespace ql
