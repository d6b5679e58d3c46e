// Opening addresses: only http and https, and never through a shell.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/runtime/engine.h"
#include "support/testdir.h"

using namespace eng;

namespace {

// Checks which addresses a device agrees to open and how the desktop hands an accepted one to its
// opener program. The scripted test runs a table of addresses through openURL and compares the
// record of opened ones. The desktop tests name the opener in the constructor: one is a small
// shell script that writes its arguments to a file, which the test polls for, and the other does
// not exist.
TEST(Browser, OnlyHttpAndHttpsAddressesOfAddressCharactersAreOpened) {
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {
        {"https://example.com/terms_and_policy/?token=a1B2-c3_d~e.f%20", true},
        {"HTTP://EXAMPLE.COM/", true},
        {"http://example.com/share/?lang=en&buddy=red&time=1700000000", true},
        {"https://", false},
        {"ftp://example.com/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://example.com/a b", false},
        {"https://example.com/\nrm", false},
        {"https://example.com/\"quoted\"", false},
        {"https://example.com/<tag>", false},
        {"", false},
    };
    Engine e;
    ScopedLogCapture cap;
    for (const auto& c : cases) EXPECT_EQ(e.device().openURL(c.url), c.ok) << c.url;
    // Three rows of the table are marked ok, so refused addresses leave no entry in the record.
    EXPECT_EQ(e.device().openedURLs().size(), 3u);
    // The newline shows up in the log as the text \x0a, so a refused address cannot break the log
    // line in two.
    EXPECT_TRUE(cap.contains("refusing to open \"https://example.com/\\x0arm\""));

    auto& b = static_cast<ScriptedBrowser&>(e.device().browser());
    b.launches = false;  // a device without a browser
    EXPECT_FALSE(e.device().openURL("https://example.com/"));
    EXPECT_EQ(e.device().openedURLs().size(), 3u);
}

// A stand-in opener that writes its arguments, one a line, into a file.
std::filesystem::path fakeOpener(const std::filesystem::path& dir) {
    auto script = dir / "opener.sh";
    // The arguments go to a .tmp file that is then renamed, so the polling test never reads a
    // half-written args.txt.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                          << (dir / "args.txt").string() << ".tmp\"\nmv \""
                          << (dir / "args.txt").string() << ".tmp\" \""
                          << (dir / "args.txt").string() << "\"\n";
    chmod(script.c_str(), 0755);
    return script;
}

// Polls up to 200 times with 10 ms between tries, about two seconds, then gives nullopt so that a
// missing file fails the test instead of hanging it.
std::optional<std::string> waitForFile(const std::filesystem::path& p) {
    for (int i = 0; i < 200; ++i) {
        if (auto t = readText(p)) return t;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

TEST(DesktopBrowser, TheAddressIsTheOpenersOneArgumentAndNeverACommand) {
    auto dir = testsupport::freshDir("services");
    DesktopBrowser b(fakeOpener(dir).string());
    // Characters a shell would act on, all legal in an address.
    const std::string url = "https://example.com/?q=$(touch%20pwned)&x='1';id&y=*";
    ASSERT_TRUE(b.openURL(url));
    auto args = waitForFile(dir / "args.txt");
    ASSERT_TRUE(args);
    // One line in the file means one argument: a split at & or ; would have given more lines or a
    // shorter address.
    EXPECT_EQ(*args, url + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST(DesktopBrowser, AMissingOpenerIsReportedAsNotOpened) {
    ScopedLogCapture cap;
    DesktopBrowser b("quellorn-no-such-opener");
    EXPECT_FALSE(b.openURL("https://example.com/"));
    EXPECT_TRUE(b.opened().empty());
    EXPECT_TRUE(cap.contains("cannot start \"quellorn-no-such-opener\""));
}

}  // namespace
