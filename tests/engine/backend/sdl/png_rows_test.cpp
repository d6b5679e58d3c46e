#include "engine/backend/sdl/png_rows.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/io/files.h"
#include "support/picture_fixture.h"

using namespace eng;

namespace {

// Rows read one by one are the pixels the whole-picture loader gives, converted as the drawer
// converts them (ARGB8888), the colour of clear texels included.
TEST(PngRows, GiveTheWholeLoadersPixelsRowByRow) {
    auto dir = sdltest::tmpDir("png-rows");
    const std::string path = sdltest::writePicture(dir / "sheet.png", 67, 45, [](int x, int y) {
        return sdltest::Rgba{(x * 37) % 256, (y * 53) % 256, (x * y) % 256, (x + 3 * y) % 256};
    });
    SDL_Surface* file = IMG_Load(path.c_str());
    ASSERT_TRUE(file);
    SDL_Surface* whole = SDL_ConvertSurfaceFormat(file, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(file);
    ASSERT_TRUE(whole);
    PngRows rows(path);
    ASSERT_TRUE(rows.ok()) << rows.error();
    EXPECT_EQ(rows.width(), 67);
    EXPECT_EQ(rows.height(), 45);
    int differ = 0;
    for (int y = 0; y < 45; ++y) {
        const uint32_t* row = rows.next();
        ASSERT_TRUE(row) << "row " << y << ": " << rows.error();
        differ += std::memcmp(row, static_cast<const uint8_t*>(whole->pixels) + y * whole->pitch,
                              67 * 4) != 0;
    }
    EXPECT_EQ(differ, 0) << "rows that differ";
    EXPECT_EQ(rows.next(), nullptr) << "past the last row";
    EXPECT_FALSE(rows.skip()) << "past the last row";
    // Rows passed over in runs of every length: the rows read after them are still the right ones.
    PngRows some(path);
    ASSERT_TRUE(some.ok()) << some.error();
    differ = 0;
    for (int y = 0, run = 1; y < 45;) {
        for (int k = 0; k < run && y < 45; ++k, ++y) ASSERT_TRUE(some.skip()) << "row " << y;
        if (y == 45) break;
        const uint32_t* row = some.next();
        ASSERT_TRUE(row) << "row " << y << ": " << some.error();
        differ += std::memcmp(row, static_cast<const uint8_t*>(whole->pixels) + y * whole->pitch,
                              67 * 4) != 0;
        ++y;
        run = run % 4 + 1;
    }
    SDL_FreeSurface(whole);
    EXPECT_EQ(differ, 0) << "rows read after rows passed over that differ";
}

// What it does not read row by row is said at once, left to the whole loader; a file damaged
// after its header ends the rows with a reason, never a crash.
TEST(PngRows, OtherKindsAndDamagedFilesAreRefusedWithAReason) {
    auto dir = sdltest::tmpDir("png-rows-bad");
    const std::string good = sdltest::writePicture(dir / "good.png", 300, 200, [](int x, int y) {
        return sdltest::Rgba{x % 256, y % 256, (x * 7 + y * 13) % 256, 200};
    });
    std::vector<uint8_t> rgb(30 * 20 * 3, 90);
    writeFileAtomic(dir / "rgb.png", encodePng(30, 20, false, rgb.data(), 30 * 3));
    const std::string bytes = *readText(good);
    writeFileAtomic(dir / "cut.png", bytes.substr(0, bytes.size() / 3));
    // The picture's data overwritten a little way in.
    const size_t data = bytes.find("IDAT");
    ASSERT_NE(data, std::string::npos);
    writeFileAtomic(dir / "garbage.png",
                    bytes.substr(0, data + 64) + std::string(bytes.size(), 'x'));
    writeFileAtomic(dir / "text.png", std::string("not a picture at all"));
    struct Case {
        const char* file;
        bool opens;
    };
    for (const Case& c :
         {Case{"rgb.png", false}, Case{"text.png", false}, Case{"missing.png", false},
          Case{"cut.png", true}, Case{"garbage.png", true}}) {
        PngRows rows((dir / c.file).string());
        EXPECT_EQ(rows.ok(), c.opens) << c.file;
        if (!c.opens) {
            EXPECT_FALSE(rows.error().empty()) << c.file;
            EXPECT_EQ(rows.next(), nullptr) << c.file;
            continue;
        }
        int read = 0;
        while (rows.next()) ++read;
        EXPECT_LT(read, 200) << c.file;
        EXPECT_FALSE(rows.ok()) << c.file;
        EXPECT_FALSE(rows.error().empty()) << c.file;
        EXPECT_EQ(rows.next(), nullptr) << c.file << ": nothing after the damage";
    }
}

}  // namespace
