/*
 * Collects the links between the game's modules into one list and logs those that are empty.
 * auditWiring starts a new WiringAudit, enters the registry's slots, then the links of the modules
 * it can reach from the registry and the scene. Objects outside the registry take part through
 * addAuditSource, which keeps a callback with a weak owner in a list shared by the whole program;
 * they must be registered before the audit runs to be counted. logUnjoinedLinks then turns the
 * finished audit into log lines and remembers which names it has already reported.
 */
#include "game/wiring_audit.h"

#include <set>
#include <string>
#include <utility>

#include "engine/core/log.h"
#include "game/adsapi.h"
#include "game/artifacts.h"
#include "game/bobsreward.h"
#include "game/box.h"
#include "game/buddy/controlbuddy.h"
#include "game/constdata.h"
#include "game/controlblocker.h"
#include "game/controlbooster.h"
#include "game/controlegg.h"
#include "game/controlfood.h"
#include "game/controlminiblocker.h"
#include "game/controlmoney.h"
#include "game/controlquest.h"
#include "game/controlshdrum.h"
#include "game/controltutorial.h"
#include "game/facebookapi.h"
#include "game/fonecontrol.h"
#include "game/fonecontrol_forest.h"
#include "game/freetimebox.h"
#include "game/gdpr/gdpr.h"
#include "game/gdpr/network_check.h"
#include "game/interface.h"
#include "game/modules.h"
#include "game/object_reward.h"
#include "game/pushcontrol.h"
#include "game/scrollmenu.h"
#include "game/seedling.h"
#include "game/smart_finger.h"
#include "game/specifical/social.h"
#include "game/src/achievement.h"
#include "game/src/forest_mining.h"
#include "game/src/missions.h"
#include "game/statepanel.h"
#include "game/tree_reward.h"
#include "game/treebeets.h"
#include "game/treebeets_sun.h"
#include "game/views/yasli.h"
#include "game/widgets/controlwidget.h"

namespace ql {

// Returns names in the order in which the links were entered. Two empty links with the same name
// both appear, so the size of the result counts links, not distinct names.
std::vector<std::string> WiringAudit::unjoined() const {
    std::vector<std::string> out;
    for (const auto& e : entries_)
        if (e.state == links::LinkState::unjoined) out.push_back(e.name());
    return out;
}

namespace {

// The owner is held as `const void` so that objects of unrelated types fit in one list; it serves
// only to tell whether the object still lives.
struct Source {
    std::weak_ptr<const void> owner;
    std::function<void(WiringAudit&)> add;
};

// The list is created on first use, so a source can be registered at any moment, even during
// static initialisation.
std::vector<Source>& sources() {
    static std::vector<Source> list;
    return list;
}

// Every module slot of the registry, in its order.
void addSlots(WiringAudit& a, const QL& r) {
    // Takes any pointer type, and records empty slots as well as filled ones. A new module of the
    // registry needs its own line here, as nothing enters it automatically.
    auto slot = [&a](const char* name, const auto& p) { a.addSlot(name, p != nullptr); };
    slot("audio", r.audio);
    slot("device", r.device);
    slot("control", r.control);
    slot("inventory", r.inventory);
    slot("controlslots", r.controlslots);
    slot("GD", r.GD);
    slot("sfx", r.sfx);
    slot("eh", r.eh);
    slot("ih", r.ih);
    slot("skelview", r.skelview);
    slot("th", r.th);
    slot("constdata", r.constdata);
    slot("scrollmenu", r.scrollmenu);
    slot("stategrid", r.stategrid);
    slot("statepanel", r.statepanel);
    slot("social", r.social);
    slot("facebookapi", r.facebookapi);
    slot("modules", r.modules);
    slot("gamecenterapi", r.gamecenterapi);
    slot("spinner", r.spinner);
    slot("watchdog", r.watchdog);
    slot("adsapi", r.adsapi);
    slot("effects", r.effects);
    slot("treebeets", r.treebeets);
    slot("bobsreward", r.bobsreward);
    slot("object_reward", r.object_reward);
    slot("controlbuddy", r.controlbuddy);
    slot("interface", r.interface);
    slot("controlwidget", r.controlwidget);
    slot("controlmoney", r.controlmoney);
    slot("controlshdrum", r.controlshdrum);
    slot("controlblocker", r.controlblocker);
    slot("controlegg", r.controlegg);
    slot("controlfood", r.controlfood);
    slot("timercontrol", r.timercontrol);
    slot("controlquest", r.controlquest);
    slot("controlminiblocker", r.controlminiblocker);
    slot("controlbooster", r.controlbooster);
    slot("controltutorial", r.controltutorial);
    slot("helphand", r.helphand);
    slot("dc", r.dc);
    slot("pushcontrol", r.pushcontrol);
    slot("missions", r.missions);
    slot("forest_mining", r.forest_mining);
    slot("seedling", r.seedling);
    slot("nw", r.nw);
    slot("freetimebox", r.freetimebox);
    slot("achievement", r.achievement);
    slot("reload_texture", r.reload_texture);
    slot("loaderscreen", r.loaderscreen);
    slot("removal", r.removal);
    slot("spawner", r.spawner);
    slot("sceneManager", r.sceneManager);
    slot("loadsheets", r.loadsheets);
    slot("artifacts", r.artifacts);
    slot("smart_finger", r.smart_finger);
    slot("metricsClient", r.metricsClient);
    slot("attribution", r.attribution);
}

}  // namespace

void addAuditSource(std::weak_ptr<const void> owner, std::function<void(WiringAudit&)> source) {
    auto& list = sources();
    // Sources of dead owners are dropped at each registration, so the list does not keep growing
    // as strips and boxes are replaced. The same living owner registered twice is kept twice and
    // audited twice.
    std::erase_if(list, [](const Source& s) { return s.owner.expired(); });
    list.push_back({std::move(owner), std::move(source)});
}

void auditFieldStrips(const std::shared_ptr<fonecontrol>& strips) {
    // The callback lives in a static list, so it captures the strips weakly; a strong pointer
    // would keep them alive and their owner would not expire. A null argument gives an expired
    // owner, which the audit skips.
    std::weak_ptr<fonecontrol> weak = strips;
    addAuditSource(strips, [weak](WiringAudit& a) {
        auto s = weak.lock();
        if (!s) return;
        // The strips read only the blockers of the field record; the drum reads the rest.
        a.add("fonecontrol", s->links, "buddies, tree, missions, achievement, smart_finger");
        // Only the forest kind of strips has these further links; for any other kind, or none, the
        // cast gives null and nothing is added.
        if (auto forest = std::dynamic_pointer_cast<fonecontrol_forest>(s->forest)) {
            a.add("fonecontrol_forest", forest->context().services());
            a.add("fonecontrol_forest", forest->buddies());
        }
    });
}

void auditGiftBox(const std::shared_ptr<box>& giftBox) {
    std::weak_ptr<box> weak = giftBox;
    addAuditSource(giftBox, [weak](WiringAudit& a) {
        if (auto b = weak.lock()) a.add("box", b->links());
    });
}

// Can be run without a scene: a null `scene` just leaves out the "yasli" links. Modules missing
// from the registry are still seen as empty slots, while their inner links are left out.
WiringAudit auditWiring(yasli* scene) {
    WiringAudit a;
    auto& r = R();
    addSlots(a, r);
    if (scene) a.add("yasli", scene->links());
    if (r.controlbooster) a.add("controlbooster", r.controlbooster->links());
    // The registry holds a base type without these links. The cast gives null both for an empty
    // slot and for another implementation, so no separate check is needed.
    if (auto* t = dynamic_cast<controltutorial*>(r.controltutorial.get()))
        a.add("controltutorial", t->links());
    // The drum reads every part of the field record but the mini blockers, which are the strips'.
    if (r.controlshdrum) a.add("controlshdrum", r.controlshdrum->links, "miniblockers");
    if (r.interface) a.add("interface", r.interface->links());
    if (r.seedling) a.add("seedling", r.seedling->links());
    if (r.statepanel) a.add("statepanel", r.statepanel->context().services());
    // The callbacks run while the list is being walked, so a source must not call addAuditSource:
    // that would change the vector under the loop.
    for (const auto& s : sources())
        if (!s.owner.expired() && s.add) s.add(a);
    return a;
}

std::vector<std::string> logUnjoinedLinks(const WiringAudit& audit) {
    // Kept for the whole run, so each empty link is named once however often the audit is
    // repeated. If A and B are empty at first and B and C later, the second call returns only the
    // line for C, while its summary still counts 2 empty.
    static std::set<std::string> logged;
    std::vector<std::string> lines;
    eng::log("links: " + std::to_string(audit.entries().size()) + " links audited, " +
             std::to_string(audit.unjoined().size()) + " empty");
    for (const auto& name : audit.unjoined()) {
        if (!logged.insert(name).second) continue;
        lines.push_back("links: " + name + " is empty");
        eng::log(lines.back());
    }
    return lines;
}

}  // namespace ql
