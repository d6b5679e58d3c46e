#pragma once
// The buddy profile window (registry key "historybuddy", queue id "history"): one buddy kind with
// its name, level, a living picture, its candy income per minute and a description, and a
// level-up for candies (the income times 12000) or for 100 rubies. The registry knows it like
// every window; nothing in the game opens it yet.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/currencyconvertor.h"
#include "game/imghelper_anim.h"
#include "game/widgets/controlwidget.h"

namespace ql {

class wgt_historybuddy : public widgetModule {
public:
    static constexpr int kRubyPrice = 100;

    // The queue entry's record: {name = the kind}.
    void open(const std::string& id, const eng::Json& args) override;
    // Opens the profile of the kind `name`; `widget` shows the window to return to, which the
    // close queues again under "shop".
    void show(const std::string& name, std::function<void()> widget = {});

    // The player's presses; false when the balance does not cover the price.
    bool buyForCandy();
    bool buyForRuby();

    // ---- what the window shows
    int level() const { return level_; }
    const std::string& income() const { return income_; }  // B, a candyAmount
    const ccValue& candyPrice() const { return price_; }   // P
    bool candyActive() const { return candyOn_; }
    const std::shared_ptr<btnWithIcon>& candyButton() const { return candyBtn_; }
    const std::shared_ptr<btnWithIcon>& rubyButton() const { return rubyBtn_; }
    const std::shared_ptr<FontText>& levelText() const { return levelText_; }
    const std::shared_ptr<FontText>& incomeText() const { return incomeText_; }
    const std::shared_ptr<FontText>& increaseText() const { return increaseText_; }
    const std::shared_ptr<animInstance>& picture() const { return anim_; }
    // The idle the picture plays and the counter that lets the rarer idles in.
    const std::string& idle() const { return idle_; }
    int idleCounter() const { return counter_; }

    // Chooses the idle after one ends (the picture's rule).
    void nextIdle();

protected:
    void closed() override;

private:
    void levelUp();
    void redraw(bool afterLevelUp);
    void paintCandy(bool afterLevelUp);
    int storedLevel() const;

    std::string kind_;
    int level_ = 1;
    std::string income_ = "0";
    ccValue price_;
    bool candyOn_ = false;
    std::string idle_;
    int counter_ = 0;
    std::function<void()> back_;
    std::shared_ptr<btnWithIcon> candyBtn_, rubyBtn_;
    std::shared_ptr<FontText> levelText_, incomeText_, increaseText_;
    std::shared_ptr<eng::Group> incomeLine_, increaseLine_;
    std::shared_ptr<animInstance> anim_;
};

}  // namespace ql
