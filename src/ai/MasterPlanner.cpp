#include "ai/MasterPlanner.h"

#include "ai/Gunnery.h"
#include "ai/Steering.h"
#include "ai/StuckWatch.h"
#include "config/Constants.h"
#include "core/Random.h"

#include <cmath>

namespace {

// The lever and hull turn of each fixed plan.
constexpr int PLAN_LEVER[MasterPlanner::ROUTE_PLAN] = {1, 1, 1, 0, 0, 0, -1, -1, -1};
constexpr int PLAN_TURN[MasterPlanner::ROUTE_PLAN] = {-1, 0, 1, -1, 0, 1, -1, 0, 1};

// The other tank is taken to follow this tank with its gun when it turned
// its gun within this many updates, and to hold its fire when it fired
// within this many.
constexpr std::int64_t TRACKING_MEMORY = 90;
// Weights of the score: a hit taken counts a little more than a hit given
// (armour lost cannot be won back), each update of route to the other
// tank a little, a gun left locked some.
constexpr float TAKEN_WEIGHT = 1.3f;
constexpr float ROUTE_WEIGHT = 0.05f;
constexpr float LOCKED_GUN = 6.0f;
// And up to this much more for standing in the other's sight with its gun
// locked (the share of the plan's updates it does so). Standing is making
// no headway: a hull rocking to and fro against rock or the other tank
// stands as still as one in neutral.
constexpr float STANDING_LOCKED = 10.0f;
// A plan whose lever gets the tank less than this far (pixels) costs this.
constexpr float NO_HEADWAY = 3.0f;
constexpr float PUSHING = 3.0f;
// Shots still flying at the end of a plan that would strike count this much.
constexpr float LATE_HIT = 0.8f;
constexpr float KEEP_PLAN = 1.0f;
// The other's aim at this tank's futures is looked at again every this many
// updates of a plan.
constexpr int SURE_EVERY = 4;
constexpr float JITTER = 0.5f;

// Presses that turn a gun on the latch towards `wanted` (degrees), allowing
// for the hull's own turn this update; true when it points there already.
bool aimGun(const Tank& t, const TurnLatches& latch, int bodyTurn, float wanted, const Constants& c,
            TankControls& out) {
    const GunTurn g = gunTurnTowards(t.gunAngle, bodyTurn, wanted, c);
    pressTowards(latch.gun, g.turn, out.gunLeft, out.gunRight);
    return std::fabs(g.error) < 2.0f * c.gunRotationSpeed;
}

} // namespace

MasterPlanner::MasterPlanner() {
    rest();
}

void MasterPlanner::rest() {
    for (int i = 0; i < PLAN_COUNT; ++i) {
        score_[i] = 0.0f;
        scored_[i] = false;
    }
    chosen_ = -1;
}

void MasterPlanner::watch(const MatchWorld& world, int tank, std::int64_t update) {
    const Tank& foe = tank == 0 ? world.redTank : world.greenTank;
    now_ = update;
    if (seenOnce_) {
        // A hull turn and a gun turn show as the change of the angles since
        // the last update (the gun turns with the hull).
        const float body = angleBetween(lastBody_, foe.bodyAngle);
        const float gun = angleBetween(lastGun_, foe.gunAngle) - body;
        foeBodyTurn_ = std::fabs(body) > 0.5f ? signOf(body) : 0;
        foeGunTurn_ = std::fabs(gun) > 0.5f ? signOf(gun) : 0;
        if (foeGunTurn_ != 0)
            gunTurnedAt_ = update;
    }
    seenOnce_ = true;
    lastBody_ = foe.bodyAngle;
    lastGun_ = foe.gunAngle;
    // The lamp goes out when the gun fires.
    const bool off = foe.reloadCounter != 0;
    if (off && !lampWasOff_)
        lampOffAt_ = update;
    lampWasOff_ = off;
}

void MasterPlanner::copyIn(const MatchWorld& world, int tank) {
    sim_.copyFrom(world, false);
    // The other tank's latches as its turning shows them, and its reload as
    // its lamp and the moment it went out show it.
    const int other = 1 - tank;
    sim_.latches[other].body = static_cast<float>(foeBodyTurn_);
    sim_.latches[other].gun = static_cast<float>(foeGunTurn_);
    Tank& foe = other == 0 ? sim_.greenTank : sim_.redTank;
    if (foe.reloadCounter != 0) {
        const std::int64_t left = world.constants->reloadDelay - (now_ - lampOffAt_);
        foe.reloadCounter = static_cast<std::int32_t>(left < 1 ? 1 : left);
    }
}

float MasterPlanner::playPlan(const MatchWorld& world, int tank, const RouteMap& route, int lever,
                              int turn, std::uint32_t randomState) {
    copyIn(world, tank);
    ++plansPlayed_;
    const Constants& c = *world.constants;
    const int other = 1 - tank;
    Tank& me = tank == 0 ? sim_.greenTank : sim_.redTank;
    Tank& foe = tank == 0 ? sim_.redTank : sim_.greenTank;
    const float myArmor = me.armor;
    const float foeArmor = foe.armor;
    const Vec2 start = me.position;
    HeadwayAnchor headway;
    headway.moved(start, me.bodyAngle);
    const float lockedHeat = 0.75f * c.maxHeat;
    int standingLocked = 0;
    const bool tracks = now_ - gunTurnedAt_ < TRACKING_MEMORY;
    const bool firing = now_ - lampOffAt_ < TRACKING_MEMORY;
    float foeAim = 0.0f;
    bool foeSure = false;
    float ownAim = 0.0f;
    bool ownSure = false;

    // The snapshot draws from its own state; the game's stream is put back.
    const std::uint32_t gameState = gameRandomState();
    setGameRandomState(randomState);
    for (int k = 0; k < HORIZON && me.armor > 0.0f && foe.armor > 0.0f; ++k) {
        TankControls mine;
        TankControls theirs;
        pressTowards(sim_.latches[tank].body, turn, mine.bodyLeft, mine.bodyRight);
        mine.lever = leverOf(me) != lever;
        // Its own gun as its gunnery aims it: at a shot the other cannot
        // get out of the way of with its lever, leading it until then.
        const Vec2 toFoe = foe.position - me.position;
        const bool finishing = foe.armor <= c.damagePerHit;
        const bool close = lengthOf(toFoe) < CLOSE_DUEL_RANGE;
        float myAim = leadTarget(me.position, foe.position, foe.velocity, c.shotSpeed, 1.0f).angle;
        bool mySure = false;
        if (me.reloadCounter == 0 && heatAllowsShot(me.heat, c, true, finishing || close)) {
            if (k % SURE_EVERY == 0) {
                const FuturesAim f =
                    aimAtFutures(*sim_.arena, c, me.position, foe.position, foe.speed,
                                 foe.bodyAngle, leverOf(foe), c.maxSpeed * foe.armor / c.maxArmor,
                                 static_cast<float>(foeBodyTurn_) * c.bodyRotationSpeed,
                                 LEVER_FUTURES, FUTURE_UPDATES, futures_[0]);
                ownAim = f.lead.angle;
                ownSure = f.met == f.futures;
            }
            myAim = ownAim;
            mySure = ownSure;
        }
        mine.fire =
            aimGun(me, sim_.latches[tank], turn, myAim, c, mine) && mySure && me.reloadCounter == 0;
        pressTowards(sim_.latches[other].body, foeBodyTurn_, theirs.bodyLeft, theirs.bodyRight);
        if (tracks) {
            // A gun that aims fires a shot this tank cannot get out of the
            // way of, whatever it does with its lever; until its gun is
            // ready it leads this tank as it goes.
            float aim = leadTarget(foe.position, me.position, me.velocity, c.shotSpeed, 1.0f).angle;
            bool sure = false;
            if (foe.reloadCounter == 0 && heatAllowsShot(foe.heat, c, false, false)) {
                if (k % SURE_EVERY == 0) {
                    const FuturesAim f =
                        aimAtFutures(*sim_.arena, c, foe.position, me.position, me.speed,
                                     me.bodyAngle, leverOf(me), c.maxSpeed * me.armor / c.maxArmor,
                                     static_cast<float>(turn) * c.bodyRotationSpeed, LEVER_FUTURES,
                                     FUTURE_UPDATES, futures_[0]);
                    foeAim = f.lead.angle;
                    foeSure = f.met == f.futures;
                }
                aim = foeAim;
                sure = foeSure;
            }
            const bool aimed = aimGun(foe, sim_.latches[other], foeBodyTurn_, aim, c, theirs);
            theirs.fire = aimed && sure && foe.reloadCounter == 0;
        } else {
            pressTowards(sim_.latches[other].gun, foeGunTurn_, theirs.gunLeft, theirs.gunRight);
            theirs.fire = firing;
        }
        if (tank == 0)
            sim_.logicUpdate(mine, theirs);
        else
            sim_.logicUpdate(theirs, mine);
        if (!headway.moved(me.position, me.bodyAngle) && me.heat >= lockedHeat &&
            clearLine(*sim_.arena, me.position, foe.position))
            ++standingLocked;
    }
    setGameRandomState(gameState);

    float dealt = foeArmor - foe.armor;
    float taken = myArmor - me.armor;
    // Shots still on their way at the end: those that would strike a tank
    // that goes on as it goes count nearly as hits.
    for (std::int32_t i = 0; i < sim_.shotCount; ++i) {
        const Shot& s = sim_.shots[i];
        if (s.owner == -1)
            continue;
        const Tank& target = s.owner == tank ? foe : me;
        const ShotTrace t = traceShot(sim_, s.position, s.angle, target.position, target.velocity,
                                      target.bodyAngle);
        if (t.end != ShotEnd::Target)
            continue;
        if (s.owner == tank)
            dealt += LATE_HIT * c.damagePerHit;
        else
            taken += LATE_HIT * c.damagePerHit;
    }
    float score = dealt - TAKEN_WEIGHT * taken;
    const float way = route.cost(cellOf(me.position));
    if (way < RouteMap::UNREACHABLE)
        score -= ROUTE_WEIGHT * way;
    // A lever held against rock or the edge that gets nowhere: a person
    // would let go of it.
    if (lever != 0 && lengthOf(me.position - start) < NO_HEADWAY)
        score -= PUSHING;
    if (me.heat >= lockedHeat)
        score -= LOCKED_GUN;
    // Standing in the other's sight with nothing to answer with.
    score -= STANDING_LOCKED * static_cast<float>(standingLocked) / static_cast<float>(HORIZON);
    return score;
}

bool MasterPlanner::choose(const MatchWorld& world, int tank, const RouteMap& route,
                           AiRandom& random, int routeLever, int routeTurn, int& lever, int& turn) {
    if (!world.constants || !world.arena || !sim_.shots)
        return false;
    for (int n = 0; n < PLANS_PER_UPDATE; ++n) {
        const int p = nextPlan_;
        nextPlan_ = (nextPlan_ + 1) % PLAN_COUNT;
        const int planLever = p == ROUTE_PLAN ? routeLever : PLAN_LEVER[p];
        const int planTurn = p == ROUTE_PLAN ? routeTurn : PLAN_TURN[p];
        const std::uint32_t state = random.next();
        score_[p] =
            playPlan(world, tank, route, planLever, planTurn, state) + JITTER * random.signedUnit();
        scored_[p] = true;
    }
    int best = -1;
    for (int p = 0; p < PLAN_COUNT; ++p) {
        if (!scored_[p])
            continue;
        const float s = score_[p] + (p == chosen_ ? KEEP_PLAN : 0.0f);
        const float b = best < 0 ? 0.0f : score_[best] + (best == chosen_ ? KEEP_PLAN : 0.0f);
        if (best < 0 || s > b)
            best = p;
    }
    if (best < 0)
        return false;
    chosen_ = best;
    lever = best == ROUTE_PLAN ? routeLever : PLAN_LEVER[best];
    turn = best == ROUTE_PLAN ? routeTurn : PLAN_TURN[best];
    return true;
}
