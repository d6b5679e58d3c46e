/*
 * Shows the game's social windows: the share of a new buddy, an invitation, a login, a friends
 * leaderboard and a separate login error. open picks one by its id, and kind_ remembers which, so
 * that handlers and late callbacks can check that their window is still the open one. Logins,
 * shares and invitations go to the client, which may be null and is looked up at the moment of
 * use. Started animations are kept in anims_ until closed takes them off the frame updates. After
 * a share window, closed also cancels the pending share and sends a tutorial event.
 */
#include "game/widgets/wgt_facebook.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "engine/skeleton/animation_state.h"
#include "engine/widget/scrollview.h"
#include "game/box.h"
#include "game/buddy/spawnbuddy.h"
#include "game/constdata.h"
#include "game/controltutorial.h"
#include "game/facebookapi.h"
#include "game/gdpr/network_check.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/imghelper_anim.h"
#include "game/imghelper_buttons.h"
#include "game/imghelper_text.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/sfx.h"
#include "game/specifical/social.h"
#include "game/toolkit_support.h"
#include "game/watchdog.h"
#include "game/widgets/window_support.h"

namespace ql {

namespace {

constexpr double kWidth = 550;
const colorList kBlue{0, 156 / 255.0, 207 / 255.0};
const std::string kTextFont = "res/fonts/medium_25.fnt";
const std::string kBoldFont = "res/fonts/bold_30.fnt";

std::string text(std::string_view key) { return catalogue().getText({"FB", key}); }

using tk::centreAt;
using win::sheetsOf;

// Lines of a text split at its line breaks, centred under one another.
void lines(eng::Group* parent, const std::string& txt, const std::string& font, double y) {
    // A line wider than the window's inside is broken between words.
    constexpr double kMaxWidth = 470;
    // Draws one line at the current y and moves y down by 32, so lines that start at -120 stand at
    // -120, -88 and -56. An empty line is drawn as a space and keeps its height as a gap. The y
    // that moves is the function's own copy, so the caller's value does not change.
    auto put = [&](const std::string& line) {
        auto t = tk::fontText(line.empty() ? " " : line, font, {1, 1, 1}, parent);
        centreAt(t, 0, y);
        y += 32;
        return t;
    };
    size_t start = 0;
    // The bound includes txt.size(), so an empty text, or one that ends in a line break, still
    // gives a last blank line. When no further break is found, substr gets npos as its length and
    // takes the rest of the text.
    while (start <= txt.size()) {
        const size_t nl = txt.find('\n', start);
        const std::string line = txt.substr(start, nl == std::string::npos ? nl : nl - start);
        std::string current;
        size_t pos = 0;
        while (pos <= line.size()) {
            const size_t sp = line.find(' ', pos);
            const std::string word = line.substr(pos, sp == std::string::npos ? sp : sp - pos);
            const std::string longer = current.empty() ? word : current + " " + word;
            // Words are joined until the next one would push the line past 470 units. The line so
            // far is then drawn, and that word begins the next one. Each candidate is measured as
            // a text without a parent, so the trial texts are not added to the window. A single
            // word wider than 470 is kept whole.
            if (!current.empty() && tk::fontText(longer, font)->width() > kMaxWidth) {
                put(current);
                current = word;
            } else {
                current = longer;
            }
            if (sp == std::string::npos) break;
            pos = sp + 1;
        }
        put(current);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
}

// A pill labelled `label`, with the social network's mark beside it.
std::shared_ptr<buttonGround> socialButton(eng::Group* parent, const sheetList& sheets,
                                           const std::string& label, double y) {
    // The mark and the caption are centred on y = 0 in a group of their own, which becomes the
    // button's content. The caption starts 12 units after the mark, so a mark 40 wide puts it at x
    // = 52; without the picture it starts at 0.
    auto content = eng::newGroup();
    auto caption = tk::fontText(label, kBoldFont, {1, 1, 1}, content.get());
    double x = 0;
    if (auto mark = tk::ih().findInSheets("icon_fb", sheets, 0, 0, content.get())) {
        mark->x = 0;
        mark->y = -mark->height() / 2;
        x = mark->width() + 12;
    }
    caption->x = x;
    caption->y = -caption->height() / 2;
    auto b = getButtonGround({.content = content, .width = 360});
    b->set_color({255, 255, 255}, {59, 89, 152});
    parent->insert(b);
    centreAt(b, 0, y);
    return b;
}

// A score has to be finite as well as numeric. NaN compares false with everything, and that would
// break the ordering std::stable_sort requires in friendRows.
bool isNumber(const eng::Json& v) { return v.is_number() && std::isfinite(v.get<double>()); }

}  // namespace

// ---------------------------------------------------------------- login error

void facebookLoginError::open(const std::string& id, const eng::Json& /*args*/) {
    auto win = openWindow({.id = id.empty() ? "loginError" : id,
                           .color = kBlue,
                           .width = kWidth,
                           .height = 520,
                           .caption = text("noConnect1")});
    const double sx = win->xScale;
    win->xScale = win->yScale = 1;
    const sheetList& sheets = sheetsOf(params_);
    // The hat stands on the window's top edge, its brim over the edge, clear of the caption
    // written under that edge.
    if (auto hat = tk::ih().findInSheets("hatmenu", sheets, 0, 0, win.get()))
        centreAt(hat, 0, -260 + 16 - hat->height() * hat->yScale / 2);
    lines(win.get(), text("noConnect2"), kTextFont, -120);
    auto btn = socialButton(win.get(), sheets, text("login"), 170);
    std::weak_ptr<facebookLoginError> self =
        std::static_pointer_cast<facebookLoginError>(shared_from_this());
    newButtonFromElement({.btn = btn, .onRelease = [self](const auto&) {
                              if (auto w = self.lock()) w->pressLogin();
                          }});
    win->xScale = win->yScale = sx;
}

// Pauses the queue before the login starts and closes the window last. login_ is the callback that
// the wgt_facebook constructor hands over. The isOpen test ignores a press that arrives after the
// window has closed.
void facebookLoginError::pressLogin() {
    if (!isOpen()) return;
    win::playSound("open");
    if (auto* queue = reach(R().watchdog)) queue->pause();
    if (login_) login_();
    closeWindow();
}

// ---------------------------------------------------------------- the social windows

wgt_facebook::wgt_facebook() {
    // shared_from_this cannot be used inside a constructor, so this callback captures plain
    // `this`, unlike the button handlers. The client is fetched when the button is pressed, so one
    // that appears after construction is still found; with none, no login is started.
    loginError_ = std::make_shared<facebookLoginError>([this] {
        if (auto* c = client()) c->login();
    });
}

void wgt_facebook::init(const widgetParams& params) {
    widgetModule::init(params);
    // loginError_ is a widget of its own and draws from its own params_, so it needs the same
    // parameters before open can pass a request to it.
    loginError_->init(params);
}

// The pointer is only borrowed from R() and may be null. The methods here fetch it anew for each
// action and test it before use.
facebookapi* wgt_facebook::client() const { return R().facebookapi.get(); }

void wgt_facebook::open(const std::string& id, const eng::Json& args) {
    // The error window belongs to loginError_, which has its own open state. It is handled before
    // the isOpen test, so it can appear while one of the other windows is showing.
    if (id == "loginError") {
        loginError_->open(id, args);
        return;
    }
    // The remaining windows share this one widget, so a second request is logged and answered with
    // nothingToShow. kind_ must stay as it is in this case, because the handlers of the open
    // window compare against it.
    if (isOpen()) {
        eng::log("facebook: \"" + id + "\" waits for no window; \"" + kind_ + "\" is open");
        nothingToShow(id);
        return;
    }
    kind_ = id;
    if (id == "newPok") {
        show_post(eng::getString(args, "pipType").value_or(""));
    } else if (id == "invated_FB") {
        show_invaited();
    } else if (id == "loginFB") {
        show_login();
    } else if (id == "fb_friends") {
        show_friends();
    } else {
        eng::log("facebook: no window \"" + id + "\"");
        nothingToShow(id);
    }
}

// Opens the blue window that the show methods have in common. kind_ is set here as well as in
// open, so it is also right when a show method is called directly; the press handlers and closed
// depend on it.
std::shared_ptr<widgetWindow> wgt_facebook::shape(const std::string& id, double height,
                                                  const std::string& sound) {
    kind_ = id;
    auto win = openWindow(
        {.id = id, .color = kBlue, .width = kWidth, .height = height, .openSound = sound});
    return win;
}

// Plays the box's entry animation in a holder at x, y and then goes over to an idle one. It
// returns null when there is no image helper. If the animation cannot be loaded, the exception is
// logged and the empty holder is returned, so the window still opens, just without the box.
eng::ObjectPtr wgt_facebook::boxAnimation(eng::Group* parent, const std::string& file, double x,
                                          double y, const std::vector<std::string>& blank,
                                          bool randomIdle) {
    if (!R().ih) return nullptr;
    auto holder = eng::newGroup(parent);
    holder->x = x;
    holder->y = y;
    AnimParams p;
    p.group = holder.get();
    p.sheet_list = params_.sheets;
    p.animation = "01_in";
    std::map<std::string, std::string> pictures;
    for (const auto& slot : blank) pictures[slot] = "";
    p.create_image_callback = boxSlotPictures(params_.sheets, pictures);
    // The completion callback needs the animation instance, but that exists only once
    // setAnimationFromData has returned. The callback therefore gets a shared cell that is filled
    // afterwards. The cell holds a weak pointer, because a strong one would let the instance keep
    // itself alive through its own callback.
    auto cell = std::make_shared<std::weak_ptr<animInstance>>();
    p.onComplete = [cell, randomIdle](int, int) {
        auto a = cell->lock();
        if (!a || !a->state) return;
        std::string next = "04_idle";
        // A random idle is played without looping, so its end leads back here and one of the two
        // is drawn again. The fixed 04_idle is set to loop instead.
        if (randomIdle)
            next = std::uniform_int_distribution<int>(0, 1)(rng()) ? "02_idle2" : "02_idle";
        a->state->setAnimationByName(0, next, !randomIdle);
    };
    try {
        auto anim = R().ih->setAnimationFromData(R().ih->getAnimationData(file), p);
        *cell = anim;
        // closed walks this list to take each animation off the frame updates, so an instance that
        // is not added here would miss that step.
        anims_.push_back(anim);
    } catch (const std::exception& e) {
        eng::log(std::string("facebook: the box animation cannot start: ") + e.what());
    }
    return holder;
}

// ---- new-buddy share

std::string wgt_facebook::shareAddress(const std::string& pipType) const {
    // The colour stays empty for a type that the catalogue does not know, and base stays empty
    // when the server object cannot be reached. The address is still put together from what
    // remains.
    std::string color;
    if (const PokType* t = catalogue().findPokType(pipType)) color = t->color;
    const std::string lang = eng::getString(gameSettings(), "lang").value_or("en");
    std::string base;
    if (auto* server = reach(R().nw)) base = server->serverBase();
    // The app store the build targets.
    const std::string store =
        eng::Engine::exists() ? eng::Engine::current().device().facts().targetStore() : "";
    const std::int64_t now = deviceSeconds();
    // The three text values are encoded, since an & or = inside one of them would otherwise begin
    // a new parameter. The time consists of digits and needs no encoding.
    return base + "/dravelkins/share/" + "?lang=" + urlEncode(lang) + "&buddy=" + urlEncode(color) +
           "&store=" + urlEncode(store) + "&time=" + std::to_string(now);
}

// Keeps the type for pressShare, which builds the address only when the button is pressed. A type
// missing from the catalogue still opens the window with its box and share button, but without a
// name or a buddy.
void wgt_facebook::show_post(const std::string& pipType) {
    pipType_ = pipType;
    auto win = shape("newPok", 800, "openWgtBonus");
    haptic("heavy");
    const double sx = win->xScale;
    win->xScale = win->yScale = 1;
    const sheetList& sheets = sheetsOf(params_);
    auto caption =
        tk::fontText(text("openNewBuddy"), "res/fonts/bold_35.fnt", {1, 1, 1}, win.get());
    // The caption keeps clear of the close button at the top right (its left edge 190 units
    // right of the middle): a longer wording is drawn smaller.
    if (caption) win::fitWithin(*caption, 2 * (190 - 10), caption->height());
    centreAt(caption, 0, -360);
    const PokType* kind = catalogue().findPokType(pipType);
    if (kind) {
        auto name = tk::fontText(catalogue().getText({kind->egg}), kBoldFont, {1, 1, 1}, win.get());
        centreAt(name, 0, -310);
    }
    boxAnimation(win.get(), "res/animations/box/boxrandreward.json", 0, -60, {"item"}, false);
    if (kind && R().ih) {
        auto holder = eng::newGroup(win.get());
        holder->y = -20;
        AnimParams p;
        p.group = holder.get();
        p.sheet_list = params_.sheets;
        p.animation = "idle_5";
        p.skin = "default";
        p.create_image_callback = undressedBuddyImages();
        auto cell = std::make_shared<std::weak_ptr<animInstance>>();
        // Counts the calm idles to play before a livelier one may come. From 0 upwards only idle_1
        // and idle_3 are drawn, each lowering it by one. Below 0 idle_4 and idle_5 join in as half
        // of the pool, and drawing either sets a new count of 8 to 16. From 8, nine calm draws
        // lead to -1, and the tenth is the first from the full pool. The counter is shared because
        // the callback outlives this method.
        auto counter = std::make_shared<int>(std::uniform_int_distribution<int>(8, 16)(rng()));
        auto current = std::make_shared<std::string>("idle_5");
        p.onComplete = [cell, counter, current](int, int) {
            auto a = cell->lock();
            if (!a || !a->state) return;
            static const std::vector<std::string> calm{"idle_1", "idle_3"};
            static const std::vector<std::string> all{"idle_1", "idle_3", "idle_4", "idle_5"};
            const auto& pool = *counter >= 0 ? calm : all;
            const std::string next =
                pool[std::uniform_int_distribution<size_t>(0, pool.size() - 1)(rng())];
            if (next == "idle_4" || next == "idle_5")
                *counter = std::uniform_int_distribution<int>(8, 16)(rng());
            else
                --*counter;
            // The blend of 0.4 seconds is registered for this pair of animations before the
            // switch, so that the switch can use it. A repeat of the same animation needs none.
            // The new one is not looped, so its end runs this callback again.
            if (next != *current) a->state->getData().setMix(*current, next, 0.4F);
            *current = next;
            a->state->setAnimationByName(0, next, false);
        };
        try {
            auto anim = R().ih->setAnimationFromData(
                R().ih->getAnimationData("res/animations/persons/" + kind->path + "/3.json"), p);
            *cell = anim;
            anims_.push_back(anim);
        } catch (const std::exception& e) {
            eng::log(std::string("facebook: the buddy cannot be drawn: ") + e.what());
        }
    }
    lines(win.get(), text("rewardToPost"), kTextFont, 170);
    auto five = tk::fontText("5", kBoldFont, {1, 1, 1}, win.get());
    centreAt(five, -20, 240);
    if (auto rub = tk::ih().findInSheets("rub", sheets, 0, 0, win.get())) centreAt(rub, 25, 240);
    auto share = socialButton(win.get(), sheets, text("share"), 320);
    std::weak_ptr<wgt_facebook> self = std::static_pointer_cast<wgt_facebook>(shared_from_this());
    newButtonFromElement({.btn = share, .onRelease = [self](const auto&) {
                              if (auto w = self.lock()) w->pressShare();
                          }});
    win->xScale = win->yScale = sx;
}

// Shares the buddy that show_post stored. Without a token a login is started first, and the post
// is handed to the client either way. The reply may come much later, so it closes the window only
// if the widget still exists and the share window is still the open one. Otherwise it could close
// a different window opened since.
void wgt_facebook::pressShare() {
    if (!isOpen() || kind_ != "newPok") return;
    auto* c = client();
    if (!c) {
        eng::log("facebook: no social client to share with");
        return;
    }
    if (!c->token) c->login();
    std::weak_ptr<wgt_facebook> self = std::static_pointer_cast<wgt_facebook>(shared_from_this());
    c->postrurl(shareAddress(pipType_), [self] {
        if (auto w = self.lock(); w && w->isOpen() && w->kind_ == "newPok") w->close();
    });
}

// ---- invitation, login

void wgt_facebook::show_invaited() {
    auto win = shape("invated_FB", 700);
    const double sx = win->xScale;
    win->xScale = win->yScale = 1;
    const sheetList& sheets = sheetsOf(params_);
    if (auto hat = tk::ih().findInSheets("hatmenu", sheets, 0, 0, win.get()))
        centreAt(hat, 0, -350);
    lines(win.get(), text("ivatedDiscription"), kTextFont, -240);
    if (auto bubble = tk::ih().findInSheets("bubble", sheets, 0, 0, win.get())) {
        bubble->xScale = bubble->yScale = 0.6;
        centreAt(bubble, 0, -20);
    }
    boxAnimation(win.get(), "res/animations/box/boxpolerwd.json", 0, 60, {"rand_box_palka"}, true);
    auto btn = socialButton(win.get(), sheets, text("addFriend"), 270);
    std::weak_ptr<wgt_facebook> self = std::static_pointer_cast<wgt_facebook>(shared_from_this());
    newButtonFromElement({.btn = btn, .onRelease = [self](const auto&) {
                              if (auto w = self.lock()) {
                                  win::playSound("open");
                                  w->pressInvite();
                              }
                          }});
    win->xScale = win->yScale = sx;
}

// Serves both the invitation window and the friends leaderboard, and leaves the window open.
// Without a client the press has no effect.
void wgt_facebook::pressInvite() {
    if (auto* c = client()) c->invated();
}

void wgt_facebook::show_login() {
    auto win = shape("loginFB", 760);
    const double sx = win->xScale;
    win->xScale = win->yScale = 1;
    const sheetList& sheets = sheetsOf(params_);
    if (auto hat = tk::ih().findInSheets("hatmenu", sheets, 0, 0, win.get()))
        centreAt(hat, 0, -380);
    auto c1 = tk::fontText(text("commit"), "res/fonts/bold_35.fnt", {1, 1, 1}, win.get());
    centreAt(c1, 0, -300);
    auto c2 = tk::fontText(text("war"), kBoldFont, {1, 1, 1}, win.get());
    centreAt(c2, 0, -255);
    if (auto dots = tk::ih().findInSheets("dots", sheets, 0, 0, win.get())) centreAt(dots, 0, -220);
    lines(win.get(), text("account"), kTextFont, -180);
    if (auto bubble = tk::ih().findInSheets("bubble", sheets, 0, 0, win.get())) {
        bubble->xScale = bubble->yScale = 0.6;
        centreAt(bubble, 0, 20);
    }
    boxAnimation(win.get(), "res/animations/box/boxpolerwd.json", 0, 100, {}, true);
    auto btn = socialButton(win.get(), sheets, text("login"), 300);
    std::weak_ptr<wgt_facebook> self = std::static_pointer_cast<wgt_facebook>(shared_from_this());
    newButtonFromElement({.btn = btn, .onRelease = [self](const auto&) {
                              if (auto w = self.lock()) w->pressLogin();
                          }});
    win->xScale = win->yScale = sx;
}

// closed empties kind_, so a second press during or after closing fails the test and starts no
// second login. The queue is paused before the client begins the login, as in the login error
// window.
void wgt_facebook::pressLogin() {
    if (!isOpen() || kind_ != "loginFB") return;
    win::playSound("open");
    if (auto* queue = reach(R().watchdog)) queue->pause();
    if (auto* c = client()) c->login();
    close();
}

// ---- friends leaderboard

std::vector<wgt_facebook::Row> wgt_facebook::friendRows() {
    // The player comes first, with "-1" as the id, followed by the client's friends. With no
    // client the list holds the player alone, with no record and so no picture.
    std::vector<Row> rows;
    facebookapi* c = client();
    Row me;
    me.id = "-1";
    me.name = text("you");
    const eng::Json& score = gameSettings()["score"];
    me.score = isNumber(score) ? score.get<double>() : 0;
    // The record points into the client's own data and is not a copy. buildFriendList passes it to
    // pictureFile, and refreshFriends collects the pointers anew each time it runs.
    if (c) me.record = &c->data()["player_data"];
    rows.push_back(me);
    if (c) {
        for (auto& f : c->data()["list_friends"]) {
            if (!f.is_object()) continue;
            if (!isNumber(f["score"])) f["score"] = 0;  // shown, sorted and saved as 0
            Row r;
            const eng::Json& id = f["id"];
            // An id that is not a string is turned into its JSON text, so the number 42 becomes
            // "42" and can be compared with the other ids.
            r.id = id.is_string() ? id.get<std::string>() : id.dump();
            r.score = f["score"].get<double>();
            r.name = eng::getString(f, "name").value_or("");
            r.record = &f;
            rows.push_back(r);
        }
    }
    // Highest score first. The sort is stable and the player was added first, so at equal scores
    // the player stands above the friends: 300 for the player and 500 and 300 for two friends
    // gives 500, the player, then the other 300.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.score > b.score; });
    return rows;
}

void wgt_facebook::show_friends() {
    if (auto* c = client()) c->cancelInvitePrompt();
    auto win = shape("fb_friends", 880);
    const double sx = win->xScale;
    win->xScale = win->yScale = 1;
    auto caption = tk::fontText(text("friendList"), "res/fonts/bold_35.fnt", {1, 1, 1}, win.get());
    centreAt(caption, 0, -440 + 45);
    auto btn = socialButton(win.get(), sheetsOf(params_), text("addFriend"), 440 - 70);
    std::weak_ptr<wgt_facebook> self = std::static_pointer_cast<wgt_facebook>(shared_from_this());
    newButtonFromElement({.btn = btn, .onRelease = [self](const auto&) {
                              if (auto w = self.lock()) w->pressInvite();
                          }});
    knownIds_.clear();
    // The rows are collected and drawn once right away, so the leaderboard is filled before the
    // first refresh at 2000 ms.
    shown_ = friendRows();
    for (const auto& r : shown_) knownIds_.push_back(r.id);
    buildFriendList();
    windowTimer(
        2000,
        [self] {
            if (auto w = self.lock()) w->refreshFriends();
        },
        0);
    win->xScale = win->yScale = sx;
}

// A tick that arrives when another window is open, or none, is ignored. shown_ is replaced as a
// whole, while ids are only added to knownIds_, so a friend who leaves the client's list loses the
// row but stays among the known ids.
void wgt_facebook::refreshFriends() {
    if (!isOpen() || kind_ != "fb_friends") return;
    // Every friend record is re-read; one that joined shows from this refresh on.
    shown_ = friendRows();
    for (const auto& r : shown_)
        if (std::find(knownIds_.begin(), knownIds_.end(), r.id) == knownIds_.end())
            knownIds_.push_back(r.id);
    buildFriendList();
}

// Draws the rows again from shown_. The previous list or scroll view is removed first, as the new
// rows would otherwise lie over the old ones. Afterwards one of list_ and scroll_ is set and the
// other is null, depending on whether the rows fit without scrolling.
void wgt_facebook::buildFriendList() {
    if (!window_) return;
    if (list_) list_->removeSelf();
    if (scroll_) scroll_->removeSelf();
    list_.reset();
    scroll_.reset();
    const double top = -880 / 2.0 + 100;
    const bool scrolls = shown_.size() > static_cast<size_t>(kRowsWithoutScroll);
    auto content = eng::newGroup();
    const sheetList& sheets = sheetsOf(params_);
    facebookapi* c = client();
    for (size_t i = 0; i < shown_.size(); ++i) {
        const Row& r = shown_[i];
        auto row = eng::newGroup(content.get());
        // Positions in a row are measured from the window's left edge, because the content is
        // later shifted by -275 or put in a scroll view that starts there. A picture centred at 90
        // therefore stands at -185 from the window's middle.
        row->y = static_cast<double>(i) * kRowHeight;
        const double mid = kRowHeight / 2;
        if (auto frame = tk::ih().findInSheets("fb_border_icon", sheets, 0, 0, row.get())) {
            centreAt(frame, 90, mid);
            // A picture needs a client, a record and a file for it. If one of these is absent, the
            // row shows the bare frame.
            auto path = c && r.record ? c->pictureFile(*r.record) : std::nullopt;
            if (path)
                if (auto pic = eng::newImage(row.get(), path->string(), 60, 60))
                    centreAt(pic, 90, mid);
        }
        auto name = tk::fontText(r.name.empty() ? " " : r.name, kBoldFont, {1, 1, 1}, row.get());
        name->x = 170;
        name->y = mid - 40;
        char score[64];
        // The score is rounded to a whole number, so 1234.6 is shown as "1235m". snprintf cuts the
        // text at 63 characters, so even an enormous score stays within the buffer.
        std::snprintf(score, sizeof score, "%.0fm", r.score);
        auto sc = tk::fontText(score, kTextFont, {1, 1, 1}, row.get());
        sc->x = 170;
        sc->y = mid + 5;
        if (auto ring = tk::ih().findInSheets("fb_ring", sheets, 0, 0, row.get()))
            centreAt(ring, 460, mid);
        // The place is the position in the sorted list, so two equal scores still get different
        // numbers.
        auto place = tk::fontText(std::to_string(i + 1), kBoldFont, {1, 1, 1}, row.get());
        centreAt(place, 460, mid);
        // The dots lie on the lower edge of the row and separate it from the next one, so the last
        // row gets none.
        if (i + 1 < shown_.size())
            if (auto dots = tk::ih().findInSheets("dots", sheets, 0, 0, row.get()))
                centreAt(dots, kWidth / 2, kRowHeight);
    }
    // The scroll view reaches from -340 to 250, which ends above the button at 370. Here the
    // content is a child of the scroll view and list_ stays null, so removing scroll_ takes the
    // rows away with it.
    if (scrolls) {
        eng::ScrollViewParams p;
        p.left = -kWidth / 2;
        p.top = top;
        p.width = kWidth;
        p.height = 590;
        p.horizontalScrollDisabled = true;
        scroll_ = eng::newScrollView(window_.get(), p);
        scroll_->insert(content);
    } else {
        content->x = -kWidth / 2;
        content->y = top;
        window_->insert(content);
        list_ = content;
    }
}

// ---- closing

void wgt_facebook::close() { closeWindow(); }

// Stops the animations first and then drops the lists. The kind is copied and kind_ emptied before
// the tutorial event and rate_show go out, so code they run does not find the closed window's kind
// still set. The copy is what tells the share window from the others.
void wgt_facebook::closed() {
    for (auto& a : anims_)
        if (a) enterframe_remove(a->update_animations.lock());
    anims_.clear();
    list_.reset();
    scroll_.reset();
    shown_.clear();
    const std::string kind = kind_;
    kind_.clear();
    if (kind == "newPok") {
        // The share may still wait for a login: its late reply must close nothing.
        if (auto* c = client()) c->cancelShare();
        sendTutorialEvent({{"type", "close_post_fb"}});
        if (auto* pacing = reach(R().social)) pacing->rate_show();
    }
}

}  // namespace ql
