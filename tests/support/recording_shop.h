#pragma once
// The shop as the HUD reaches it through the window registry ("store"), recording what it is asked:
// the tabs to select, its showings and the moves of its booster tab. A stand-in because the real
// booster tab shows rows 1 to 3 at the same scroll position, so the row it was asked for cannot be
// read back from it.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/interface.h"
#include "game/ql.h"
#include "game/widgets/controlwidget.h"

namespace testsupport {

struct RecordingShop : ql::shopWidget, ql::shopBoosterTab {
    std::vector<int> tabs;
    int shown = 0;
    std::vector<std::pair<std::string, ql::Json>> boosterActions;
    void open(const std::string&, const ql::Json&) override { ++shown; }
    void showWidget(int tab) override { tabs.push_back(tab); }
    void show(std::optional<ql::shopBack>) override { ++shown; }
    void hide() override {}
    void boosterAction(const std::string& action, const ql::Json& param) override {
        boosterActions.emplace_back(action, param);
    }
    void forget() {
        tabs.clear();
        boosterActions.clear();
        shown = 0;
    }
};

// A real window registry holding only `shop` as its "store", put in the registry.
inline std::shared_ptr<ql::controlwidget> installShop(const std::shared_ptr<RecordingShop>& shop,
                                                      std::shared_ptr<const ql::sheetList> sheets,
                                                      std::shared_ptr<eng::Group> group) {
    auto& made = ql::controlwidget::factories();
    const auto all = made;
    made = {{"store", [shop] { return shop; }}};
    auto windows = std::make_shared<ql::controlwidget>();
    windows->init({.sheets = std::move(sheets), .group = std::move(group)});
    made = all;
    ql::R().controlwidget = windows;
    return windows;
}

}  // namespace testsupport
