#pragma once
// The saved buddy record (`buddys` of the settings) and the `params` a live buddy keeps of it.
// A record is read without trusting its types: a value of the wrong type counts as absent and
// takes its default. Writing gives back exactly the eight saved fields.

#include <optional>
#include <string>

#include "engine/io/json.h"

namespace ql {

class constdata;
struct PokType;

// Worn cloth per slot: a cloth id, or nothing (written as false).
struct BuddyDress {
    std::optional<std::string> glasses, hat_1, hat_2;

    // The slot by name ("glasses", "hat_1", "hat_2"); null for any other name.
    std::optional<std::string>* slot(const std::string& name);
    const std::optional<std::string>* slot(const std::string& name) const;
    bool operator==(const BuddyDress&) const = default;
};

// The cloth the buddy asks for per slot, or nothing.
struct BuddyQuest {
    std::optional<std::string> glasses, hat;
    bool operator==(const BuddyQuest&) const = default;
};

// Where a buddy works at a mini blocker: the blocker's position number and its standing point.
struct MiniBlockWork {
    int id = 0;
    double x = 0, y = 0;
    bool operator==(const MiniBlockWork&) const = default;
};

// Where the grower of the tree stands.
struct GrowTreeWork {
    double x = 0, y = 0;
    bool operator==(const GrowTreeWork&) const = default;
};

struct BuddyParams {
    std::string color;
    std::string name;  // the type key, found from the colour
    int level = 1;
    int current_exp = 0;
    BuddyDress dress;
    std::optional<BuddyQuest> quest;  // absent: a new quest is drawn at creation
    std::optional<MiniBlockWork> parse_miniblock;
    std::optional<GrowTreeWork> growtree;
    bool boost_seeker = false;

    // The record as saved: color, current_exp, dress, quest, level and, when set,
    // parse_miniblock, growtree and boost_seeker.
    eng::Json toRecord() const;

    // Reads a saved record. Absent or mistyped fields take their defaults; nothing when the
    // record is no object or has no colour text (`problem` then says why).
    static std::optional<BuddyParams> fromRecord(const eng::Json& record,
                                                 std::string* problem = nullptr);
    // A hatchling of a catalogue row.
    static BuddyParams fromType(const PokType& row);

    bool operator==(const BuddyParams&) const = default;
};

// A level within 1..10.
int clampLevel(double level);

}  // namespace ql
