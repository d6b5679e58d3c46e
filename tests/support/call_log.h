#pragma once
// Every call a recording stand-in takes, as one line, in order.

#include <string>
#include <vector>

namespace testsupport {

struct CallLog {
    CallLog() = default;
    CallLog(const CallLog&) = default;
    // A virtual base of the stand-ins: an assignment through several paths would copy it twice.
    CallLog& operator=(const CallLog&) = delete;
    CallLog& operator=(CallLog&&) = delete;

    std::vector<std::string> calls;
    int count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls) n += c == call;
        return n;
    }
};

}  // namespace testsupport
