#include "engine/io/digest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

#include "engine/core/log.h"

namespace eng {
namespace {

bool isBase64Char(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// EVP's block functions take int lengths; work in pieces well below that.
constexpr std::size_t kEncodeChunk = 3 * (1u << 20);  // whole 3-byte groups
constexpr std::size_t kDecodeChunk = 4 * (1u << 20);  // whole 4-char groups

}  // namespace

std::string md5Hex(std::string_view bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), md, &len) != 1) {
        // Only a crypto library without MD5 (a FIPS-only set-up) gets here.
        log("digest: MD5 is not available");
        return {};
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string out(2 * len, '0');
    for (unsigned i = 0; i < len; ++i) {
        out[2 * i] = hex[md[i] >> 4];
        out[2 * i + 1] = hex[md[i] & 15];
    }
    return out;
}

std::string base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t pos = 0; pos < bytes.size(); pos += kEncodeChunk) {
        const std::size_t n = std::min(kEncodeChunk, bytes.size() - pos);
        const std::size_t start = out.size();
        out.resize(start + (n + 2) / 3 * 4 + 1);  // EVP adds a NUL
        int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + start),
                                      reinterpret_cast<const unsigned char*>(bytes.data() + pos),
                                      static_cast<int>(n));
        out.resize(start + static_cast<std::size_t>(written));
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    auto bad = [&](const char* why) {
        log(std::string("base64: cannot decode ") + std::to_string(text.size()) +
            " characters: " + why);
        return std::nullopt;
    };
    if (text.size() % 4 != 0) return bad("length is not a multiple of 4");
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') ++padding;
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        if (!isBase64Char(static_cast<unsigned char>(text[i]))) {
            return bad(text[i] == '=' ? "padding before the end" : "not a base64 character");
        }
    }

    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t pos = 0; pos < text.size(); pos += kDecodeChunk) {
        const std::size_t n = std::min(kDecodeChunk, text.size() - pos);
        const std::size_t start = out.size();
        out.resize(start + n / 4 * 3);
        int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data() + start),
                                      reinterpret_cast<const unsigned char*>(text.data() + pos),
                                      static_cast<int>(n));
        if (written < 0) return bad("rejected by the decoder");
        out.resize(start + static_cast<std::size_t>(written));
    }
    // EVP_DecodeBlock counts padding as zero bytes.
    out.resize(out.size() - padding);
    return out;
}

}  // namespace eng
