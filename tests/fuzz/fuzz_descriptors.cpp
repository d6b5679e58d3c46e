// The sheet-descriptor and loose-image-list readers, as the image helper reads a descriptor
// file, then lookups by frame name. Nothing may crash, and every name a sheet knows leads to one
// of its frames.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/log.h"
#include "engine/io/json.h"
#include "game/imghelper.h"
#include "tests/fuzz/fuzz_common.h"

using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietLog();
    auto json = eng::parseJson(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
    if (!json) return 0;
    // Both readers see every record: the helper picks one by the "images" key, a damaged file
    // may look like either.
    if (auto list = ql::ImageList::fromJson(*json, "fuzz")) {
        for (const auto& [name, image] : list->images) check(list->images.count(name) == 1);
    }
    if (auto sheet = ql::SheetInfo::fromJson(*json, "fuzz")) {
        const auto& frames = sheet->getSheet().frames;
        for (const auto& [name, index] : sheet->frameIndex()) {
            check(index >= 1 && static_cast<std::size_t>(index) <= frames.size());
            auto found = sheet->getFrameIndex(name);
            check(found && *found == index);
        }
        (void)sheet->getFrameIndex("");
        (void)sheet->getFrameIndex("tree_1");
    }
    return 0;
}
