#pragma once
// The settings window: music, sound effects, reminder notifications and hints switched on and
// off, the language stepped through the window's list, and the terms page when the player was
// asked for advertising consent. The toggles change the settings in memory only; they reach the
// file with the next save. A language change is saved when the window closes.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/widgets/controlwidget.h"

namespace ql {

class buttonGround;
class pressButton;

class wgt_settings : public widgetModule {
public:
    // The window's languages; the arrows cycle over these only.
    static const std::vector<std::string>& languages();
    // A word of the window's own table ("music", "fx", "lang", "notif", "hints", "on", "off").
    static std::string word(const std::string& lang, const std::string& key);

    void open(const std::string& id, const eng::Json& args) override;
    std::shared_ptr<widgetWindow> show();

    // One toggle row by key ("music", "fx", "notif", "hints"), while open.
    struct Toggle {
        std::string key;
        std::string setting;
        std::shared_ptr<eng::Group> row;
        eng::ObjectPtr iconOn, iconOff;
        std::shared_ptr<FontText> label;
        std::shared_ptr<buttonGround> pill;
        std::shared_ptr<pressButton> press;
    };
    const Toggle* toggle(const std::string& key) const;
    // A press on a row's pill, as a tap does.
    void press(const std::string& key);
    // A tap on a language arrow: +1 the right one, -1 the left one.
    void stepLanguage(int dir);
    // A release of the terms link; false when the window has none.
    bool pressTerms();
    bool hasTerms() const { return terms_ != nullptr; }
    // Redraws every text in the current language.
    void text_update();
    // The close button's action.
    void close();

protected:
    void closed() override;

private:
    void refresh(Toggle& t);
    void action(const std::string& key, bool on);
    std::string lang() const;

    std::vector<Toggle> toggles_;
    std::shared_ptr<FontText> caption_, langName_;
    std::shared_ptr<pressButton> terms_;
    std::string langAtOpen_;
};

}  // namespace ql
