#pragma once
// The action handlers of a buddy (module `buddy/actionsbuddy`): what it plays, where it walks and
// what follows at the end of each animation, from idling to leaving the meadow, and the behaviour
// tick `actionAI` that decides every 1 to 2 seconds whether a buddy eats, shows its wish or
// wanders. The manager installs them in each buddy's action table under fixed names.

#include "game/buddy/spawnbuddy.h"

namespace ql {

struct actionsbuddy {
    static void actVoid(const ActionParams& p);
    static void actStayIdle(const ActionParams& p);
    static void actMove(const ActionParams& p);
    static void actEatFood(const ActionParams& p);
    static void actEatBoosterFood(const ActionParams& p);
    static void actDress(const ActionParams& p);
    static void actDance(const ActionParams& p);
    static void actCreateBuddy(const ActionParams& p);
    static void actUpdateBuddy(const ActionParams& p);
    static void actCheer(const ActionParams& p);
    static void actGoToHome(const ActionParams& p);
    static void actGoBlocker(const ActionParams& p);
    static void actGrowTree(const ActionParams& p);
    static void actionAI(const ActionParams& p);

    // The standard action table.
    static ActionTable standard();

    // The idle cycle's next animation after an end: long idles only once the count fell below 0.
    static std::string nextIdle(BuddyLook& b, const std::function<int(int, int)>& random);
    // The dance choice at the end of a dance.
    static std::string nextDance(const std::function<int(int, int)>& random);
    // The cheering place of the i-th of n live buddies (from 1): {column, row}.
    static std::pair<int, int> cheerCell(int i, int n, int columns, int rows);

    static constexpr double kCheerMs = 3000;
};

}  // namespace ql
