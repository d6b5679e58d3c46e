// The bitmap-font reader, then a string laid out in what it read. Nothing may crash; page
// pictures named in the text never leave the resource folder (here one that does not exist).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/display/assets.h"
#include "game/texthelper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        eng::setLogSink([](std::string_view) {});
        eng::Textures::instance().setResourceDir("/nonexistent-fuzz-resources");
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    // The first byte picks a text to lay out: part of the input itself, or a fixed one.
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto font = ql::texthelper::parse(text, "fonts/", "fuzz");
    if (!font) __builtin_trap();
    (void)font->lineHeight();
    (void)font->base();
    const std::string shown =
        (data[0] & 1) ? std::string(text.substr(0, std::min<std::size_t>(text.size(), 64)))
                      : std::string("AV\xc3\xa9 x\n\nline two \xff end");
    ql::texthelper th;
    auto s = th.newString(font, shown);
    for (const char* align : {"center", "right", "left", "elsewhere"}) s->setAlign(align);
    s->setText("");
    return 0;
}
