#include "engine/io/digest.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/core/log.h"

namespace {

TEST(Md5, KnownVectors) {
    struct Case {
        const char* text;
        const char* hex;
    };
    const Case cases[] = {
        // RFC 1321, appendix A.5, and a common one
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
    };
    for (const auto& c : cases) EXPECT_EQ(eng::md5Hex(c.text), c.hex) << c.text;
    // Lengths either side of where the padding needs a second block, and many blocks.
    const std::pair<size_t, const char*> runs[] = {
        {55, "ef1772b6dff9a122358552954ad0df65"},      {56, "3b0c8ac703f828b04c6c197006d17218"},
        {57, "652b906d60af96844ebd21b674f35e93"},      {63, "b06521f39153d618550606be297466d5"},
        {64, "014842d480b571495a4a0363793f7367"},      {65, "c743a45e0d2e6a95cb859adae0248435"},
        {127, "020406e1d05cdc2aa287641f7ae2cc39"},     {128, "e510683b3f5ffe4093d021808bc6ff70"},
        {1000000, "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const auto& [n, hex] : runs) EXPECT_EQ(eng::md5Hex(std::string(n, 'a')), hex) << n;
    // Bytes after a NUL count.
    EXPECT_NE(eng::md5Hex(std::string("a\0b", 3)), eng::md5Hex("a"));
}

TEST(Base64, KnownVectors) {
    const std::pair<const char*, const char*> cases[] = {
        // RFC 4648, section 10
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(eng::base64Encode(plain), encoded);
        EXPECT_EQ(eng::base64Decode(encoded), plain);
    }
    EXPECT_EQ(eng::base64Encode("app:secret"), "YXBwOnNlY3JldA==");
}

TEST(Base64, RoundTripsAnyBytes) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    EXPECT_EQ(eng::base64Decode(eng::base64Encode(all)), all);

    std::mt19937 rng(7);
    for (std::size_t len = 0; len < 64; ++len) {
        std::string bytes(len, '\0');
        for (char& c : bytes) c = static_cast<char>(rng());
        EXPECT_EQ(eng::base64Decode(eng::base64Encode(bytes)), bytes) << len;
    }

    // Longer than one internal piece of the encoder and of the decoder.
    std::string big(3 * (1u << 20) + 2, '\0');
    for (char& c : big) c = static_cast<char>(rng());
    const std::string encoded = eng::base64Encode(big);
    EXPECT_EQ(encoded.size(), (big.size() + 2) / 3 * 4);
    EXPECT_EQ(encoded.find('\n'), std::string::npos);
    EXPECT_EQ(eng::base64Decode(encoded), big);
}

TEST(Base64, BadInputFailsCleanly) {
    const char* bad[] = {
        "Zg=",   // length not a multiple of 4
        "Zg",    // padding missing
        "Z===",  // too much padding
        "====",
        "Zg==Zg==",  // padding in the middle
        "Zm9v!A==",  // not in the alphabet
        "Zm 9",      // whitespace
        "Zm9v\n",
        "Zm-_",  // the URL-safe alphabet is not this one
    };
    for (const char* text : bad) {
        eng::ScopedLogCapture logs;
        EXPECT_EQ(eng::base64Decode(text), std::nullopt) << text;
        EXPECT_TRUE(logs.contains("base64")) << text;
    }
}

}  // namespace
