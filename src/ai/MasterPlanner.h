#pragma once
// The planning of the strongest computer opponent, CPU Master: in a fight it
// copies the match as the screen shows it into a snapshot of its own and
// plays candidate plans for its hull and lever (each held for the next
// second and a half) forward with the match's own update code, against a
// forecast of the other tank (its lever and hull turn held as seen; its gun
// either held as seen or, when it has been seen to turn, following this
// tank and firing once aimed; its gun's readiness from its lamp). The plan
// that leaves the best balance of damage dealt and taken, with the gun cool
// and the way to the other tank short, is the one its driver presses the
// keys of. Plans are scored a few per update, so the cost is spread.
//
// It changes nothing in the real match: the snapshot has its own arena, its
// own shot store and no particles or sound, all reserved once, and its
// random draws come from a state taken from the driver's own stream (the
// game's generator is put back exactly as it was after each plan).
#include "ai/AiRandom.h"
#include "ai/Gunnery.h"
#include "ai/RouteMap.h"
#include "ai/WorldCopy.h"
#include "match/MatchWorld.h"

#include <cstdint>

class MasterPlanner {
  public:
    // The plans: lever -1/0/+1 by hull turn -1/0/+1, and the route driver's
    // own choice of the moment.
    static constexpr int PLAN_COUNT = 10;
    static constexpr int ROUTE_PLAN = 9;
    // Updates each plan is played forward.
    static constexpr int HORIZON = 60;
    // Plans scored per update while fighting.
    static constexpr int PLANS_PER_UPDATE = 2;
    // Shots the snapshot holds (the live ones are copied in).
    static constexpr int SHOT_SLOTS = 64;

    MasterPlanner();
    // A copy plans on in a snapshot store of its own.
    MasterPlanner(const MasterPlanner&) = default;
    MasterPlanner& operator=(const MasterPlanner&) = delete;

    // What the screen showed of the other tank this update: its gun's
    // readiness lamp and how its hull and gun turned.
    void watch(const MatchWorld& world, int tank, std::int64_t update);

    // In a fight: scores the next plans and gives the hull turn and lever the
    // best one wants. `routeLever`/`routeTurn` are the route driver's wish
    // (the last plan). Returns false when no plan has been scored yet (the
    // route driver's wish stands).
    bool choose(const MatchWorld& world, int tank, const RouteMap& route, AiRandom& random,
                int routeLever, int routeTurn, int& lever, int& turn);
    // Outside a fight: forgets the scores so the next fight starts afresh.
    void rest();

    // Plans played forward since the start (for tests and benchmarks).
    std::int64_t plansPlayed() const { return plansPlayed_; }

  private:
    float playPlan(const MatchWorld& world, int tank, const RouteMap& route, int lever, int turn,
                   std::uint32_t randomState);
    void copyIn(const MatchWorld& world, int tank);

    WorldCopy sim_{SHOT_SLOTS}; // the snapshot
    // This tank's futures as the other's gun sees them.
    static constexpr int FUTURE_UPDATES = 100;
    Vec2 futures_[TANK_FUTURES][FUTURE_UPDATES];

    float score_[PLAN_COUNT];
    bool scored_[PLAN_COUNT];
    int nextPlan_ = 0;
    int chosen_ = -1;
    std::int64_t plansPlayed_ = 0;

    // The other tank as seen.
    bool seenOnce_ = false;
    float lastBody_ = 0.0f;
    float lastGun_ = 0.0f;
    int foeBodyTurn_ = 0;
    int foeGunTurn_ = 0;
    std::int64_t gunTurnedAt_ = -1000000;
    std::int64_t lampOffAt_ = -1000000;
    bool lampWasOff_ = false;
    std::int64_t now_ = 0;
};
