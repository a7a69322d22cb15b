#pragma once
// A computer opponent: a control source that, once per update, looks at the
// match and gives its tank the presses and the fire a person's keys could
// give (turn presses that move the latches, lever presses that cycle the
// lever, fire held). It never moves a tank or changes the world: the match
// runs its controls like anyone's.
//
// What it does each update: it sees the other tank (late by its level's
// reaction time), finds the cheapest route to it over the cells (through
// rock when shooting a way through is quicker), drives cell centre to cell
// centre with the lever and the hull latch, turns the gun on its own to
// where the target will be when the shot arrives, fires when the shot can
// land and the heat allows, breaks rock that lies on its route, backs off
// to cover when losing or standing with a locked gun in the other's sight
// (Ace), and, when its tank has made no headway for a moment, backs out and
// tries another way.
#include "ai/AiLevel.h"
#include "ai/AiRandom.h"
#include "ai/Gunnery.h"
#include "ai/MasterPlanner.h"
#include "ai/RouteMap.h"
#include "ai/Steering.h"
#include "ai/StuckWatch.h"
#include "ai/WorldCopy.h"
#include "control/ControlSource.h"

#include <cstdint>
#include <memory>

// The seed of one tank's driver from a match's seed: the two tanks draw
// different streams from one seed.
std::uint32_t computerDriverSeed(std::uint32_t matchSeed, int tank);

class ComputerDriver : public ControlSource {
  public:
    ComputerDriver(AiLevel level, std::uint32_t seed);
    // The red tank's driver decides in the match mirrored left to right
    // (WorldCopy), so that it plays exactly as the green one from the
    // other side.
    TankControls nextControls(const MatchWorld& world, int tank, std::int64_t update) override;

    AiLevel level() const { return level_; }
    const RouteMap& route() const { return route_; }
    // What the driver was doing in its last update (for tests and tools).
    enum class Activity { Idle, Driving, Engaging, BreakingRock, TakingCover, Unsticking };
    Activity activity() const { return activity_; }
    // Times the unsticking rule has fired this match.
    std::int32_t unstickCount() const { return unstickCount_; }
    // The planner of a level that plans ahead (null for the others).
    const MasterPlanner* planner() const { return planner_.get(); }

  private:
    // The planner, reserved once when the driver is made; copies of a
    // driver get copies of it.
    struct PlannerSlot {
        std::unique_ptr<MasterPlanner> p;
        PlannerSlot() = default;
        PlannerSlot(const PlannerSlot& o)
            : p(o.p ? std::make_unique<MasterPlanner>(*o.p) : nullptr) {}
        PlannerSlot& operator=(const PlannerSlot& o) {
            if (this != &o)
                p = o.p ? std::make_unique<MasterPlanner>(*o.p) : nullptr;
            return *this;
        }
        MasterPlanner* get() const { return p.get(); }
    };

    struct Drive {
        int lever = 0; // wanted lever: -1, 0, +1
        int turn = 0;  // wanted hull latch
    };
    struct Gun {
        int turn = 0; // wanted gun latch
        bool fire = false;
    };
    struct Situation;

    // One update's decision in a match where this tank drives from the left.
    TankControls decide(const MatchWorld& world, int tank, std::int64_t update);

    // One update's decision, step by step: what it sees of the other tank,
    // whether it is stuck, whether it fights, its cover, its drive (the
    // route, a weave, cover, backing out), the Master's plans, the passages
    // and wedges its hull keeps out of, and the gun.
    void perceive(Situation& s);
    bool watchHeadway(const Situation& s, Activity lastActivity);
    void beginUnstick(std::int64_t update, int lever);
    void watchFoeGun(const Tank& foe);
    void judgeFight(Situation& s);
    void decideCover(const Situation& s);
    Drive chooseDrive(Situation& s, bool dodgeStuck);
    Drive followRoute(Situation& s);
    void planFight(const Situation& s, Drive& drive);
    void keepToPassages(const Situation& s, Drive& drive);
    // Changes the drive when a shot of the other tank in flight would meet
    // this tank as it goes: the first lever (and, with the skill, hull turn)
    // that keeps clear of every such shot.
    void dodgeShots(const Situation& s, Drive& drive);
    // Whether it holds its gun on the last rock between the two tanks while
    // the other shoots it open.
    bool lieInWait(const Situation& s);
    Gun aimAndFire(const Situation& s, int bodyTurn);
    // Counts the shots that missed.
    void watchShots(const Situation& s);
    // Whether the other tank has shown that it changes its mind (its lever
    // changed a moment ago, or shots aimed at it keep missing).
    bool changeable(const Situation& s) const;
    void planIfDue(const MatchWorld& world, Cell goal, std::int64_t update, const Tank& foe);
    // Whether `me` stands in the line of the other tank's gun.
    static bool inLineOfGun(const Tank& me, const Tank& foe);
    Drive driveTo(const Tank& me, Vec2 point, bool stopThere, bool turnAhead, float aheadAngle);
    Drive weave(const MatchWorld& world, const Tank& me, Vec2 foe, bool blocked, bool threatened,
                Vec2 miss);
    // Whether a shot of tank `shooter` in flight meets this tank if it goes on as now.
    // (miss: where the nearest such shot passes, relative to the tank).
    bool shotComing(const MatchWorld& world, const Tank& me, int shooter, Vec2& miss) const;
    bool findCover(const MatchWorld& world, Cell from, Vec2 threat, Cell& step, Cell& cover);
    // Holds back a hull turn or a move that a hit from `foe` could make a
    // wedge of (`goal`: where the drive heads, when `heading`).
    void holdBackWedges(const Arena& arena, const Tank& me, Vec2 foe, bool heading, Vec2 goal,
                        Drive& drive);

    AiLevel level_;
    AiSkill skill_;
    AiRandom random_;
    PlannerSlot planner_;
    // The match mirrored, for the red tank.
    static constexpr int MIRROR_SHOT_SLOTS = 128;
    WorldCopy mirror_{MIRROR_SHOT_SLOTS};
    RouteMap route_;
    RouteCosts costs_;
    bool costsSet_ = false;
    std::int64_t lastPlan_ = -1000000;

    // The other tank as seen in the last updates (a ring by update number).
    static constexpr int SEEN = 32;
    Vec2 seen_[SEEN];
    float seenBody_[SEEN] = {};
    std::int64_t firstSeen_ = -1;
    // Updates from the start before it moves.
    std::int32_t startDelay_ = 0;

    Cell waypoint_ = {-1, -1};
    std::int64_t waypointSince_ = 0;
    StuckWatch stuck_;
    std::int32_t unstickLeft_ = 0;
    int unstickLever_ = -1;
    std::int64_t lastUnstick_ = -1000000;
    std::int32_t unstickCount_ = 0;

    float aimError_ = 0.0f;
    std::int32_t lastReload_ = 0;
    std::int32_t coverLeft_ = 0;
    Cell coverStep_ = {-1, -1};
    Cell coverCell_ = {-1, -1};
    Activity activity_ = Activity::Idle;
    Drive lastDrive_;
    Drive lastWanted_; // before the wedge guard held anything back
    float accel_ = 0.0725f;
    float lastError_ = 0.0f; // hull angle off the way it last wanted to go
    std::int32_t blocked_ = 0;
    std::int32_t closeInLeft_ = 0;
    std::int32_t wedgeWait_ = 0; // updates stood for want of a safe turn or move
    // Updates stood (no headway from the anchor) in the other's sight with
    // the gun locked.
    HeadwayAnchor standAnchor_;
    std::int32_t standLocked_ = 0;
    std::int32_t weaveLeft_ = 0;
    int weaveDirection_ = 1;
    // The other tank's gun as seen: updates since it last turned on its
    // hull, and how long this tank has been kept from fighting in its line.
    float foeGunOnHull_ = 0.0f;
    std::int32_t foeGunStill_ = 0;
    std::int32_t inLine_ = 0;
    // Updates left to wait for the other to open the last rock between them
    // (-1: not waiting).
    std::int32_t ambushLeft_ = -1;
    std::int32_t ambushKind_ = 0; // the rock's kind when last seen
    float taste_[ARENA_ROWS][ARENA_COLUMNS];

    // Where the other tank will be over the next updates (the Ace's lead):
    // keeping its lever, and, for a target that changes its mind, stopping
    // and reversing it.
    static constexpr int FORECAST = 300;
    // (paths of forecastCount_ updates each, one after the other).
    Vec2 forecast_[TANK_FUTURES][FORECAST];
    int forecastCount_ = FORECAST;
    // Its own way over the next updates, for dodging.
    static constexpr int DODGE_HORIZON = 150;
    Vec2 dodgePath_[DODGE_HORIZON];
    // The other tank's lever as last seen and when it last changed, and its
    // hull turn as seen (degrees per update).
    int foeLever_ = 0;
    std::int64_t foeLeverChanged_ = -1000000;
    float foeTurnRate_ = 0.0f;
    // Its own shots in flight in the last update, the other's armour then,
    // and how many of its shots in a row have missed the other tank.
    std::int32_t myShots_ = 0;
    float foeArmorSeen_ = -1.0f;
    std::int32_t missesInRow_ = 0;

    // The cover search's breadth-first queue and marks.
    Cell queue_[ARENA_ROWS * ARENA_COLUMNS];
    Cell parent_[ARENA_ROWS][ARENA_COLUMNS];
    std::int8_t depth_[ARENA_ROWS][ARENA_COLUMNS];
};
