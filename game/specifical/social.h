#pragma once
// `social`: when the rate-the-app pop-up and the promo-account pop-up are queued. The rate
// pop-up comes at most three times, each more than 20 hours after the previous one (or after the
// first check); the promo pop-up offers the first promo link the player has not opened, from the
// third start on, once the tutorial is complete and the game server answers, at most once per
// 20 hours. Only links of the build's own list, over https, are ever offered or opened: the
// stored list in the settings file can name anything.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/json.h"

namespace ql {

class social {
public:
    static constexpr std::int64_t kGapSeconds = 72000;
    static constexpr int kRateShows = 3;

    // The pop-ups are queued on the window queue and open through the window registry.
    explicit social(const std::vector<std::string>& promoLinks);

    void rate_show();
    void inst_show();
    // Brings the stored promo list up to date; the link record to offer, or nothing.
    std::optional<eng::Json> state_show_inst();
    // Whether `url` may be opened from the promo pop-up.
    bool allowedLink(const std::string& url) const;
    // Marks the stored record of `url` as opened.
    void markOpened(const std::string& url);

    const std::vector<std::string>& inst_data() const { return inst_data_; }

private:
    std::vector<std::string> inst_data_;
    bool trainComplete();
};

// The entries of `list` that are https addresses, in order, each once (others are logged).
std::vector<std::string> httpsLinksOnly(const std::vector<std::string>& list);

}  // namespace ql
