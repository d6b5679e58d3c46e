/*
 * Draws the two consent pop-ups one after the other and carries out what their buttons do.
 * `create` builds the terms pop-up; its ACCEPT removes it and builds the adverts pop-up, where
 * either button ends in `answer`, which stores the choice, saves and leaves through the transition
 * scene. Both pop-ups come from `window`, which also points the two button references at the
 * newest buttons. The image helper `R().ih` has to exist before the scene is created, otherwise
 * nothing is drawn.
 */
#include "game/gdpr/gdpr.h"

#include "engine/core/easing.h"
#include "engine/core/log.h"
#include "engine/display/transitions.h"
#include "engine/runtime/engine.h"
#include "game/gdpr/network_check.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/imghelper_buttons.h"
#include "game/imghelper_layout.h"
#include "game/imghelper_panels.h"
#include "game/imghelper_text.h"
#include "game/pushevent.h"
#include "game/ql.h"
#include "game/reach.h"

namespace ql {

namespace {

constexpr double kWindowWidth = 550;
// The channels run from 0 to 1 here, but from 0 to 255 in the two arrays below.
const colorList kTeal{0, 192 / 255.0, 183 / 255.0};
const std::array<double, 3> kButtonGround{7, 182, 174};
const std::array<double, 3> kWhite{255, 255, 255};

constexpr const char* kTermsText =
    "By choosing ACCEPT, I agree with the\nTerms of Use and Privacy Policy";
constexpr const char* kAdvertsText =
    "Tap ACCEPT to get better experience\n"
    "in the game and receive personalized\n"
    "ads. When you tap ACCEPT, you let our\n"
    "ad parners to reach you with\n"
    "personalized ads, delivering high\n"
    "quality content that is relevant to you,\n"
    "and process your data for this\n"
    "purpose. Such processing should help\n"
    "to ensure the quality of relevant titles\n"
    "and improve experience of users.\n"
    "Check out our privacy policy to know\n"
    "who our ad partners are and what kind\n"
    "of data they process. You must be at\n"
    "least 16 years old to ACCEPT.";

// The three receivers know the same step under different names, so a caller passes one name for
// each.
void report(const std::string& event, const std::string& log, const std::string& design) {
    pushEventPlayer(event);
    R().analyticsLog.logEvent(log, eng::Json{{"content_type", ""}});
    R().designAnalytics.logDesign(eng::Json{{"eventId", design}});
}

// The scale is set to 0.7 at once, so the object is already small when the transition starts to
// bring it to 1.
void popIn(const eng::ObjectPtr& obj) {
    obj->xScale = obj->yScale = 0.7;
    eng::TransitionParams pop;
    pop.time = 500;
    pop.easing = eng::easing::outExpo;
    pop.props.xScale = 1;
    pop.props.yScale = 1;
    eng::Engine::current().transitions().to(obj, pop);
}

}  // namespace

// Returns the root group, which holds both the full-screen rectangle and the box, so removing the
// root takes the whole pop-up away. Distances count from the panel's top edge, so `height`, the
// length of the text and `buttonsTop` must be changed together: the short text uses 350 and 230,
// the long one 740 and 625.
eng::GroupPtr gdpr::window(double height, const std::string& text, double buttonsTop,
                           const std::string& leftText, double leftWidth, double acceptWidth,
                           std::function<void()> onLeft, std::function<void()> onAccept) {
    auto root = eng::newGroup(&view());
    // Made before the box, so that it lies beneath the panel and its buttons.
    IhPanels::getBlockFullScreenRect(root.get());
    // The window as one block anchored on its centre, so it pops in from there.
    auto box = eng::newGroup(root.get());
    box->anchorChildren = true;
    box->anchorX = box->anchorY = 0.5;
    auto& ih = *R().ih;
    const sheetList none;
    // With no sheets loaded the reference binds to the empty `none`, which lives as long as the
    // function needs it.
    const sheetList& sheets = R().loadsheets ? *R().loadsheets : none;
    std::shared_ptr<eng::DisplayObject> panel =
        ih.drawRoundedRectangle("corners", sheets, kTeal, kWindowWidth, height);
    box->insert(panel);

    auto caption =
        ih.getFontText({.txt = "Important", .font = "res/fonts/medium_40.fnt", .group = box.get()});
    IhLayout::moveToCenter(caption, panel, "horizontal");
    IhLayout::moveFromTop(caption, 40, panel);

    auto lines = ih.getFontTextCenter(
        {.txt = text, .font = "res/fonts/medium_27.fnt", .group = box.get(), .otstup = 34});
    IhLayout::moveToCenter(lines, panel, "horizontal");
    IhLayout::moveFromTop(lines, 120, panel);

    // Captures the locals by reference, so it may only be called inside `window`; the action
    // itself is moved into the release handler, which outlives this call.
    auto makeButton = [&](const std::string& label, double width, std::function<void()> act,
                          bool right) {
        auto b = getButtonGround(
            {.txt = label, .font = "res/fonts/medium_30.fnt", .color = {1, 1, 1}, .width = width});
        b->set_color(kWhite, kButtonGround);
        box->insert(b);
        // The offset from the right includes the button's own width, the one from the left does
        // not: a button measuring 200 is given 230 instead of 30.
        if (right)
            IhLayout::moveFromRight(b, 30 + b->width(), panel);
        else
            IhLayout::moveFromLeft(b, 30, panel);
        IhLayout::moveFromTop(b, buttonsTop, panel);
        newButtonFromElement(
            {.btn = b, .onRelease = [act = std::move(act)](const eng::TouchEvent&) { act(); }});
        return b;
    };
    left_ = makeButton(leftText, leftWidth, std::move(onLeft), false);
    accept_ = makeButton("ACCEPT", acceptWidth, std::move(onAccept), true);

    // Done last, because the box takes its extent from the children inserted above.
    IhLayout::moveToCenter(box);
    popIn(box);
    return root;
}

// Only ACCEPT leads on to the second pop-up; the left button opens the terms page and leaves this
// one standing, so it can be pressed again.
void gdpr::buildTerms() {
    popup_ = 1;
    current_ = window(
        350, kTermsText, 230, "Terms of Use", 250, 200,
        [] {
            report("gdpr: terms of use popup details", "terms_of_use_popup_details",
                   "GDPR:terms_of_use_popup_details");
            const std::string base = R().nw ? R().nw->serverBase() : std::string();
            // A missing `nw` and an empty base end here alike, since the path alone would be no
            // address to open.
            if (base.empty()) {
                eng::log("gdpr: no game server configured, no terms page to open");
                return;
            }
            const std::string url = base + "/terms_and_policy/";
            eng::Engine::current().device().openURL(url);
        },
        [this] {
            report("gdpr: terms of use popup accept", "terms_of_use_popup_accept",
                   "GDPR:terms_of_use_popup_accept");
            // Must come before `buildAdverts`, which overwrites `current_`; afterwards this would
            // remove the new pop-up.
            if (current_) current_->removeSelf();
            buildAdverts();
        });
    report("gdpr: terms of use popup show", "terms_of_use_popup_show",
           "GDPR:terms_of_use_popup_show");
}

void gdpr::buildAdverts() {
    popup_ = 2;
    current_ = window(
        740, kAdvertsText, 625, "Deny", 220, 220, [this] { answer(false); },
        [this] { answer(true); });
    report("gdpr: consent popup show", "consent_popup_show", "GDPR:consent_popup_show");
}

void gdpr::answer(bool accept) {
    // One answer only: a second press while the scene leaves changes nothing.
    if (answered_) return;
    answered_ = true;
    if (accept)
        report("gdpr: consent popup accept", "consent_popup_accept", "GDPR:consent_popup_accept");
    else
        report("gdpr: consent popup deny", "consent_popup_deny", "GDPR:consent_popup_deny");
    // The answer is stored as text, not as a boolean; `network_check` compares it with the text
    // "true".
    gameSettings()["gdpr"] = accept ? "true" : "false";
    if (auto* data = reach(R().GD)) data->save();
    eng::GotoOptions opts;
    opts.params = eng::Json{{"goto", "load_full_plugin"}};
    eng::Engine::current().scenes().gotoScene("transitionscreen", opts);
}

// On the early return `popup_` stays 0 and both button getters give null.
void gdpr::create(eng::SceneEvent&) {
    if (!R().ih) {
        eng::log("gdpr: no image helper; the consent questions cannot be drawn");
        return;
    }
    buildTerms();
}

void gdpr::show(eng::SceneEvent& e) {
    if (e.phase == eng::ScenePhase::Did) screenFadeOut();
}

// Acts in the first phase only, so the clean-up runs once for each departure. Transitions are
// cancelled first, so that a pop-in still under way does not go on while the scene is cleaned.
void gdpr::hide(eng::SceneEvent& e) {
    if (e.phase != eng::ScenePhase::Will) return;
    eng::Engine::current().transitions().cancelAll();
    clean_scene();
}

// The factory makes a fresh object each time, so `answered_` starts as false again.
void registerConsentScene(eng::SceneManager& scenes) {
    scenes.registerScene(gdpr::kName, [] { return std::make_unique<gdpr>(); });
}

}  // namespace ql
