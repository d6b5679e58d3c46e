/*
 * Shows a finished mission and pays its reward when the button is tapped. open() checks the
 * arguments and keeps the binding, show() builds the window from the record, and claim() marks the
 * mission, closes the window and calls pay(), which hands out currency or eggs. rewardKind() and
 * rewardAmount() supply the name, icon and amount on display. Opening pays nothing; the saved
 * record's complete flag, read before it is set, decides whether pay() runs.
 */
#include "game/widgets/wgt_congrat_mission.h"

#include <sstream>
#include <utility>

#include "engine/core/log.h"
#include "engine/io/commit.h"
#include "game/constdata.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/imghelper_anim.h"
#include "game/imghelper_buttons.h"
#include "game/imghelper_text.h"
#include "game/interface.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/sfx.h"
#include "game/src/achievement.h"
#include "game/src/missions.h"
#include "game/toolkit_support.h"
#include "game/widgets/wgt_missions.h"
#include "game/widgets/wgt_shop_grants.h"
#include "game/widgets/window_support.h"

namespace ql {

using eng::Json;

namespace {

const colorList kBlue{0.2392, 0.4314, 0.7569};

// Null or a value that is not a string reads as empty, so the result of member() can be passed in
// unchecked.
std::string textOf(const Json* j) { return j && j->is_string() ? j->get<std::string>() : ""; }

const Json* member(const Json* j, std::string_view key) {
    // An absent key, a null and a non-object alike give null, so lookups can be chained. The
    // pointer leads into j's own data and must not outlive it.
    if (!j || !j->is_object()) return nullptr;
    auto it = j->find(key);
    return it == j->end() ? nullptr : &*it;
}

using tk::placeAt;

}  // namespace

missionsApi* wgt_congrat_mission::src() const { return R().missions.get(); }

std::string wgt_congrat_mission::text(std::initializer_list<std::string_view> path) const {
    // Without constdata the last key stands in for the text: missions, congrat, plan_caption gives
    // plan_caption.
    if (R().constdata) return R().constdata->getText(path);
    return path.size() ? std::string(*(path.end() - 1)) : std::string();
}

std::string wgt_congrat_mission::headerKey(const std::string& id) {
    // Variants of a mission share one header text: grow_buddys_sicher uses that of grow_buddys. An
    // id not listed is its own key.
    if (id == "quell_orns" || id == "quell_orns_pair") return "quell_orns_pair_short";
    if (id == "disable_mini_block" || id == "disable_mini_block_two" ||
        id == "disable_mini_block_three")
        return "disable_mini_block";
    if (id == "grow_buddys" || id == "grow_buddys_sicher") return "grow_buddys";
    return id;
}

std::string wgt_congrat_mission::rewardKind() const {
    // more_rubys is the name of a reward, while the icon and the texts go by the currency, rubys.
    const std::string reward = textOf(member(&record_, "reward"));
    return reward == "more_rubys" ? "rubys" : reward;
}

std::string wgt_congrat_mission::rewardAmount() const {
    // The same 600 is written in pay(); the two have to change together, or the label and the
    // payout differ.
    if (textOf(member(&record_, "reward")) == "more_rubys") return "600";
    missionsApi* m = src();
    return m ? m->getDailyReward(rewardKind()) : "";
}

void wgt_congrat_mission::open(const std::string& id, const Json& args) {
    const Json* rec = member(&args, "record");
    const std::string kind = textOf(member(&args, "kind"));
    if (!rec || !rec->is_object() || (kind != "intention" && kind != "plan")) {
        eng::log("wgt_congrat_mission: opened without a mission record");
        nothingToShow(id);
        return;
    }
    // Cleared first, so a binding from the previous opening cannot lead claim() to another
    // mission.
    binding_.reset();
    if (const Json* b = member(&args, "binding"); b && b->is_object())
        binding_ = MissionBinding::fromJson(*b);
    openId_ = id;
    show(*rec, kind);
}

void wgt_congrat_mission::show(const Json& record, const std::string& kind) {
    record_ = record;
    kind_ = kind;
    const sheetList& sheets = win::sheetsOf(params_);
    auto win = openWindow({.id = openId_.empty() ? "cograt_mission" : openId_,
                           .color = {1, 0.7294, 0},
                           .width = kWidth,
                           .height = kHeight,
                           .closeButton = false,
                           .openSound = "openWgtBonus"});
    // Put aside so that bounds are measured at full size; the last lines restore it for the
    // pop-in.
    const double sx = win->xScale, sy = win->yScale;
    win->xScale = win->yScale = 1;
    const double top = -kHeight / 2;

    // The box animation with the mission icon as its item.
    if (R().ih) {
        auto data = R().ih->getAnimationData("res/animations/box/boxrandreward.json");
        AnimParams p;
        p.group = win.get();
        p.sheet_list = params_.sheets;
        p.animation = "01_in";
        p.skin = "default";
        p.y = top + 260;
        // The callback shares ownership of the sheets, so it does not depend on this call's
        // locals.
        auto sheetsPtr = params_.sheets;
        p.create_image_callback = [sheetsPtr](const eng::skel::RegionAttachment& att,
                                              const eng::skel::Slot&) -> eng::ObjectPtr {
            if (att.name() != "item" || !sheetsPtr) return nullptr;
            return tk::ih().findInSheets("ic_congrat_quest", *sheetsPtr);
        };
        // Held weakly, so the animation does not keep the module alive. The handler also tests
        // anim_, which closed() drops. It does not ask which animation ended: a call after
        // 04_idle, which is played without looping, starts it over.
        std::weak_ptr<widgetModule> self = weak_from_this();
        p.onComplete = [self](int, int) {
            auto w = std::static_pointer_cast<wgt_congrat_mission>(self.lock());
            if (!w || !w->anim_ || !w->anim_->state) return;
            // Once "01_in" is done the box idles.
            w->anim_->state->setAnimationByName(0, "04_idle", false);
        };
        // A failure here is logged and the window is built without the box, so the reward can
        // still be claimed.
        try {
            anim_ = R().ih->setAnimationFromData(data, p);
        } catch (const std::exception& ex) {
            eng::log(std::string("wgt_congrat_mission: the box animation: ") + ex.what());
        }
    }

    auto caption = tk::fontText(text({"missions", "congrat", kind + "_caption"}),
                                "res/fonts/bold_35.fnt", {1, 1, 1}, win.get());
    caption->x = -caption->width() / 2;
    caption->y = top + 23;
    std::string header;
    {
        std::istringstream lines(
            text({"missions", "headers", headerKey(textOf(member(&record, "id")))}));
        // Joins a header of several lines into one, with a space before each part: lines a and b
        // become " a b".
        for (std::string line; std::getline(lines, line);) header += " " + line;
    }
    auto sub = tk::fontText(header, "res/fonts/medium_25.fnt", {1, 1, 1}, win.get());
    sub->x = -sub->width() / 2;
    sub->y = top + 67;

    // The reward line and its picture.
    const std::string reward = textOf(member(&record, "reward"));
    auto line = eng::newGroup(win.get());
    auto lead =
        tk::fontText(text({"reward2"}) + ": ", "res/fonts/medium_25.fnt", {1, 1, 1}, line.get());
    std::string name;
    colorList nameColour{1, 1, 1};
    auto picture = eng::newGroup(win.get());
    // Three cases: a currency with icon and amount, the egg free_egg_1, and otherwise a reward
    // taken as the name of a pok type.
    if (kind == "intention" || reward == "more_rubys") {
        const std::string k = rewardKind();
        const constdata* cd = R().constdata.get();
        // The wording under missions, congrat comes first, then the header text of the kind, and
        // the bare kind when there is no constdata.
        name = cd && cd->textEntry({"missions", "congrat", k}) ? text({"missions", "congrat", k})
               : cd                                            ? cd->getText({k}, "header")
                                                               : k;
        double x = 0;
        // The amount starts 8 units after the scaled icon: with ic->x at -30 and a width of 50, x
        // is -30 + 60 + 8 = 38. Without an icon it starts at 0.
        if (const char* icon = missionRewardIcon(k))
            if (auto ic = placeAt(icon, sheets, *picture, 0, 0, 1.2))
                x = ic->x + ic->width() * 1.2 + 8;
        auto amount =
            tk::fontText(rewardAmount(), "res/fonts/bold_35.fnt", {1, 1, 1}, picture.get());
        amount->x = x;
        amount->y = -amount->height() / 2;
    } else if (reward == "free_egg_1") {
        name = text({"missions", "rare_egg"});
        nameColour = kBlue;
        // Placed before the egg, so the shadow lies under it.
        if (auto shad = placeAt("pok_shad", sheets, *picture, 0, 30, 0.6)) {
            shad->alpha = 0.7;
            shad->blendMode = eng::BlendMode::Multiply;
        }
        placeAt("free_egg_1", sheets, *picture, 0, 0, 0.5);
    } else {
        name = text({"missions", "free_pips"});
        nameColour = kBlue;
        // An unknown type leaves the picture empty; the reward line is still shown.
        if (const PokType* t = R().constdata ? R().constdata->findPokType(reward) : nullptr)
            placeAt(t->egg + "_menu", sheets, *picture, 0, 0, 0.8);
    }
    auto what = tk::fontText(name, "res/fonts/medium_25.fnt", nameColour, line.get());
    what->x = lead->width() + 7;  // the trailing space has no width of its own
    const auto lb = line->localBounds();
    line->x = -lb.width() / 2;
    line->y = top + 440;
    // Parts may lie left of or above the group's origin, so its real edges are used. Bounds from
    // -30 to 90 give x -30, and a yMin of -40 gives y top + 525, which puts the upper edge at top
    // + 485.
    const auto pb = picture->localBounds();
    picture->x = -(pb.xMin + pb.xMax) / 2;
    picture->y = top + 485 - pb.yMin;

    auto button = getButtonGround({.txt = text({"claim"}),
                                   .font = "res/fonts/medium_23.fnt",
                                   .color = {1, 1, 1},
                                   .width = 378});
    button->set_color({255, 255, 255}, {0, 179, 4});
    win->insert(button);
    button->anchorChildren = true;
    button->anchorX = button->anchorY = 0.5;
    button->x = 0;
    // The button is anchored at its middle, so half its height is added to bring its upper edge to
    // top + 570.
    button->y = top + 570 + button->localBounds().height() / 2;
    std::weak_ptr<widgetModule> self = weak_from_this();
    press_ = newButtonFromElement(
        {.btn = button, .onRelease = [self](const eng::TouchEvent&) {
             if (auto w = std::static_pointer_cast<wgt_congrat_mission>(self.lock())) w->claim();
         }});
    win->xScale = sx;
    win->yScale = sy;
}

void wgt_congrat_mission::claim() {
    if (!open_ || !press_ || press_->disableClick) return;
    // Set before the rest, so a second tap while the window closes does nothing.
    press_->disableClick = true;
    win::playSound("open");
    missionsApi* m = src();
    Json* saved = m ? m->global() : nullptr;
    Json* live = binding_ && saved ? binding_->find(*saved) : nullptr;
    const Json* done = live ? member(live, "complete") : nullptr;
    // Has to be read before the flag is written, since done points into the same record. With no
    // binding or no live record it is false and the reward is paid.
    const bool paidBefore = done && done->is_boolean() && done->get<bool>();
    record_["complete"] = true;
    // The saved mission is marked before the payout, so another claim bound to the same record
    // finds the mark and pays nothing.
    if (live) (*live)["complete"] = true;
    eng::killPoint("claim:mission");
    // Copies, so the payout does not depend on members once the window is closing.
    const Json record = record_;
    const std::string kind = kind_;
    closeWindow();
    if (paidBefore) {
        eng::log("wgt_congrat_mission: mission " + textOf(member(&record, "id")) +
                 " was claimed before; nothing is paid again");
    } else {
        pay(record, kind);
    }
    // Runs whether or not a reward was paid, and after the mark, so the check sees the mission as
    // complete.
    if (m) m->checkActualQuest();
    if (auto* hud = reach(R().interface); hud && hud->missions) hud->hideAlarm(hud->missions);
}

void wgt_congrat_mission::pay(const Json& record, const std::string& kind) {
    auto achieve = [this](const std::string& track) {
        if (auto* a = reach(R().achievement)) a->checkActiveAchievement(track, 1);
    };
    missionsApi* m = src();
    const std::string reward = textOf(member(&record, "reward"));
    if (kind == "intention") {
        achieve("daily");
        if (m) m->giveRewardDaily(reward);
        return;
    }
    // Counted before the reward is looked at, so the achievement advances even if there is no shop
    // to hand out eggs.
    achieve("weekly");
    if (reward == "more_rubys") {
        if (m) m->giveRewardDaily("rubys", 600);
        return;
    }
    shopGrants* shop = grants();
    const constdata* cd = R().constdata.get();
    if (!shop || !cd) {
        eng::log("wgt_congrat_mission: no shop to hand the eggs of " + reward);
        return;
    }
    // For free_egg_1 its row is opened once and then appended with a count of 3. Another reward
    // names a pok type, and rows whose button has that type are appended with 5; if none fits,
    // nothing is handed out.
    for (const auto& row : cd->eggs) {
        if (reward == "free_egg_1" && row.name == "free_egg_1") {
            shop->open({.name = row.name});
            shop->append({.name = row.name, .button = row.button, .count = 3});
        } else if (reward != "free_egg_1" && row.button.pok_type == reward) {
            shop->append({.name = row.name, .button = row.button, .count = 5});
        }
    }
}

void wgt_congrat_mission::closed() {
    // The frame handler is removed before anim_ is dropped, or it could go on being called for a
    // closed window. It is held weakly and may be gone already. Once press_ is empty, claim()
    // returns at once.
    if (anim_)
        if (auto frame = anim_->update_animations.lock()) enterframe_remove(frame);
    anim_.reset();
    press_.reset();
}

}  // namespace ql
