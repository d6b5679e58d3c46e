#pragma once
// The clone pools `spawner`: reward sprites that fly in swarms (candies, rubies,
// seeds, ether eggs, letters) are reused instead of made again.
#include <array>
#include <map>
#include <memory>
#include <string>

#include "game/imghelper.h"

namespace ql {

class Spawner {
public:
    // `sheets` is the common sheet list, the frame source of every pool.
    Spawner(ImgHelper& ih, sheetList sheets);

    // Each returns a visible sprite in `group`, or null when the frame is unknown.
    std::shared_ptr<eng::Image> getBob(eng::Group* group);
    std::shared_ptr<eng::Image> getEther(eng::Group* group);
    std::shared_ptr<eng::Image> getRuby(eng::Group* group);
    std::shared_ptr<eng::Image> getSeed(eng::Group* group);
    std::shared_ptr<eng::Image> getLetter(eng::Group* group, const std::string& frame);
    // Disposes every pool; the candy cycle goes on where it was.
    void clean();

    // The candy looks: place 1 is "bob", place n from 2 to 8 is "bob_" + n.
    struct BobsData {
        int number = 1;
        std::array<int, 8> array{2, 3, 4, 5, 6, 7, 8, 1};  // entry n: the place after place n
        std::map<std::string, std::shared_ptr<Clonable>> bob_pool;
    };
    BobsData bobsdata;
    std::map<std::string, std::shared_ptr<Clonable>> ether_pool, ruby_pool, seed_pool, letterpool;
    sheetList sheets;

    static std::string bobFrame(int place) {
        return place == 1 ? "bob" : "bob_" + std::to_string(place);
    }

private:
    std::shared_ptr<eng::Image> spawn(std::map<std::string, std::shared_ptr<Clonable>>& pools,
                                      const std::string& frame, eng::Group* group);
    ImgHelper& ih_;
};

}  // namespace ql
