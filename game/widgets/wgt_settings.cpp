/*
 * Builds the settings window and runs its switches. show lays out five row slots, four toggle rows
 * from kRows and a language row, and adds the terms link when the settings hold a "gdpr" entry. A
 * tap on a pill goes through press to action, which stores the setting and tells the neighbours;
 * refresh then redraws the row from what was stored. Language and flags are read back from the
 * settings at each use, so a change must be stored before a redraw.
 */
#include "game/widgets/wgt_settings.h"

#include <algorithm>
#include <map>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/constdata.h"
#include "game/controltutorial.h"
#include "game/gdpr/network_check.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/imghelper_buttons.h"
#include "game/imghelper_layout.h"
#include "game/imghelper_text.h"
#include "game/pushcontrol.h"
#include "game/pushevent.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/sfx.h"
#include "game/smart_finger.h"
#include "game/toolkit_support.h"
#include "game/widgets/window_support.h"

namespace ql {

namespace {

// Rows start 110 under the top and step by 136, so the fifth begins at 110 + 4 * 136 = 654 and its
// 110 units end at 764, inside 810. The terms part begins at 790, hence the extra 100.
constexpr double kWidth = 550, kHeight = 810, kTermsExtra = 100;
constexpr double kRowStep = 136;
constexpr double kRight = 500;  // the right end of the rows, from the window's left edge
const std::string kLabelFont = "res/fonts/medium_30.fnt";

using Words = std::map<std::string, std::string>;

// Built on the first call and kept. Each language carries the same seven keys, and "lang" holds
// the language's own name. The arrows reach a language only when languages() lists it too.
const std::map<std::string, Words>& table() {
    static const std::map<std::string, Words> t = {
        {"en",
         {{"music", "Music"},
          {"fx", "Sound fx"},
          {"lang", "English"},
          {"notif", "Notifications"},
          {"hints", "Hints"},
          {"on", "On"},
          {"off", "Off"}}},
        {"ru",
         {{"music", "Музыка"},
          {"fx", "Звуки"},
          {"lang", "Русский"},
          {"notif", "Уведомления"},
          {"hints", "Подсказки"},
          {"on", "Вкл"},
          {"off", "Выкл"}}},
        {"de",
         {{"music", "Musik"},
          {"fx", "Soundeffekte"},
          {"lang", "Deutsch"},
          {"notif", "Mitteilungen"},
          {"hints", "Tipps"},
          {"on", "An"},
          {"off", "Aus"}}},
        {"es",
         {{"music", "Música"},
          {"fx", "Efectos"},
          {"lang", "Español"},
          {"notif", "Avisos"},
          {"hints", "Pistas"},
          {"on", "Sí"},
          {"off", "No"}}},
        {"it",
         {{"music", "Musica"},
          {"fx", "Effetti"},
          {"lang", "Italiano"},
          {"notif", "Notifiche"},
          {"hints", "Suggerimenti"},
          {"on", "Sì"},
          {"off", "No"}}},
        {"fr",
         {{"music", "Musique"},
          {"fx", "Effets"},
          {"lang", "Français"},
          {"notif", "Notifications"},
          {"hints", "Astuces"},
          {"on", "Oui"},
          {"off", "Non"}}},
        {"tr",
         {{"music", "Müzik"},
          {"fx", "Efektler"},
          {"lang", "Türkçe"},
          {"notif", "Bildirimler"},
          {"hints", "İpuçları"},
          {"on", "Açık"},
          {"off", "Kapalı"}}},
        {"nl",
         {{"music", "Muziek"},
          {"fx", "Geluiden"},
          {"lang", "Nederlands"},
          {"notif", "Meldingen"},
          {"hints", "Tips"},
          {"on", "Aan"},
          {"off", "Uit"}}},
        {"pt",
         {{"music", "Música"},
          {"fx", "Efeitos"},
          {"lang", "Português"},
          {"notif", "Avisos"},
          {"hints", "Dicas"},
          {"on", "Sim"},
          {"off", "Não"}}},
        {"sv",
         {{"music", "Musik"},
          {"fx", "Ljud"},
          {"lang", "Svenska"},
          {"notif", "Aviseringar"},
          {"hints", "Tips"},
          {"on", "På"},
          {"off", "Av"}}},
        {"ja",
         {{"music", "音楽"},
          {"fx", "効果音"},
          {"lang", "日本語"},
          {"notif", "通知"},
          {"hints", "ヒント"},
          {"on", "オン"},
          {"off", "オフ"}}},
    };
    return t;
}

// The key finds the row, its word and its icon frames ("music" gives "music_on" and "music_off");
// the setting is the stored name, which can differ, as "fx" and "soundOn" do. action spells the
// setting names out again, so a rename has to be made in both places.
struct RowDef {
    const char* key;
    const char* setting;
    bool byDefault;
};
constexpr RowDef kRows[] = {
    {"music", "musicOn", true},
    {"fx", "soundOn", true},
    {"notif", "notification", false},
    {"hints", "hints", true},
};

// Takes the setting's name, not the row's key: "fx" gives false here. When no boolean is found for
// a known setting, the row's default counts.
bool flag(const std::string& setting) {
    for (const auto& r : kRows)
        if (setting == r.setting)
            return eng::getBool(gameSettings(), setting).value_or(r.byDefault);
    return false;
}

using tk::centreAt;
using win::playSound;

using win::sheetsOf;

}  // namespace

const std::vector<std::string>& wgt_settings::languages() {
    static const std::vector<std::string> list{"en"};
    return list;
}

// Gives a usable text for every input: an unknown language uses the English words and an unknown
// key comes back as itself, so word("xx", "on") is "On" and word("en", "abc") is "abc".
std::string wgt_settings::word(const std::string& lang, const std::string& key) {
    auto it = table().find(lang);
    if (it == table().end()) it = table().find("en");
    auto w = it->second.find(key);
    return w == it->second.end() ? key : w->second;
}

// The code returned need not be in languages(); a missing or non-string value counts as "en".
std::string wgt_settings::lang() const {
    const eng::Json& r = gameSettings();
    if (r.contains("lang") && r["lang"].is_string()) return r["lang"].get<std::string>();
    return "en";
}

const wgt_settings::Toggle* wgt_settings::toggle(const std::string& key) const {
    for (const auto& t : toggles_)
        if (t.key == key) return &t;
    return nullptr;
}

void wgt_settings::open(const std::string& id, const eng::Json& /*args*/) {
    openId_ = id;
    show();
}

std::shared_ptr<widgetWindow> wgt_settings::show() {
    langAtOpen_ = lang();
    const bool gdpr = gameSettings().contains("gdpr");
    const double height = kHeight + (gdpr ? kTermsExtra : 0);
    auto win = openWindow({.id = openId_.empty() ? "settings" : openId_,
                           .color = {0, 192 / 255.0, 183 / 255.0},
                           .width = kWidth,
                           .height = height});
    // The window is laid out at full size, then pops in from 0.7.
    const double sx = win->xScale;
    win->xScale = win->yScale = 1;
    const sheetList& sheets = sheetsOf(params_);
    const double left = -kWidth / 2, top = -height / 2;

    caption_ = tk::fontText(" ", "res/fonts/bold_35.fnt", {1, 1, 1}, win.get());
    caption_->y = top + 25;

    toggles_.clear();
    terms_.reset();
    langName_.reset();
    // The button handlers hold the module weakly: a button does not keep it alive, and a tap that
    // comes after it has gone does nothing.
    std::weak_ptr<wgt_settings> self = std::static_pointer_cast<wgt_settings>(shared_from_this());

    // Makes the group of slot i with its picture ground and returns the ground's size, by which
    // the caller lines up the rest. Without the ground frame 110 by 110 is assumed, so the row
    // keeps its shape.
    auto rowAt = [&](int i, const std::string& icon) {
        auto row = eng::newGroup(win.get());
        row->x = left;
        row->y = top + 110 + i * kRowStep;
        auto bg = tk::ih().findInSheets("ruby_shop_item_bg", sheets, 0, 0, row.get());
        double bgW = 110, bgH = 110;
        if (bg) {
            bgW = bg->width();
            bgH = bg->height();
            centreAt(bg, 40 + bgW / 2, bgH / 2);
        }
        auto place = [bgW, bgH](const eng::ObjectPtr& o) {
            centreAt(o, 40 + bgW / 2 - 7, bgH / 2);
        };
        if (!icon.empty()) place(tk::ih().findInSheets(icon, sheets, 0, 0, row.get()));
        return std::make_tuple(row, bgW, bgH, place);
    };

    // Music, sound effects, then the language row, then notifications and hints.
    int slot = 0;
    for (const auto& def : kRows) {
        // Music and effects take slots 0 and 1; at 2 the count moves on, so notifications and
        // hints get 3 and 4.
        if (slot == 2) ++slot;  // the language row's place
        auto [row, bgW, bgH, place] = rowAt(slot++, "");
        Toggle t;
        t.key = def.key;
        t.setting = def.setting;
        t.row = row;
        t.iconOn = tk::ih().findInSheets(t.key + "_on", sheets, 0, 0, row.get());
        t.iconOff = tk::ih().findInSheets(t.key + "_off", sheets, 0, 0, row.get());
        place(t.iconOn);
        place(t.iconOff);
        t.label = tk::fontText(" ", kLabelFont, {1, 1, 1}, row.get());
        t.label->x = 40 + bgW + 16;
        t.label->y = (bgH - t.label->height()) / 2;
        t.pill = getButtonGround({.txt = word(lang(), "off"),
                                  .font = kLabelFont,
                                  .color = {1, 1, 1},
                                  .size = 156,
                                  .width = 140});
        row->insert(t.pill);
        centreAt(t.pill, kRight - 70, bgH / 2);
        // The handler keeps the key and looks the row up at each tap; a pointer into toggles_
        // would dangle as soon as a later push_back moved the rows.
        const std::string key = t.key;
        t.press = newButtonFromElement({.btn = t.pill, .onRelease = [self, key](const auto&) {
                                            if (auto w = self.lock()) w->press(key);
                                        }});
        toggles_.push_back(t);
    }
    // Until this runs, both icons of a row are visible on top of each other.
    for (auto& t : toggles_) refresh(t);

    {
        auto [row, bgW, bgH, place] = rowAt(2, "lang");
        langName_ = tk::fontText(" ", kLabelFont, {1, 1, 1}, row.get());
        langName_->x = 40 + bgW + 16;
        langName_->y = (bgH - langName_->height()) / 2;
        auto rightArrow = tk::ih().findInSheets("btn_right", sheets, 0, 0, row.get());
        auto leftArrow = tk::ih().findInSheets("btn_right", sheets, 0, 0, row.get());
        const double aw = rightArrow ? rightArrow->width() : 60;
        const double midY = bgH / 2;
        auto arm = [&self, midY](const eng::ObjectPtr& a, double cx, int dir) {
            if (!a) return;
            centreAt(a, cx, midY);
            // Every tap counts: a player may step through the languages quickly.
            newButtonFromElement({.btn = a,
                                  .onRelease =
                                      [self, dir](const auto&) {
                                          if (auto w = self.lock()) w->stepLanguage(dir);
                                      },
                                  .filterMultiClick = false});
        };
        // With arrows 60 wide the right one is centred at 470 and the left one at 394, so they
        // span 440 to 500 and 364 to 424 with 16 units between them.
        arm(rightArrow, kRight - aw / 2, 1);
        arm(leftArrow, kRight - aw / 2 - aw - 16, -1);
        if (leftArrow) leftArrow->rotation = 180;  // about its centre: the button centred it
    }

    if (gdpr) {
        const double y = top + 110 + 5 * kRowStep;
        if (auto dots = tk::ih().findInSheets("dots", sheets, 0, 0, win.get())) {
            dots->fill = toColor(colorList{0, 169 / 255.0, 157 / 255.0});
            dots->x = -dots->width() / 2;
            dots->y = y;
        }
        if (auto btn = tk::ih().findInSheets("btn_terms_and_privacy", sheets, 0, 0, win.get())) {
            btn->x = -btn->width() / 2;
            btn->y = y + 24;
            terms_ = newButtonFromElement({.btn = btn, .onRelease = [self](const auto&) {
                                               if (auto w = self.lock()) w->pressTerms();
                                           }});
        }
    }
    // The caption, the labels and the language name were made with a blank text and get their
    // words here.
    text_update();
    win->xScale = win->yScale = sx;
    return win;
}

void wgt_settings::refresh(Toggle& t) {
    const bool on = flag(t.setting);
    if (t.iconOn) t.iconOn->isVisible = on;
    if (t.iconOff) t.iconOff->isVisible = !on;
    if (t.pill) {
        t.pill->setText(word(lang(), on ? "on" : "off"));
        if (on)
            t.pill->set_color({57, 181, 74}, {57, 181, 74});
        else
            t.pill->set_color({172, 172, 172}, {172, 172, 172});
    }
}

// The argument is the state before the press: each branch stores !on, and what runs under on
// belongs to switching off.
void wgt_settings::action(const std::string& key, bool on) {
    eng::Json& r = gameSettings();
    if (key == "music") {
        r["musicOn"] = !on;
        if (auto* sounds = reach(R().sfx)) {
            if (on) {
                sounds->stop(20);
            } else {
                // The theme plays on channel 20, the one the stop above names, so the two numbers
                // must stay the same.
                sounds->play(sounds->main_theme, {.channel = 20, .volume = 0.5, .loops = -1});
                if (eng::Engine::exists()) eng::Engine::current().audio().setVolume(0.5, 20);
            }
        }
        pushEventPlayer(on ? "settings: music-off" : "settings: music-on");
    } else if (key == "fx") {
        r["soundOn"] = !on;
        pushEventPlayer(on ? "settings: fx-off" : "settings: fx-on");
    } else if (key == "notif") {
        r["notification"] = !on;
        if (auto* reminders = reach(R().pushcontrol)) reminders->settings();
        pushEventPlayer(on ? "settings: notif-off" : "settings: notif-on");
    } else if (key == "hints") {
        r["hints"] = !on;
        if (auto* hints = reach(R().smart_finger)) hints->controller();
        // The reminders hear of the hints only when they go on; the hints' own controller is told
        // of both changes.
        if (!on)
            if (auto* reminders = reach(R().pushcontrol)) reminders->settings();
        pushEventPlayer(on ? "settings: hint-off" : "settings: hint-on");
    }
}

void wgt_settings::press(const std::string& key) {
    auto it = std::find_if(toggles_.begin(), toggles_.end(),
                           [&](const Toggle& t) { return t.key == key; });
    // After the close toggles_ is empty and open_ should be false as well, so a late tap changes
    // nothing.
    if (it == toggles_.end() || !open_) return;
    action(key, flag(it->setting));
    refresh(*it);
    // Queued after the switch: switching the effects off is silent, on is heard.
    win::playSound("open");
}

void wgt_settings::stepLanguage(int dir) {
    if (!open_) return;
    const auto& list = languages();
    auto it = std::find(list.begin(), list.end(), lang());
    auto i = it == list.end() ? 0 : static_cast<long>(it - list.begin());
    const auto n = static_cast<long>(list.size());
    // In C++ % keeps the sign, so n is added before the second %: with three languages, one step
    // left of 0 gives -1, then 2. With a single language every step lands on 0. A language outside
    // the list is stepped from index 0.
    i = ((i + dir) % n + n) % n;
    win::playSound("open");
    const std::string code = list[static_cast<std::size_t>(i)];
    gameSettings()["lang"] = code;
    text_update();
    pushEventPlayer("settings: new lang " + code);
}

// True means the release was taken, even when there is no connection and only the alert appears.
bool wgt_settings::pressTerms() {
    if (!open_ || !terms_) return false;
    pushEventPlayer("gdpr: settings popup terms_of_use click");
    R().analyticsLog.logEvent("settings_popup_terms_of_use_click", {{"content_type", ""}});
    auto* server = reach(R().nw);
    if (server && server->isReachable()) {
        server->open_url_to_browser();
    } else if (eng::Engine::exists()) {
        eng::Engine::current().device().showAlert("OOPS!", "No internet connection", {"Ok"},
                                                  [](int) {});
    }
    return true;
}

void wgt_settings::text_update() {
    const std::string l = lang();
    if (caption_) {
        // The caption comes from constdata, not from table(), with a fixed English word when there
        // is none. It is centred again because its width changes with the text.
        caption_->setText(R().constdata ? R().constdata->getText({"settings"}) : "Settings");
        caption_->x = -caption_->width() / 2;
    }
    for (auto& t : toggles_) {
        if (t.label) t.label->setText(word(l, t.key));
        if (t.pill) t.pill->setText(word(l, flag(t.setting) ? "on" : "off"));
    }
    if (langName_) langName_->setText(word(l, "lang"));
}

void wgt_settings::close() { closeWindow(); }

void wgt_settings::closed() {
    toggles_.clear();
    caption_.reset();
    langName_.reset();
    terms_.reset();
    // Only the codes at opening and closing are compared, so stepping away and back counts as no
    // change, and a toggle alone causes no save here. After a real change the texts are redrawn
    // first and the save comes last.
    if (lang() == langAtOpen_) return;
    if (params_.parent) params_.parent->reWriteAll();
    if (auto* t = reach(R().controltutorial)) t->reWrite();
    if (auto* gd = reach(R().GD)) gd->save();
}

}  // namespace ql
