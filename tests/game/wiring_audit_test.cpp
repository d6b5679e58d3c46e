#include "game/wiring_audit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/ql.h"

namespace ql {
namespace {

struct Grower {};

// A record shared by two modules, as the field record is by the strips and the drum.
struct SharedLinks {
    std::function<void()> missions;
    std::function<int()> settings;
    std::weak_ptr<Grower> tree;
};
QL_LINKS(SharedLinks, missions, settings, tree);
QL_LINKS_SERVED(SharedLinks, settings);

TEST(WiringAuditRecords, NamesEachUnjoinedLinkByItsModuleAndLeavesOutWhatAModuleNeverReads) {
    SharedLinks strips, drum;
    auto grower = std::make_shared<Grower>();
    drum.tree = grower;
    WiringAudit audit;
    audit.add("strips", strips, "missions");
    audit.add("drum", drum);
    EXPECT_EQ(audit.unjoined(), (std::vector<std::string>{"strips.tree", "drum.missions"}));
    // The served link is listed, not unjoined; the set one is listed as set.
    ASSERT_EQ(audit.entries().size(), 5u);
    EXPECT_EQ(audit.entries()[0].name(), "strips.settings");
    EXPECT_EQ(audit.entries()[0].state, links::LinkState::served);
    EXPECT_EQ(audit.entries()[4].name(), "drum.tree");
    EXPECT_EQ(audit.entries()[4].state, links::LinkState::set);
}

TEST(WiringAuditRecords, LogsEachUnjoinedLinkOncePerRun) {
    eng::ScopedLogCapture log;
    SharedLinks record;
    WiringAudit first;
    first.add("audit_once", record);
    EXPECT_EQ(logUnjoinedLinks(first),
              (std::vector<std::string>{"links: audit_once.missions is empty",
                                        "links: audit_once.tree is empty"}));
    EXPECT_TRUE(log.contains("links: 3 links audited, 2 empty"));
    EXPECT_TRUE(log.contains("links: audit_once.missions is empty"));

    // The next audit (a window set up, the scene built again) logs only what is new.
    WiringAudit again;
    again.add("audit_once", record);
    again.add("audit_twice", record, "tree");
    EXPECT_EQ(logUnjoinedLinks(again),
              (std::vector<std::string>{"links: audit_twice.missions is empty"}));
}

TEST(WiringAuditRecords, ASourceHeldOutsideTheRegistryIsAuditedWhileItsOwnerLives) {
    RegistryScope registry;
    auto owner = std::make_shared<SharedLinks>();
    std::weak_ptr<SharedLinks> weak = owner;
    addAuditSource(owner, [weak](WiringAudit& a) {
        if (auto l = weak.lock()) a.add("audit_source", *l);
    });
    auto names = [] {
        std::vector<std::string> out;
        for (const auto& n : auditWiring().unjoined())
            if (n.starts_with("audit_source.")) out.push_back(n);
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"audit_source.missions", "audit_source.tree"}));
    owner.reset();
    EXPECT_TRUE(names().empty());
}

}  // namespace
}  // namespace ql
