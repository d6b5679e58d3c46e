/*
 * Checks an address, starts the desktop's opener with it as a child process and records the
 * addresses that were launched. openURL() runs the check before the virtual launch(), so no
 * implementation is handed an address that fails it. The desktop keeps the ids of its children and
 * collects the finished ones at the next launch and on destruction.
 */
#include "engine/services/browser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <cerrno>
#include <cstring>

#include "engine/core/log.h"
#include "engine/io/paths.h"

extern char** environ;

namespace eng {

namespace {

// Only `s` is lowered, so `prefix` must be given in lower case.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// Unreserved and reserved characters of an address, and the percent sign of escapes.
bool addressChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // strchr also matches the terminating zero of its list, so a zero byte has to be ruled out
    // separately.
    return std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr && c != '\0';
}

}  // namespace

bool Browser::acceptable(std::string_view url) {
    std::string_view rest;
    if (startsWithNoCase(url, "http://"))
        rest = url.substr(7);
    else if (startsWithNoCase(url, "https://"))
        rest = url.substr(8);
    else
        return false;
    if (rest.empty()) return false;
    for (char c : url)
        if (!addressChar(c)) return false;
    return true;
}

bool Browser::openURL(const std::string& url) {
    if (!acceptable(url)) {
        // The refused text may hold any bytes, so it goes through printable(); the later log lines
        // use the address as it is, since it passed the check.
        log("WARNING: refusing to open \"" + printable(url) +
            "\" (only http and https addresses of plain address characters)");
        return false;
    }
    log("OPEN URL: " + url);
    if (!launch(url)) {
        log("WARNING: no browser could open \"" + url + "\"");
        return false;
    }
    opened_.push_back(url);
    return true;
}

DesktopBrowser::~DesktopBrowser() { reap(); }

void DesktopBrowser::reap() {
    std::erase_if(children_, [](int pid) {
        int status = 0;
        // With WNOHANG waitpid returns 0 for a child still running, which stays listed; a
        // collected child or an error drops the id. Nothing here waits for a browser to close.
        return waitpid(pid, &status, WNOHANG) != 0;
    });
}

bool DesktopBrowser::launch(const std::string& url) {
    reap();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // argv takes pointers to writable characters, hence the local copies.
    std::string prog = program_, arg = url;
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid = 0;
    // The error comes back as the return value, not through errno. Zero means that the process was
    // started, not that a page was shown.
    int rc = posix_spawnp(&pid, prog.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        log("WARNING: cannot start \"" + program_ + "\": " + std::strerror(rc));
        return false;
    }
    children_.push_back(static_cast<int>(pid));
    return true;
}

}  // namespace eng
