/*
 * Offers one booster in exchange for an advert or a ticket. open takes the booster's name from its
 * arguments and show looks up the row, copies what the grant needs and builds the texts, the stage
 * and up to three buttons. Both paid ways end in grant followed by closeReward; refusing, or an
 * advert that cannot be played, only closes the window.
 */
#include "game/widgets/wgt_boosterads.h"

#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "engine/runtime/engine.h"
#include "game/constdata.h"
#include "game/controlslots.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/imghelper_text.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/toolkit_support.h"

namespace ql {

namespace {

const std::string kQueueId = "booster_ads";
const std::string kCaptionFont = "res/fonts/bold_35.fnt";
const std::string kBodyFont = "res/fonts/medium_25.fnt";

// Null when the tables are not loaded or no row has the name. The result points into the table
// itself, so show copies the name and product it needs after it returns.
const BoosterRow* rowNamed(const std::string& name) {
    if (!R().constdata) return nullptr;
    for (const auto& row : R().constdata->booster)
        if (row.name == name) return &row;
    return nullptr;
}

std::shared_ptr<FontText> centredText(const std::string& txt, const std::string& font,
                                      eng::Group* g, double y) {
    auto t = tk::fontText(txt, font, {1, 1, 1}, g);
    // A longer wording is drawn smaller to stay 20 units inside the 550-wide window.
    if (t->width() > 510) t->xScale = t->yScale = 510 / t->width();
    t->x = -t->width() * t->xScale / 2;
    t->y = y;
    return t;
}

}  // namespace

void wgt_boosterads::open(const std::string& id, const eng::Json& args) {
    std::string name;
    // The name may come as a bare string or as an object's "name". Anything else leaves it empty,
    // and show then looks for a row with an empty name.
    if (args.is_string())
        name = args.get<std::string>();
    else if (args.is_object() && args.contains("name") && args["name"].is_string())
        name = args["name"].get<std::string>();
    // Another id is only logged: the window still opens under the queue's own id.
    if (id != kQueueId) eng::log("boosterads: opened under \"" + id + "\"");
    show(name);
}

void wgt_boosterads::show(const std::string& booster_type) {
    const BoosterRow* row = rowNamed(booster_type);
    if (!row) {
        // A damaged offer: nothing to show, and the queue must not wait for this window.
        eng::log("boosterads: no booster row \"" + eng::printable(booster_type) +
                 "\"; the window is not shown");
        nothingToShow(kQueueId);
        return;
    }
    name_ = row->name;
    product_ = row->product;
    const std::string icon = row->icon_shop + "big";
    auto win =
        openFrame({.id = kQueueId, .color = {1, 0.584, 0.082}, .height = 780, .openSound = "open"});
    centredText(text({"boost_10min"}), kCaptionFont, win.get(), top() + 30);
    centredText("\u00ab" + text({name_}, "header") + "\u00bb", kCaptionFont, win.get(), top() + 75);
    auto sheets = params_.sheets;
    buildStage({.item = [sheets, icon]() -> eng::ObjectPtr {
                    if (!sheets || !R().ih) return nullptr;
                    auto img = R().ih->findInSheets(icon, *sheets);
                    if (img) img->anchorX = img->anchorY = 0.5;
                    return img;
                },
                .circleInGroup = true,
                .y = top() + 320});
    centredText(text({name_}, "body"), kBodyFont, win.get(), top() + 470);

    // From place 0 up: cancel, then the ticket if there is one, then the advert, which moves from
    // 2 to 1 without a ticket button.
    const int below = hasTicketButton() ? 1 : 0;
    std::weak_ptr<widgetModule> self = weak_from_this();
    addAdvertButton(text({"getBonusFree"}), rewardLooks::advertOff, buttonY(below + 1),
                    [this, self] {
                        if (!self.expired()) pressAdvert();
                    });
    addTicketButton(text({"missions", "congrat", "seeds"}), buttonY(1), [this] {
        grant();
        closeReward();
    });
    cancel_ = makeButton(text({"noGivebonus"}), "", rewardLooks::cancel, buttonY(0), [this, self] {
        if (!self.expired()) closeReward();
    });
}

void wgt_boosterads::pressAdvert() {
    // The advert is checked at the press, not at opening, and if none is ready the window closes
    // without a grant.
    if (!adverts().started() || !adverts().isLoad("reward")) {
        closeReward();
        return;
    }
    if (R().GD) {
        // A key can only be written into an object, so settings of another kind are replaced
        // first. The time is stamped before the advert plays, so it counts even if no reward
        // follows.
        if (!R().GD->settings.is_object()) R().GD->settings = eng::Json::object();
        R().GD->settings["time_booster_ads"] = deviceSeconds();
    }
    R().analyticsLog.logEvent("ads_for_booster", {{"content_type", name_}});
    R().designAnalytics.logDesign({{"eventId", "ADS:reward:free_booster"}});
    // The first callback grants and closes; the second closes without granting.
    playAdvert(
        "adsfrombooster",
        [this] {
            grant();
            closeReward();
        },
        [this] { closeReward(); });
}

void wgt_boosterads::grant() {
    if (R().controlslots) {
        // The slots receive the product copied in show and the fixed length kHours. Without
        // controlslots the booster is only logged, and the caller closes the window all the same.
        R().controlslots->call("booster", {{"product", product_}, {"hour", kHours}});
    } else {
        eng::log("boosterads: no booster slots in this build; \"" + product_ + "\" not granted");
    }
}

}  // namespace ql
