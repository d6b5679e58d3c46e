#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// Opening an address in the device's browser.
class Browser {
public:
    virtual ~Browser() = default;
    // Opens an http or https address. Anything else (another scheme, spaces, control bytes,
    // characters an address cannot hold) is refused with a log line, and so is an address when no
    // browser can be started: false then.
    bool openURL(const std::string& url);
    // Every address opened, in order.
    const std::vector<std::string>& opened() const { return opened_; }
    // Whether `url` is an http or https address made only of the characters addresses may hold.
    static bool acceptable(std::string_view url);

protected:
    virtual bool launch(const std::string& url) = 0;

private:
    std::vector<std::string> opened_;
};

// Tests and headless runs: the address is only recorded.
class ScriptedBrowser : public Browser {
public:
    // What launch answers (a device without a browser answers false).
    bool launches = true;

protected:
    bool launch(const std::string&) override { return launches; }
};

// The desktop's opener ("xdg-open"), started with the address as its one argument; no shell is
// involved, so the address cannot change the command.
class DesktopBrowser : public Browser {
public:
    explicit DesktopBrowser(std::string program = "xdg-open") : program_(std::move(program)) {}
    ~DesktopBrowser() override;

protected:
    bool launch(const std::string& url) override;

private:
    void reap();
    std::string program_;
    std::vector<int> children_;
};

}  // namespace eng
