#pragma once
#include <string>
#include <vector>

namespace eng {

struct ServiceHost;

// The store's native rate-the-app pop-up.
class RatePopup {
public:
    virtual ~RatePopup() = default;
    // Opens it for the app `storeId`; `stores` are the Android stores the build supports.
    virtual void show(const std::string& storeId, const std::vector<std::string>& stores) = 0;
};

// Tests and headless scripts: the requests are recorded.
class ScriptedRate : public RatePopup {
public:
    void show(const std::string& storeId, const std::vector<std::string>& stores) override;
    struct Request {
        std::string storeId;
        std::vector<std::string> stores;
    };
    std::vector<Request> requests;
};

// The desktop has no store: it says thanks in a native alert.
class DesktopRate : public RatePopup {
public:
    explicit DesktopRate(ServiceHost& h) : host_(h) {}
    void show(const std::string& storeId, const std::vector<std::string>& stores) override;

private:
    ServiceHost& host_;
};

}  // namespace eng
