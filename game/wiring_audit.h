#pragma once
// The wiring audit: every links record of the running game, member by member, as set, served
// (its module takes the registry's or the engine's when it is empty) or unjoined. After the main
// scene is assembled the game logs each unjoined link once, as "links: treebeets.missions is
// empty", so a seam left open cannot go unnoticed.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/links_listing.h"

namespace ql {

class yasli;

class WiringAudit {
public:
    struct Entry {
        std::string module;  // the module that holds the record
        std::string member;  // "missions", "tree.loadGrowTree"
        links::LinkState state = links::LinkState::unjoined;
        std::string name() const { return module + "." + member; }
    };

    // The links of one record of `module`. `unused` names the members of a shared record type
    // that this module never reads; they are left out.
    template <links::listedRecord Record>
    void add(std::string_view module, const Record& record, std::string_view unused = {}) {
        for (auto& r : links::report(record)) {
            if (links::listed(unused, r.member)) continue;
            entries_.push_back({std::string(module), std::move(r.member), r.state});
        }
    }

    // One slot of the registry: "registry.<slot>", set or unjoined.
    void addSlot(std::string_view slot, bool set) {
        entries_.push_back({"registry", std::string(slot),
                            set ? links::LinkState::set : links::LinkState::unjoined});
    }

    const std::vector<Entry>& entries() const { return entries_; }
    // "module.member" of every unjoined link, in the order found.
    std::vector<std::string> unjoined() const;

private:
    std::vector<Entry> entries_;
};

// A record that the main scene holds outside the registry (the background strips, the gift box)
// joins the audit while its owner lives.
void addAuditSource(std::weak_ptr<const void> owner, std::function<void(WiringAudit&)> source);
// The scene's own modules as audit sources.
class fonecontrol;
class box;
void auditFieldStrips(const std::shared_ptr<fonecontrol>& strips);
void auditGiftBox(const std::shared_ptr<box>& giftBox);

// Every slot of the registry, every record of the registry's modules, their windows, the sources
// above and, when given, the scene's own links.
WiringAudit auditWiring(yasli* scene = nullptr);

// Logs "links: <n> links audited, <k> empty", then "links: <module>.<member> is empty" for each
// unjoined link not logged before in this run. Returns the lines of the unjoined links it logged.
std::vector<std::string> logUnjoinedLinks(const WiringAudit& audit);

}  // namespace ql
