#include "game/widgets/wgt_menu.h"

#include <array>

#include "engine/core/log.h"
#include "engine/particles/emitter.h"
#include "engine/runtime/engine.h"
#include "game/constdata.h"
#include "game/facebookapi.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/imghelper_buttons.h"
#include "game/imghelper_text.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/sfx.h"
#include "game/smart_finger.h"
#include "game/spinner.h"
#include "game/toolkit_support.h"
#include "game/watchdog.h"
#include "game/widgets/window_support.h"

namespace ql {

namespace {

// The social client's login; without a joined client the failure runs at once.
void socialLogin(std::function<void()> onOk, std::function<void()> onFail) {
    // Both callbacks are moved into the client, so nothing after this call may use them.
    if (auto& fb = R().facebookapi; fb && fb->connected()) {
        fb->login(std::move(onOk), std::move(onFail));
        return;
    }
    eng::log("wgt_menu: no social client in this build");
    // The callback may be empty, as it is from the test menu, and calling an empty std::function
    // throws.
    if (onFail) onFail();
}

// Tall enough that the last row stands 40 units clear of the window's bottom edge.
constexpr double kWidth = 550, kHeight = 600, kRowStep = 110, kPill = 424;
const std::string kRowFont = "res/fonts/bold_30.fnt";
// The ground of the rows that lead on, under their white rim and white text (0..255).
constexpr std::array<double, 3> kRowGround{0, 92, 232};

using win::playSound;
using win::sheetsOf;
using win::text;

// The common menu window with its caption; the rows go below it.
// The menu's shape; both menu windows open with it.
widgetShape menuShape(const std::string& id, double height) {
    // The window colour is given in parts of 1, hence the division by 255, while the pills'
    // set_color takes 0..255.
    return widgetShape{.id = id,
                       .color = {0, 156 / 255.0, 207 / 255.0},
                       .width = kWidth,
                       .height = height,
                       .caption = text({"main_menu"})};
}

// The membership row: a label, not a button. A gold-edged purple pill without text, its two
// decorative ends on its edges, the VIP icon near its left end, the yellow text and the sparkles
// around it. Its origin is the pill's centre, so it centres like the other rows.
eng::GroupPtr membershipRow(eng::Group& win, const sheetList& sheets, double top) {
    auto row = eng::newGroup(&win);
    auto pill = getButtonGround({.font = kRowFont, .width = kPill});
    pill->set_color({255, 200, 40}, {128, 60, 190});
    row->insert(pill);
    const double w = pill->width(), h = pill->height();
    pill->x = -w / 2;
    pill->y = -h / 2;
    row->x = 0;
    row->y = top + h / 2;
    auto end = [&](const char* name, double edge) {
        if (auto e = tk::ih().findInSheets(name, sheets, 0, 0, row.get())) {
            e->x = edge - e->width() / 2;
            e->y = -e->height() / 2;
        }
    };
    end("sub_mainbtn_left", -w / 2);
    end("sub_mainbtn_right", w / 2);
    if (auto icon = tk::ih().findInSheets("sub_icon_vip", sheets, 0, 0, row.get())) {
        icon->xScale = icon->yScale = 0.66;
        icon->x = -w / 2 + 46 - icon->width() * 0.33;
        icon->y = -icon->height() * 0.33;
    }
    // The sparkles beneath the text: drawn over it they blot its letters.
    if (auto fx = eng::newEmitterFromPex(row.get(), "res/particle/btn/sub.pex",
                                         "res/particle/btn/sub.png")) {
        fx->x = 10;
        fx->y = 0;
        fx->start();
    }
    auto label = tk::fontText(text({"subscribe_on"}), kRowFont, {1, 0.9, 0.2}, row.get());
    label->x = -label->width() / 2 + 10;
    label->y = -label->height() / 2;
    return row;
}

}  // namespace

void wgt_menu::open(const std::string& id, const eng::Json& /*args*/) {
    openId_ = id;
    show();
}

bool wgt_menu::loggedIn() const {
    auto* gd = reach(R().GD);
    if (!gd) return false;
    const eng::Json& s = gd->settings;
    if (!s.contains("facebook") || !s["facebook"].is_object()) return false;
    const eng::Json& f = s["facebook"];
    if (!f.contains("player_data") || !f["player_data"].is_object()) return false;
    const eng::Json& p = f["player_data"];
    return p.contains("id") && !p["id"].is_null() && !(p["id"].is_string() && p["id"].empty());
}

// Gives null for an unknown name, and for any name once the menu has closed, since closing empties
// the map.
eng::ObjectPtr wgt_menu::row(const std::string& name) const {
    auto it = rows_.find(name);
    return it == rows_.end() ? nullptr : it->second;
}

std::shared_ptr<widgetWindow> wgt_menu::show() {
    if (auto* hints = reach(R().smart_finger)) hints->controller();
    auto win = openWindow(menuShape(openId_.empty() ? "mainmenu" : openId_, kHeight));
    const double sx = win->xScale;
    // The rows are laid out at scale 1 and the window's own scale is put back at the end, so the
    // numbers here are unscaled units.
    win->xScale = win->yScale = 1;
    const sheetList& sheets = sheetsOf(params_);
    rows_.clear();
    std::weak_ptr<wgt_menu> self = std::static_pointer_cast<wgt_menu>(shared_from_this());
    double y = -kHeight / 2 + 140;
    // A row's pill is drawn from its top-left corner: placed at x = -width / 2 it is centred on
    // the window, and a press button made of it keeps that place.
    auto pill = [&](const std::string& label, eng::ObjectPtr content) {
        // Content replaces the label; the text is used only when there is no content.
        ButtonGroundParams p{.font = kRowFont, .color = {1, 1, 1}, .width = kPill};
        if (content)
            p.content = std::move(content);
        else
            p.txt = label;
        auto b = getButtonGround(p);
        // The pill sheets are white: a deep blue ground under a white rim keeps the white text
        // readable on them.
        b->set_color({255, 255, 255}, kRowGround);
        win->insert(b);
        b->x = -b->width() / 2;
        b->y = y;
        // The shared y moves on with each pill, so the order of the calls is the order of the
        // rows.
        y += kRowStep;
        return b;
    };
    // The handler locks the weak pointer on release, so a release after the menu is gone does
    // nothing.
    auto arm = [&](const eng::ObjectPtr& b, void (wgt_menu::*fn)()) {
        newButtonFromElement({.btn = b, .onRelease = [self, fn](const eng::TouchEvent&) {
                                  if (auto m = self.lock()) ((*m).*fn)();
                              }});
    };

    auto settings = pill(text({"settings"}), nullptr);
    arm(settings, &wgt_menu::pressSettings);
    rows_["settings"] = settings;

    rows_["membership"] = membershipRow(*win, sheets, y);
    // This row is not made by the pill helper, so the step is added by hand; without it the next
    // row would cover this one.
    y += kRowStep;

    auto rate = pill(text({"rate", "h2"}), nullptr);
    arm(rate, &wgt_menu::pressRate);
    rows_["rate"] = rate;

    eng::ObjectPtr social;
    if (loggedIn()) {
        social = pill("Rating", nullptr);
    } else {
        auto pic = tk::ih().findInSheets("btn_login_fb", sheets, 0, 0);
        // When the login picture is not in the sheets, a plain text pill takes its place and the
        // row still works.
        social = pic ? pill("", pic) : pill("Login", nullptr);
    }
    arm(social, &wgt_menu::pressSocial);
    rows_["social"] = social;

    win->xScale = win->yScale = sx;
    return win;
}

void wgt_menu::close() { closeWindow(); }

void wgt_menu::closed() { rows_.clear(); }

void wgt_menu::pressSettings() {
    if (!open_) return;
    win::playSound("open");
    close();
    // Straight away: appendStart cancels the queue's pause.
    ql::openWindow("settings");
}

void wgt_menu::pressRate() {
    if (!open_) return;
    win::playSound("open");
    close();
    // The popup comes from the registered device, or from the running engine's device when none is
    // registered; with neither, the menu just closes.
    if (R().device)
        R().device->ratePopup().show(R().rateID, {"google", "amazon", "apple"});
    else if (eng::Engine::exists())
        eng::Engine::current().device().ratePopup().show(R().rateID, {"google", "amazon", "apple"});
}

void wgt_menu::queueFriends() {
    auto* w = reach(R().watchdog);
    if (!w) return;
    w->appendStart({"fb_friends", [] {
                        if (auto* windows = reach(R().controlwidget)) {
                            windows->open("fb_friends");
                        } else {
                            eng::log("wgt_menu: no friends leaderboard in this build");
                            if (auto* queue = reach(R().watchdog)) queue->delete_("fb_friends");
                        }
                    }});
}

void wgt_menu::pressSocial() {
    if (!open_) return;
    win::playSound("open");
    if (loggedIn()) {
        close();
        queueFriends();
        return;
    }
    auto hideSpin = [] {
        if (auto* busy = reach(R().spinner)) busy->hide();
    };
    // The spinner must be shown before the login starts: without a joined client the failure runs
    // inside the call, and a spinner shown afterwards would never be hidden.
    if (auto* busy = reach(R().spinner)) busy->show();
    std::weak_ptr<wgt_menu> self = std::static_pointer_cast<wgt_menu>(shared_from_this());
    auto onOk = [self, hideSpin] {
        // The spinner is hidden even if the menu went away during the login; the leaderboard is
        // queued only if the menu object still exists.
        hideSpin();
        if (auto m = self.lock()) {
            m->close();
            m->queueFriends();
        }
    };
    auto onFail = [hideSpin] { hideSpin(); };
    socialLogin(onOk, onFail);
}

// ---------------------------------------------------------------- the developer test window

const std::vector<std::string>& wgt_test_menu::captions() {
    static const std::vector<std::string> c{"LOGIN", "Frinds", "Ranked", "Invited"};
    return c;
}

void wgt_test_menu::open(const std::string& /*id*/, const eng::Json& /*args*/) { show(); }

std::shared_ptr<widgetWindow> wgt_test_menu::show() {
    auto win = openWindow(menuShape("test_menu", kHeight));
    const double sx = win->xScale;
    win->xScale = win->yScale = 1;
    double y = -kHeight / 2 + 140;
    std::weak_ptr<wgt_test_menu> self = std::static_pointer_cast<wgt_test_menu>(shared_from_this());
    for (const auto& c : captions()) {
        auto b = getButtonGround({.txt = c, .font = kRowFont, .color = {1, 1, 1}, .width = kPill});
        b->set_color({255, 255, 255}, kRowGround);
        win->insert(b);
        b->x = -b->width() / 2;
        b->y = y;
        y += kRowStep;
        // The caption is captured by value, so the handler holds its own copy after the loop ends.
        newButtonFromElement({.btn = b, .onRelease = [self, c](const eng::TouchEvent&) {
                                  if (auto m = self.lock()) m->press(c);
                              }});
    }
    win->xScale = win->yScale = sx;
    return win;
}

void wgt_test_menu::press(const std::string& caption) {
    if (caption == "LOGIN") {
        socialLogin(nullptr, nullptr);
    } else if (caption == "Invited") {
        if (auto* fb = reach(R().facebookapi)) fb->invated();
    }
}

}  // namespace ql
