/*
 * Decodes a PNG through libpng one row at a time. The constructor opens the file and checks its
 * header; next() and skip() then share readRow() and one row counter, so they can be mixed but
 * only move forward. A row that fails clears ok_, and later calls return at once.
 */
#include "engine/backend/sdl/png_rows.h"

#include <png.h>

#include <csetjmp>

namespace eng {

namespace {

// libpng reports a damaged file by a long jump back to the setjmp of the call that read it: its
// message is kept for the caller's log line rather than printed.
void onError(png_structp png, png_const_charp message) {
    auto* why = static_cast<std::string*>(png_get_error_ptr(png));
    if (why) *why = message ? message : "damaged";
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

}  // namespace

PngRows::PngRows(const std::string& path) {
    ok_ = open(path);
    if (!ok_ && error_.empty()) error_ = "cannot be read";
}

// A failed open() leaves whatever it had already made in the members, so each is released only if
// set.
PngRows::~PngRows() {
    auto png = static_cast<png_structp>(png_);
    auto info = static_cast<png_infop>(info_);
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (file_) std::fclose(file_);
}

bool PngRows::open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) return false;
    unsigned char sig[8];
    if (std::fread(sig, 1, sizeof sig, file_) != sizeof sig || png_sig_cmp(sig, 0, sizeof sig)) {
        error_ = "not a PNG file";
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error_, onError, onWarning);
    if (!png) return false;
    png_ = png;
    png_infop info = png_create_info_struct(png);
    if (!info) return false;
    info_ = info;
    // Errors in the libpng calls below return here; png_ and info_ are stored beforehand so that
    // the destructor can still free them.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file_);
    // The signature check has already consumed these eight bytes from the file.
    png_set_sig_bytes(png, sizeof sig);
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, type = 0, interlace = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &type, &interlace, nullptr, nullptr);
    if (depth != 8 || type != PNG_COLOR_TYPE_RGBA || interlace != PNG_INTERLACE_NONE || w == 0 ||
        h == 0 || w > (1u << 15) || h > (1u << 15)) {
        error_ = "not an 8-bit RGBA picture read row by row";
        return false;
    }
    width_ = static_cast<int>(w);
    height_ = static_cast<int>(h);
    bytes_.resize(static_cast<size_t>(w) * 4);
    pixels_.resize(w);
    return true;
}

bool PngRows::readRow() {
    auto png = static_cast<png_structp>(png_);
    // The jump target set in open() died when that function returned, so each read sets its own.
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_row(png, bytes_.data(), nullptr);
    return true;
}

bool PngRows::skip() {
    if (!ok_ || row_ >= height_) return false;
    if (!readRow()) {
        ok_ = false;
        return false;
    }
    ++row_;
    return true;
}

const uint32_t* PngRows::next() {
    if (!ok_ || row_ >= height_) return nullptr;
    if (!readRow()) {
        ok_ = false;
        return nullptr;
    }
    ++row_;
    const uint8_t* b = bytes_.data();
    // Bytes 11 22 33 44 (R, G, B, A, in hex) become 0x44112233.
    for (size_t x = 0; x < pixels_.size(); ++x, b += 4)
        pixels_[x] = static_cast<uint32_t>(b[3]) << 24 | static_cast<uint32_t>(b[0]) << 16 |
                     static_cast<uint32_t>(b[1]) << 8 | b[2];
    // The next call to next() overwrites this buffer; skip() leaves it alone.
    return pixels_.data();
}

}  // namespace eng
