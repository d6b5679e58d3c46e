#pragma once
// The window registry and the window protocol. Every pop-up window is a module of its own,
// derived from `widgetModule`; the registry loads each once when the main scene is built, keeps
// it under its key and offers the button builders several windows share. A window opens only
// from the `void` of its queue entry, builds its display afresh at each opening in the common
// shape (dimmer, centred window, rounded frame, caption, close button, pop-in, sounds) and, when
// it closes, removes its display and deletes its queue entry under the id it was queued with,
// exactly once. A window whose module is not part of the build is still known by its ids: its
// queue entry is deleted at once with a log line, so no later window waits behind it.
//
// A window module is added to the build by one line in controlwidget_modules.cpp that names its
// factory under its key.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/timers.h"
#include "engine/display/object.h"
#include "engine/io/json.h"
#include "game/globals.h"
#include "game/imghelper_buttons.h"
#include "game/watchdog.h"

namespace ql {

struct SheetEntry;
using sheetList = std::vector<SheetEntry>;
class controlwidget;

// ---- Shared builders

// The OK mark: a tinted body, a ring and a tick, anchored at its centre.
class btnOk : public eng::Group {
public:
    // Body in `color_body`, ring and tick in `color_bg` (0..1).
    void setColor(const colorList& color_body, const colorList& color_bg);
    std::shared_ptr<eng::Image> body, ring, tick;
};
struct BtnOkParams {
    colorList color_body{1, 1, 1};
    colorList color_bg{1, 1, 1};
    eng::Group* group = nullptr;
};

// A price button: an icon and a price on a pill.
class btnWithIcon : public eng::Group {
public:
    // New price text, the content centred on the pill's outer piece again.
    void setValue(const std::string& text);
    void on();
    void off();

    std::shared_ptr<buttonGround> ground;  // null for the rectangle form
    eng::GroupPtr content;
    std::shared_ptr<eng::Image> icon;
    std::shared_ptr<FontText> price;

private:
    friend class controlwidget;
    void centre();
    std::array<double, 3> color1{255, 255, 255}, color2{255, 255, 255};
    std::optional<std::array<double, 2>> offColors;
    double boxWidth = 0, boxHeight = 0;  // the rectangle form's invisible box
};
struct BtnWithIconParams {
    std::string icon;
    std::string count;
    double scale = 1;
    double width = 120;
    std::array<double, 3> color1{255, 255, 255};  // 0..255
    std::array<double, 3> color2{255, 255, 255};
    std::optional<std::array<double, 2>> off;  // {c1, c2}
    eng::Group* group = nullptr;
    double padding = 15;  // the rectangle form only
};

struct ButtonWidthIconParams {
    std::string icon;
    std::string text;
    double width = 380;
    std::optional<int> size;
    std::array<double, 3> color{255, 108, 0};  // the ground, 0..255
    eng::Group* group = nullptr;
    std::function<void(const eng::TouchEvent&)> callback;
};

struct RayParams {
    std::string ic;
    int count = 0;
    double alpha = 1;
    std::optional<eng::BlendMode> mode;
};

// ---- The window protocol

// How a touch on a window's dimmer behaves.
enum class DimmerRule {
    Closes,   // closes the window once its pop-in has ended
    Never,    // the window closes through its own buttons
    OwnRule,  // the window decides (`dimmerCloses`)
    None,     // the window has no dimmer
};

// What a window module receives from the registry, once.
struct widgetParams {
    std::shared_ptr<const sheetList> sheets;
    std::shared_ptr<eng::Group> group;  // the window layer
    controlwidget* parent = nullptr;
    DimmerRule dimmer = DimmerRule::Closes;
    // The registry's OK-mark builder (the shop and the artifact window only).
    std::function<std::shared_ptr<btnOk>(const BtnOkParams&)> createBtnOk;
};

// A window's display. It stays in place, hidden, while its window has handed over to the shop;
// `show` brings it back with the pop-in.
class widgetWindow : public eng::Group {
public:
    // Shows the window and its dimmer again, popping in from 0.7 in 500 ms.
    void show();
    std::weak_ptr<eng::DisplayObject> dimmer;
};

// The common look of one opening.
struct widgetShape {
    std::string id;  // the queue id the window was opened under and deletes at its close
    colorList color{1, 1, 1};
    double width = 550;
    double height = 500;
    std::string caption;  // already in the current language
    std::string captionFont = "res/fonts/bold_35.fnt";
    bool closeButton = true;
    std::string openSound = "open";
    double popFrom = 0.7;
    double popMs = 500;
};

class widgetModule : public std::enable_shared_from_this<widgetModule> {
public:
    virtual ~widgetModule();

    // Called once per run by the registry; keeps what it needs of the parameters.
    virtual void init(const widgetParams& params);
    // Opens the window for the queue entry `id`, with the arguments of its open operation as a
    // record; called only from that entry's `void`. A window that finds nothing to show calls
    // `nothingToShow`.
    virtual void open(const std::string& id, const eng::Json& args) = 0;
    // Only for a module that keeps display between openings (the shop): redraws its texts in
    // the current language. False when the module has nothing to redraw.
    virtual bool reWrite() { return false; }

    bool isOpen() const { return open_; }
    const std::shared_ptr<widgetWindow>& window() const { return window_; }
    const std::shared_ptr<eng::Rect>& dimmer() const { return dimmer_; }
    const widgetParams& params() const { return params_; }

protected:
    // Opening: plays the opening sound, puts the dimmer and then the window group into the window
    // layer, builds the frame, caption and close button, and starts the pop-in. The content goes
    // into the returned group, whose origin is the frame's centre.
    std::shared_ptr<widgetWindow> openWindow(const widgetShape& shape);
    // The close path of the close button and the dimmer: "close", the window's own timers and
    // per-frame listeners end, the display goes, the entry is deleted. Once per opening.
    void closeWindow();
    // Nothing to show: deletes the entry at once and draws nothing.
    void nothingToShow(const std::string& id);
    // For windows with their own dimmer rule.
    virtual bool dimmerCloses() const { return false; }
    // Called by closeWindow after the entry is deleted.
    virtual void closed() {}
    // The window's own timers and per-frame listeners; closing ends them.
    eng::TimerPtr windowTimer(double delayMs, std::function<void()> fn, int count = 1);
    EnterFramePtr windowFrame(FrameFn fn);
    // Hides this window (its display stays), deletes its entry and opens the shop at `tab`, which
    // returns here when it closes. False (and nothing changes) without a shop in the build.
    bool handOverToShop(int tab);

    widgetParams params_;
    std::shared_ptr<widgetWindow> window_;
    std::shared_ptr<eng::Rect> dimmer_;
    std::string openId_;
    bool open_ = false;

private:
    void dimmerTouched();
    std::vector<eng::TimerPtr> timers_;
    std::vector<EnterFramePtr> frames_;
};

// Who handed over to the shop, to return to when it closes.
struct shopBack {
    std::string name;                 // the caller's queue id
    std::weak_ptr<widgetWindow> wgt;  // the caller's display
};

// What the protocol needs of the shop (key `store`).
class shopWidget : public widgetModule {
public:
    // Selects the tab for the next opening: 1 food, 2 cloth, 3 eggs, 4 booster.
    virtual void showWidget(int tab) = 0;
    virtual void show(std::optional<shopBack> back) = 0;
    // Hides the shop, deletes "shop" and hands back to the remembered caller (`handBack`).
    virtual void hide() = 0;

protected:
    // Deletes "shop" and, when a caller is remembered, queues it with appendStart under its
    // name; its entry shows the caller's display again. The caller is then forgotten.
    void handBack();
    std::optional<shopBack> back_;
};

// The registry `controlwidget`.
class controlwidget {
public:
    using Factory = std::function<std::shared_ptr<widgetModule>()>;
    struct Row {
        std::string name;              // the key
        std::string path;              // the module
        std::vector<std::string> ids;  // the queue ids it opens under
        DimmerRule dimmer = DimmerRule::Closes;
        bool withBtnOk = false;  // receives `createBtnOk`
    };
    // The 22 window modules, in loading order.
    static const std::vector<Row>& rows();
    // The window modules of this build by key (controlwidget_modules.cpp); tests add fakes.
    static std::map<std::string, Factory>& factories();

    struct InitParams {
        std::shared_ptr<const sheetList> sheets;
        std::shared_ptr<eng::Group> group;  // the window layer (the main scene's view)
    };
    // Loads every window module in row order and calls its init; a module not in the build is
    // logged once and its row stays empty.
    void init(const InitParams& params);

    // The module under the key, or null.
    std::shared_ptr<widgetModule> module(std::string_view key) const;
    template <class T>
    std::shared_ptr<T> get(std::string_view key) const {
        return std::dynamic_pointer_cast<T>(module(key));
    }
    // The row that opens under the queue id, or null.
    static const Row* rowOfId(std::string_view id);

    // Opens the window queued under `id` (from the entry's `void`); without its module: a log
    // line and the entry is deleted at once.
    void open(const std::string& id, const eng::Json& args = eng::Json::object());
    // A queue entry that opens through the registry's `open`.
    static widgetEntry entry(const std::string& id, eng::Json args = eng::Json::object());
    // After a language change: `reWrite` of every module that has one, in row order.
    void reWriteAll();

    std::shared_ptr<btnOk> createBtnOk(const BtnOkParams& p) const;
    std::shared_ptr<btnWithIcon> createBtnWithIcon(const BtnWithIconParams& p) const;
    std::shared_ptr<buttonGround> getButtonWidthIcon(const ButtonWidthIconParams& p) const;
    std::shared_ptr<eng::Group> showBubbleWidgget(
        const std::variant<std::string, eng::ObjectPtr>& icon, const std::array<double, 3>& color,
        const std::optional<RayParams>& ray = std::nullopt) const;
    std::shared_ptr<btnWithIcon> createBtnForRectangle(const BtnWithIconParams& p) const;

    std::shared_ptr<const sheetList> sheets;
    std::shared_ptr<eng::Group> group;

private:
    std::map<std::string, std::shared_ptr<widgetModule>, std::less<>> modules_;
    const sheetList& sheetsRef() const;
};

}  // namespace ql
