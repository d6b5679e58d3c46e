#pragma once
// The shop built through the window registry over a prepared save: a headless engine on the
// generated art, the real catalogue and balances on a fresh inventory and settings record, the
// window queue and the signal bus ("booster" signals are recorded).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/controlslots.h"
#include "game/globdata.h"
#include "game/inventory.h"
#include "game/modules.h"
#include "game/watchdog.h"
#include "game/widgets/wgt_shop.h"
#include "support/testdir.h"
#include "support/toolkit_fixture.h"

namespace shoptest {

using namespace ql;
using json = nlohmann::json;

class ShopFixture : public tkt::Screen {
protected:
    void SetUp() override {
        tkt::Screen::SetUp();
        // The egg pictures.
        auto more = ih->collectSheets("res.bird", {SheetSource::record("res.bird.bird_1"),
                                                   SheetSource::record("res.bird.bird_3")});
        sheets->insert(sheets->end(), more.begin(), more.end());
        dir = testsupport::freshDir("shop");
        auto& r = reg.registry();
        r.inventory = std::make_shared<inventory>(dir, "salt");
        r.GD = std::make_shared<globdata>(dir, *r.inventory);
        r.GD->settings = {{"lang", "en"},
                          {"training", {{"numberTrain", 10}, {"trainComplete", true}}},
                          {"list_tpfones", {1, 8}},
                          {"levels_egg", {{"pok1", 3}}}};
        inv().setItemValue("candys", "1000000");
        inv().setItemValue("rubies", 500);
        for (const char* egg : {"egg_1a", "egg_1c", "real_egg_1"}) inv().setItemValue(egg, true);

        r.constdata = std::make_shared<constdata>();
        r.constdata->set_difficulty_level();
        r.modules = std::make_shared<modules>();
        r.controlmoney = std::make_shared<controlmoney>();  // redraws the shop it finds
        r.watchdog = std::make_shared<watchdog>();
        r.controlslots = std::make_shared<controlslots>();
        r.controlslots->append("booster",
                               [this](const SignalEvent& s) { signals.push_back(s.params); });
        layer = eng::newGroup(&e.stage());
        r.controlwidget = std::make_shared<controlwidget>();
    }

    // Balances from the inventory, then the window registry with the shop.
    void build() {
        R().controlmoney->init();
        R().controlwidget->init({sheets, layer});
        ASSERT_TRUE(shop());
    }

    std::shared_ptr<wgt_shop> shop() const {
        return R().controlwidget ? R().controlwidget->get<wgt_shop>("store") : nullptr;
    }
    inventory& inv() const { return *R().inventory; }
    json& settings() const { return R().GD->settings; }
    json item(const std::string& k) const {
        const json* v = R().inventory->getItemValue(k);
        return v ? *v : json();
    }
    controlmoney& money() const { return *R().controlmoney; }
    void frames(double ms) {
        for (double t = 0; t < ms; t += 1000.0 / 60) e.step(1000.0 / 60);
    }
    // Opens the shop the way the HUD's store button does.
    void openShop() {
        R().watchdog->appendStart({"shop", [] {
                                       if (auto s = R().controlwidget->get<wgt_shop>("store"))
                                           s->show(std::nullopt);
                                   }});
    }
    std::vector<std::string> queueIds() const {
        std::vector<std::string> ids;
        for (const auto& w : R().watchdog->data) ids.push_back(w.id);
        return ids;
    }

    std::filesystem::path dir;
    std::shared_ptr<eng::Group> layer;
    std::vector<json> signals;
};

}  // namespace shoptest
