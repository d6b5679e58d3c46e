#include "game/widgets/window_support.h"

#include "game/constdata.h"
#include "game/imghelper.h"
#include "game/ql.h"
#include "game/sfx.h"

namespace ql::win {

void playSound(const std::string& id) {
    if (R().sfx && !id.empty()) R().sfx->newQueue({{id}});
}

std::string text(std::initializer_list<std::string_view> path) {
    if (R().constdata) return R().constdata->getText(path);
    return path.size() ? std::string(*(path.end() - 1)) : std::string();
}

const sheetList& sheetsOf(const widgetParams& p) {
    static const sheetList empty;
    return p.sheets ? *p.sheets : empty;
}

}  // namespace ql::win
