#pragma once
// Balances for a test: a real inventory in the registry (a fresh one when the test has none; never
// saved) holding the given entries, and the money module reading them.

#include <memory>
#include <string_view>

#include "game/controlmoney.h"
#include "game/inventory.h"
#include "game/ql.h"
#include "support/testdir.h"

namespace testsupport {

inline std::shared_ptr<ql::controlmoney> installMoney(const ql::Json& items) {
    auto& r = ql::R();
    if (!r.inventory) r.inventory = std::make_shared<ql::inventory>(freshDir("money"), "salt");
    for (const auto& [k, v] : items.items()) r.inventory->setItemValue(k, v);
    auto money = std::make_shared<ql::controlmoney>();
    money->init();
    r.controlmoney = money;
    return money;
}

}  // namespace testsupport
