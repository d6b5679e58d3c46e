/*
 * Hands out sprites by cloning one template per frame name, kept in the map of its kind; the
 * getters differ only in the map and frame they pass on.
 */
#include "game/spawner.h"

namespace ql {

Spawner::Spawner(ImgHelper& ih, sheetList s) : sheets(std::move(s)), ih_(ih) {}

std::shared_ptr<eng::Image> Spawner::spawn(std::map<std::string, std::shared_ptr<Clonable>>& pools,
                                           const std::string& frame, eng::Group* group) {
    auto it = pools.find(frame);
    if (it == pools.end()) {
        // The template stays hidden in the group that first asked for this frame.
        auto img = ih_.findInSheets(frame, sheets, 0, 0, group);
        // A failed lookup stores nothing, so the next request for this frame searches the sheets
        // again.
        if (!img) return nullptr;
        it = pools.emplace(frame, ih_.makeClonable(img)).first;
    }
    return it->second->clone(group);
}

std::shared_ptr<eng::Image> Spawner::getBob(eng::Group* group) {
    const int place = bobsdata.number;
    // The place moves on before the spawn: from the starting place 1 the first candy is array[0] =
    // 2, "bob_2". A number outside 1 to 8 restarts at 1.
    bobsdata.number = (place >= 1 && place <= 8) ? bobsdata.array[size_t(place - 1)] : 1;
    return spawn(bobsdata.bob_pool, bobFrame(bobsdata.number), group);
}

std::shared_ptr<eng::Image> Spawner::getEther(eng::Group* group) {
    return spawn(ether_pool, "ether_egg", group);
}
std::shared_ptr<eng::Image> Spawner::getRuby(eng::Group* group) {
    return spawn(ruby_pool, "rub", group);
}
std::shared_ptr<eng::Image> Spawner::getSeed(eng::Group* group) {
    return spawn(seed_pool, "seedling", group);
}
std::shared_ptr<eng::Image> Spawner::getLetter(eng::Group* group, const std::string& frame) {
    return spawn(letterpool, frame, group);
}

void Spawner::clean() {
    for (auto* pools : {&bobsdata.bob_pool, &ether_pool, &ruby_pool, &seed_pool, &letterpool}) {
        for (auto& [name, pool] : *pools) {
            // Clearing the map only drops its hold on the pool, so dispose() has to come first.
            if (pool) pool->dispose();
        }
        pools->clear();
    }
}

}  // namespace ql
