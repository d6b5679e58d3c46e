/*
 * Builds a pop-up that offers the player a link for a ruby reward, and handles its two buttons.
 * open() takes the link out of the queue entry's arguments and hands it to show(), which stores
 * the address and lays out the picture, the rules and the buttons. The buttons hold the window
 * weakly and lead to pressOpen() or pressClose(). A press on the link has to pass the network
 * check and the pacing's check before the address is opened and the rubies fly.
 */
#include "game/widgets/wgt_instagram.h"

#include <random>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/box.h"
#include "game/constdata.h"
#include "game/gdpr/network_check.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/imghelper_anim.h"
#include "game/imghelper_buttons.h"
#include "game/imghelper_layout.h"
#include "game/imghelper_text.h"
#include "game/object_reward.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/sfx.h"
#include "game/specifical/social.h"
#include "game/toolkit_support.h"
#include "game/widgets/window_support.h"

namespace ql {

namespace {

constexpr double kWidth = 550, kHeight = 760;

std::string text(std::string_view key) { return catalogue().getText({"inst", key}); }

using tk::centreAt;

// Without an engine the time reads 0, which still lets pressClose() through, because the unlocked
// state is -1.
double nowMs() { return eng::Engine::exists() ? eng::Engine::current().clock().millis() : 0; }

}  // namespace

// The id is stored first because show() opens the window under it. Arguments with no link object,
// or a link with no url text, end in nothingToShow() and no window is built.
void wgt_instagram::open(const std::string& id, const eng::Json& args) {
    openId_ = id;
    const eng::Json* link = eng::getObject(args, "link");
    if (!link || !eng::getString(*link, "url")) {
        eng::log("promo: no link to offer");
        nothingToShow(id);
        return;
    }
    show(*link);
}

void wgt_instagram::show(const eng::Json& link) {
    url_ = eng::getString(link, "url").value_or("");
    // Both flags start afresh at each showing; -1 means no lock, which pressClose() tells from a
    // real time by its sign.
    pressed_ = false;
    closeLockedUntil_ = -1;
    auto win = openWindow({.id = openId_.empty() ? "instagram" : openId_,
                           .color = {0, 156 / 255.0, 207 / 255.0},
                           .width = kWidth,
                           .height = kHeight,
                           .closeButton = false});
    // The window's scale is set to 1 during the layout and put back at the end, so positions and
    // measured sizes below share the window's own units.
    const double sx = win->xScale;
    win->xScale = win->yScale = 1;
    const sheetList& sheets = win::sheetsOf(params_);
    std::weak_ptr<wgt_instagram> self = std::static_pointer_cast<wgt_instagram>(shared_from_this());

    if (R().ih) {
        auto holder = eng::newGroup(win.get());
        holder->y = -170;
        AnimParams p;
        p.group = holder.get();
        p.sheet_list = params_.sheets;
        p.animation = "01_in";
        p.create_image_callback = boxSlotPictures(
            params_.sheets, {{"item", "ruby_shop_pack3"}, {"rew_circle", "rew_circle"}});
        // The completion callback needs the animation instance, which exists only once
        // setAnimationFromData() has returned. The shared cell is filled then, and its weak
        // pointer keeps the callback from holding its own animation alive.
        auto cell = std::make_shared<std::weak_ptr<animInstance>>();
        p.onComplete = [cell](int, int) {
            if (auto a = cell->lock(); a && a->state)
                a->state->setAnimationByName(0, "04_idle", true);
        };
        try {
            *cell = R().ih->setAnimationFromData(
                R().ih->getAnimationData("res/animations/box/boxrandreward.json"), p);
        } catch (const std::exception& e) {
            // A failure here costs only the moving picture; the rest of the window is still built.
            eng::log(std::string("promo: the box animation cannot start: ") + e.what());
        }
        // This text is fixed and has to agree with the flight in pressOpen(): 5 rubies worth 4
        // each make 20.
        auto plus = tk::fontText("+20", "res/fonts/bold_35.fnt", {1, 1, 1}, win.get());
        centreAt(plus, -20, -40);
        if (auto rub = tk::ih().findInSheets("rub", sheets, 0, 0, win.get()))
            centreAt(rub, 40, -40);
    }

    // The rules, line under line; "&" marks the heart.
    const std::string rules = text("regulations");
    double y = 60;
    size_t start = 0;
    // With <= a trailing line break still yields one more, blank row: for "a\n" the second pass
    // starts at 2, the text's size, finds no further break and ends the loop.
    while (start <= rules.size()) {
        const size_t nl = rules.find('\n', start);
        const std::string line = rules.substr(start, nl == std::string::npos ? nl : nl - start);
        auto row = eng::newGroup(win.get());
        // Only the first "&" of a line becomes a heart; later ones stay in the text. If the heart
        // picture is not found, the second part follows the first directly.
        const size_t amp = line.find('&');
        if (amp == std::string::npos) {
            tk::fontText(line.empty() ? " " : line, "res/fonts/medium_25.fnt", {1, 1, 1},
                         row.get());
        } else {
            auto a = tk::fontText(line.substr(0, amp) + " ", "res/fonts/medium_25.fnt", {1, 1, 1},
                                  row.get());
            double x = a->width();
            if (auto heart = tk::ih().findInSheets("inst_heart", sheets, 0, 0, row.get())) {
                heart->x = x;
                x += heart->width();
            }
            auto b = tk::fontText(" " + line.substr(amp + 1), "res/fonts/medium_25.fnt", {1, 1, 1},
                                  row.get());
            b->x = x;
        }
        centreAt(row, 0, y);
        y += 30;
        if (nl == std::string::npos) break;
        start = nl + 1;
    }

    // Icon and label are both centred on y 0, so they line up whatever their heights; the label
    // starts 10 after the icon, or at 0 without one.
    auto content = eng::newGroup();
    double cx = 0;
    if (auto icon = tk::ih().findInSheets("inst_icon", sheets, 0, 0, content.get())) {
        icon->y = -icon->height() / 2;
        cx = icon->width() + 10;
    }
    auto label = tk::fontText(text("subscribe"), "res/fonts/bold_30.fnt", {1, 1, 1}, content.get());
    label->x = cx;
    label->y = -label->height() / 2;
    auto btn = getButtonGround({.content = content, .width = 320});
    btn->set_color({255, 255, 255}, {193, 53, 132});
    win->insert(btn);
    centreAt(btn, 0, kHeight / 2 - 90);
    newButtonFromElement({.btn = btn, .onRelease = [self](const auto&) {
                              if (auto w = self.lock()) w->pressOpen();
                          }});

    if (auto close = tk::ih().findInSheets("btn_close", sheets, 0, 0, win.get())) {
        // Half the picture's size is taken off so that its centre, not its corner, lands 50 in
        // from the right edge and 48 below the top: 225, -332 in window units.
        close->x = kWidth / 2 - 50 - close->width() / 2;
        close->y = -kHeight / 2 + 48 - close->height() / 2;
        newButtonFromElement({.btn = close, .onRelease = [self](const auto&) {
                                  if (auto w = self.lock()) w->pressClose();
                              }});
    }
    win->xScale = win->yScale = sx;
}

// pressed_ is set only after both checks, so a press without a network leaves the window open for
// another try. A link that the pacing refuses closes the window with no reward.
void wgt_instagram::pressOpen() {
    if (!isOpen() || pressed_) return;
    win::playSound("open");
    auto* server = reach(R().nw);
    if (!server || !server->isReachable()) {
        if (eng::Engine::exists())
            eng::Engine::current().device().showAlert("OOPS!", "Please, connect to internet!",
                                                      {"Ok"}, [](int) {});
        return;
    }
    social* pacing = reach(R().social);
    if (!pacing || !pacing->allowedLink(url_)) {
        eng::log("promo: the link \"" + url_ + "\" is not one of the game's; not opened");
        closeWindow();
        return;
    }
    pressed_ = true;
    pacing->markOpened(url_);
    closeWindow();
    if (eng::Engine::exists()) eng::Engine::current().device().openURL(url_);
    // 5 rubies worth 4 each, from about the screen's middle.
    timer_add(500, [] {
        // The callback captures nothing from the window, which was closed half a second earlier,
        // and looks up the flights only when it runs.
        auto* flights = reach(R().object_reward);
        if (!flights) return;
        const eng::Bounds s = visibleScreenRect();
        std::uniform_int_distribution<int> jitter(-20, 20);
        flights->fly_ruby({.x = (s.xMin + s.xMax) / 2 + jitter(rng()),
                           .y = (s.yMin + s.yMax) / 2 + jitter(rng()),
                           .count = 5,
                           .value = 4});
    });
}

// The first press closes the window and locks for kCloseLockMs: after a press at 10000 ms, one at
// 12000 is ignored because the lock lasts until 15000. show() lifts the lock.
void wgt_instagram::pressClose() {
    const double now = nowMs();
    if (closeLockedUntil_ >= 0 && now < closeLockedUntil_) return;
    closeLockedUntil_ = now + kCloseLockMs;
    closeWindow();
}

}  // namespace ql
