#include "match/MatchWorld.h"

#include "core/Random.h"
#include "core/ResourceIds.h"
#include "match/MatchSound.h"

#include <new>

namespace {

// Fixed geometry of a tank.
constexpr float HIT_RADIUS = 20.0f;
constexpr float HIT_HALF_WIDTH = 15.0f;
constexpr float MUZZLE_DISTANCE = 20.0f;
constexpr float WALL_NUDGE = 0.5f;
// Shots are removed once they are this far outside the screen.
constexpr float SHOT_MARGIN = 20.0f;
constexpr std::int32_t EXPLOSION_LIFETIME = 1000000;

// Where the one-shot sounds of each tank are panned (its side of the panel).
constexpr float READY_SOUND_X[2] = {90.0f, 550.0f};
constexpr float LEVER_SOUND_X[2] = {36.0f, 604.0f};
constexpr int READY_SOUND[2] = {SFX_C1READY, SFX_C2READY};

std::int32_t atLeastOne(std::int32_t v) {
    return v < 1 ? 1 : v;
}

} // namespace

MatchWorld::MatchWorld() = default;
MatchWorld::~MatchWorld() = default;

bool MatchWorld::createShots() {
    shots.reset();
    shotCount = 0;
    nextShot = 0;
    std::int32_t slots = constants ? constants->maxShots : 0;
    // The repairs hold the size at MAX_STORE_SLOTS; a larger one is refused
    // like a failed allocation.
    if (slots <= 0 || slots > MAX_STORE_SLOTS)
        return false;
    shots.reset(new (std::nothrow) Shot[static_cast<std::size_t>(slots)]);
    if (!shots)
        return false;
    shotCount = slots;
    return true;
}

bool MatchWorld::createParticles() {
    particles.reset();
    particleCount = 0;
    nextParticle = 0;
    particlesEnabled = false;
    std::int32_t slots = constants ? constants->maxParticles : 0;
    // No slot at all means a match without particles, like a failed allocation.
    if (slots <= 0 || slots > MAX_STORE_SLOTS)
        return false;
    particles.reset(new (std::nothrow) Particle[static_cast<std::size_t>(slots)]);
    if (!particles)
        return false;
    particleCount = slots;
    particlesEnabled = true;
    return true;
}

void MatchWorld::destroyStores() {
    shots.reset();
    shotCount = 0;
    nextShot = 0;
    particles.reset();
    particleCount = 0;
    nextParticle = 0;
    particlesEnabled = false;
}

void MatchWorld::resetTanks() {
    if (!arena || !constants)
        return;
    greenTank.resetTank(arena->greenStart, 0.0f, constants->maxArmor);
    redTank.resetTank(arena->redStart, 180.0f, constants->maxArmor);
}

int MatchWorld::probeTile(Vec2 point, bool destructive) {
    // Truncation toward zero: anything above -1 truncates to a column >= 0.
    // Written so that NaN and huge values fail the test before any conversion.
    if (!(point.x > -1.0f && point.x < static_cast<float>(screenWidth)))
        return PROBE_NOTHING;
    if (!(point.y > -1.0f && point.y < static_cast<float>(screenHeight)))
        return PROBE_NOTHING;
    int px = static_cast<int>(point.x);
    int py = static_cast<int>(point.y);
    if (!arena)
        return PROBE_NOTHING;
    int row = py / CELL_SIZE;
    int column = px / CELL_SIZE;
    int kind = arena->tileAt(row, column);
    if (kind < TILE_RUBBLE || kind > TILE_SOLID_ROCK)
        return PROBE_NOTHING;
    int u = px - CELL_SIZE * column;
    int v = py - CELL_SIZE * row;
    if (arena->isMirrored(row, column))
        u = CELL_SIZE - 1 - u;
    // Kinds 1..7 map onto the masks of rubble, rock 1..5 and solid rock.
    // Without masks every pixel of a tile counts as solid.
    if (masks && !masks->solid[kind - TILE_RUBBLE][v][u])
        return PROBE_NOTHING;
    if (kind == TILE_RUBBLE)
        return PROBE_RUBBLE;
    if (destructive && kind >= TILE_ROCK1 && kind <= TILE_ROCK5)
        arena->setTile(row, column, kind - 1);
    return kind;
}

bool MatchWorld::insideTank(Vec2 point, Vec2 tankPosition, float tankBodyAngle) {
    Vec2 d = tankPosition - point;
    float len = lengthOf(d);
    if (len > HIT_RADIUS)
        return false;
    Vec2 local = polar(len, angleOf(d) - tankBodyAngle);
    return local.x > -HIT_HALF_WIDTH && local.x < HIT_HALF_WIDTH && local.y > -HIT_HALF_WIDTH &&
           local.y < HIT_HALF_WIDTH;
}

bool MatchWorld::fireShot(float x, float y, float angle, float speed, int owner) {
    if (!shots || shotCount <= 0)
        return false;
    Shot& s = shots[nextShot];
    s.position = {x, y};
    s.angle = angle;
    s.speed = speed;
    s.velocity = polar(speed, angle);
    s.owner = owner;
    if (sound)
        sound->playSoundAt(SFX_BOOM, x);
    nextShot = (nextShot + 1) % shotCount;
    return true;
}

void MatchWorld::spawnParticle(int kind, Vec2 position, float angle, float size,
                               std::int32_t lifetime) {
    if (!particles || particleCount <= 0)
        return;
    Particle& p = particles[nextParticle];
    p.kind = kind;
    p.position = position;
    p.angle = wrapAngle(angle);
    p.size = size < 0.0f ? -size : size;
    p.lifetime = lifetime;
    p.initialLifetime = lifetime;
    p.animation = Animation();
    if (kind == PARTICLE_EXPLOSION) {
        p.animation.frame = 0;
        p.animation.frameCount = 8;
        p.animation.ticksPerFrame = 4;
        p.animation.started = true;
    }
    nextParticle = (nextParticle + 1) % particleCount;
}

// Trail puffs and track marks never wipe out smoke or an explosion; the ring
// index moves on either way.
void MatchWorld::spawnLowParticle(int kind, Vec2 position, float angle, float size,
                                  std::int32_t lifetime) {
    if (!particles || particleCount <= 0)
        return;
    int held = particles[nextParticle].kind;
    if (held == PARTICLE_SMOKE || held == PARTICLE_EXPLOSION) {
        nextParticle = (nextParticle + 1) % particleCount;
        return;
    }
    spawnParticle(kind, position, angle, size, lifetime);
}

int MatchWorld::liveShots() const {
    int n = 0;
    for (std::int32_t i = 0; i < shotCount; ++i)
        if (shots[i].owner != -1)
            ++n;
    return n;
}

int MatchWorld::liveParticles() const {
    int n = 0;
    for (std::int32_t i = 0; i < particleCount; ++i)
        if (particles[i].kind != PARTICLE_NONE)
            ++n;
    return n;
}

void MatchWorld::logicUpdate(const TankControls& green, const TankControls& red) {
    if (!constants || !arena)
        return;
    const Constants& c = *constants;
    const float W = static_cast<float>(screenWidth);
    const float H = static_cast<float>(screenHeight);
    const std::int32_t R = c.logicUpdatesPerSecond;

    Tank* tank[2] = {&greenTank, &redTank};
    // The presses of this update move the turn latches; the latched turns
    // then act for the whole update.
    latchTurns(latches[0], green);
    latchTurns(latches[1], red);
    float* gunTurn[2] = {&latches[0].gun, &latches[1].gun};
    float* bodyTurn[2] = {&latches[0].body, &latches[1].body};
    const bool fire[2] = {green.fire, red.fire};
    const bool leverSwitch[2] = {green.lever, red.lever};

    // Step 1: alive and overheated hold for the whole update; remember where
    // each tank stood and how it faced (for the track marks).
    bool alive[2];
    bool overheated[2];
    float startAngle[2];
    Vec2 startPosition[2];
    for (int t = 0; t < 2; ++t) {
        alive[t] = tank[t]->armor > 0.0f;
        overheated[t] = tank[t]->heat >= 0.75f * c.maxHeat;
        startAngle[t] = tank[t]->bodyAngle;
        startPosition[t] = tank[t]->position;
    }

    // Steps 2 and 3: gun turn, reload count-down, cooling.
    for (int t = 0; t < 2; ++t) {
        if (!alive[t])
            continue;
        tank[t]->turnGun(c.gunRotationSpeed * *gunTurn[t]);
        if (tank[t]->countDownReload(overheated[t]) && sound)
            sound->playSoundAt(READY_SOUND[t], READY_SOUND_X[t]);
        tank[t]->changeHeat(-c.heatFalloff, c.maxHeat);
    }

    // Step 4: lever switches.
    for (int t = 0; t < 2; ++t) {
        if (leverSwitch[t] && alive[t]) {
            tank[t]->switchLever();
            if (sound)
                sound->playSoundAt(SFX_SWITCH, LEVER_SOUND_X[t]);
        }
    }

    // Step 5: track rumble from the last update's speed.
    if (sound) {
        sound->trackSound(0, greenTank, c.maxSpeed, c.maxArmor);
        sound->trackSound(1, redTank, c.maxSpeed, c.maxArmor);
    }

    // Step 6: particles, in slot order; running explosions give off smoke.
    if (particlesEnabled) {
        const std::int32_t smokePeriod = atLeastOne(R / 2);
        const std::int32_t smokeLifetime = cappedProduct(4, R);
        for (std::int32_t i = 0; i < particleCount; ++i) {
            std::int32_t f = particles[i].updateParticle();
            if (particles[i].kind == PARTICLE_EXPLOSION && f != -1 && ticksLeft % smokePeriod == 0)
                spawnParticle(PARTICLE_SMOKE, particles[i].position, 0.0f, 0.15f, smokeLifetime);
        }
    }

    // Step 7: shots in flight.
    {
        const std::int32_t trailPeriod = atLeastOne(cappedProduct(3, R) / 30);
        const bool trailNow = ticksLeft % trailPeriod == 0;
        for (std::int32_t i = 0; i < shotCount; ++i) {
            Shot& s = shots[i];
            if (s.owner == -1)
                continue;
            s.position = s.position + s.velocity;
            Tank& target = s.owner == 0 ? redTank : greenTank;
            if (insideTank(s.position, target.position, target.bodyAngle)) {
                s.owner = -1;
                target.takeDamage(c.damagePerHit);
                target.changeHeat(c.heatGainPerHit, c.maxHeat);
                target.position =
                    target.position + TANK_KNOCK_BACK * normalized(target.position - s.position);
                spawnParticle(PARTICLE_EXPLOSION, s.position, 0.0f, 1.0f, EXPLOSION_LIFETIME);
                if (sound)
                    sound->playSoundAt(SFX_PHROOOO, s.position.x);
                continue;
            }
            if (s.position.x < -SHOT_MARGIN || s.position.x > W + SHOT_MARGIN ||
                s.position.y < -SHOT_MARGIN || s.position.y > H + SHOT_MARGIN) {
                s.owner = -1;
                continue;
            }
            if (probeTile(s.position, true) >= 0) {
                s.owner = -1;
                spawnParticle(PARTICLE_EXPLOSION, s.position, 0.0f, 1.0f, EXPLOSION_LIFETIME);
                if (sound)
                    sound->playSoundAt(SFX_PHROOOO, s.position.x);
                continue;
            }
            if (trailNow)
                spawnLowParticle(PARTICLE_TRAIL, s.position, 0.0f, 0.0f, R);
        }
    }

    // Step 8: hull-turn probe. Both tanks are probed before either turns.
    bool refused[2];
    for (int t = 0; t < 2; ++t) {
        const Tank& me = *tank[t];
        const Tank& other = *tank[1 - t];
        float target = me.bodyAngle + c.bodyRotationSpeed * *bodyTurn[t];
        refused[t] = false;
        for (int k = 0; k < 4; ++k) {
            Vec2 corner =
                me.position + polar(TANK_CORNER_RADIUS, target + static_cast<float>(45 + 90 * k));
            probeCorners_[t][k] = corner;
            if (probeTile(corner, false) >= 0 ||
                insideTank(corner, other.position, other.bodyAngle))
                refused[t] = true;
        }
        // A refused hull turn stops: the latch is released, as if its key
        // had been pressed again.
        if (refused[t])
            *bodyTurn[t] = 0.0f;
    }

    // Step 9: hull turn and the turning sound.
    for (int t = 0; t < 2; ++t) {
        bool turning = alive[t] && !refused[t] && *bodyTurn[t] != 0.0f;
        if (turning)
            tank[t]->turnBody(c.bodyRotationSpeed * *bodyTurn[t]);
        if (sound)
            sound->turnSound(t, *tank[t], turning);
    }

    // Step 10: acceleration, with a top speed that falls with the armour.
    for (int t = 0; t < 2; ++t)
        tank[t]->updateSpeed(c.acceleration, c.maxSpeed * tank[t]->armor / c.maxArmor);

    // Step 11: movement probe; rock stops the tank and nudges it back,
    // rubble lowers its top speed.
    bool mayMove[2];
    float limit[2];
    for (int t = 0; t < 2; ++t) {
        Tank& me = *tank[t];
        mayMove[t] = true;
        limit[t] = c.maxSpeed;
        me.velocity = polar(me.speed, me.bodyAngle);
        for (int k = 0; k < 4; ++k) {
            Vec2& corner = probeCorners_[t][k];
            corner = corner + me.velocity;
            int probe = probeTile(corner, false);
            if (probe >= 0) {
                mayMove[t] = false;
                me.position = me.position - WALL_NUDGE * normalized(corner - me.position);
            } else if (probe == PROBE_RUBBLE) {
                limit[t] = c.maxSpeedRubble;
            }
        }
    }

    // Step 12: the terrain limit.
    for (int t = 0; t < 2; ++t)
        tank[t]->updateSpeed(0.0f, limit[t]);

    // Step 13: new velocity; a tank never drives off the screen.
    Vec2 newPosition[2];
    for (int t = 0; t < 2; ++t) {
        Tank& me = *tank[t];
        me.velocity = polar(me.speed, me.bodyAngle);
        newPosition[t] = me.position + me.velocity;
        if (newPosition[t].x < 0.0f || newPosition[t].x >= W || newPosition[t].y < 0.0f ||
            newPosition[t].y >= H)
            mayMove[t] = false;
    }

    // Step 14: touching tanks push each other apart, once per update.
    for (int k = 0; k < 4; ++k) {
        if (insideTank(probeCorners_[0][k], redTank.position, redTank.bodyAngle) ||
            insideTank(probeCorners_[1][k], greenTank.position, greenTank.bodyAngle)) {
            Vec2 n = normalized(newPosition[1] - newPosition[0]);
            greenTank.position = greenTank.position - n;
            redTank.position = redTank.position + n;
            break;
        }
    }

    // Step 15: movement.
    for (int t = 0; t < 2; ++t) {
        Tank& me = *tank[t];
        if (alive[t] && mayMove[t]) {
            me.velocity = polar(me.speed, me.bodyAngle);
            me.position = me.position + me.velocity;
        }
    }

    // Step 16: track marks of tanks that moved, turned or were pushed;
    // corner k leaves one every k + 4 updates of the match clock.
    {
        const std::int32_t trackLifetime = cappedProduct(20, R);
        for (int k = 0; k < 4; ++k) {
            if (ticksLeft % (k + 4) != 0)
                continue;
            for (int t = 0; t < 2; ++t) {
                const Tank& me = *tank[t];
                if (me.bodyAngle != startAngle[t] || me.position.x != startPosition[t].x ||
                    me.position.y != startPosition[t].y)
                    spawnLowParticle(PARTICLE_TRACK, probeCorners_[t][k], me.bodyAngle, 1.0f,
                                     trackLifetime);
            }
        }
    }

    // Step 17: damaged tanks smoke; the lower the armour, the more often.
    {
        const std::int32_t smokeLifetime = cappedProduct(3, R);
        for (int t = 0; t < 2; ++t) {
            int r = gameRandom() % 85;
            if (tank[t]->armor / c.maxArmor * 100.0f <= static_cast<float>(r))
                spawnParticle(PARTICLE_SMOKE, tank[t]->position, 0.0f, 0.0f, smokeLifetime);
        }
    }

    // Step 18: firing. The random draws of the gun smoke are made even
    // without a particle store, so the sequence does not depend on it.
    for (int t = 0; t < 2; ++t) {
        Tank& me = *tank[t];
        if (fire[t] && alive[t] && me.reloadCounter == 0) {
            if (overheated[t]) {
                me.reloadCounter = 1;
                continue;
            }
            Vec2 muzzle = me.position + polar(MUZZLE_DISTANCE, me.gunAngle);
            fireShot(muzzle.x, muzzle.y, me.gunAngle, c.shotSpeed, t);
            spawnParticle(PARTICLE_MUZZLE_FLASH, muzzle, me.gunAngle, 1.5f, R / 3);
            Vec2 p = muzzle;
            for (int k = 0; k < 4; ++k) {
                p.x = p.x + static_cast<float>(gameRandom() % 3);
                p.y = p.y + static_cast<float>(gameRandom() % 3);
                spawnParticle(PARTICLE_SMOKE, p, 0.0f, 1.0f - 0.25f * static_cast<float>(k),
                              cappedProduct(2 * (k + 1), R));
            }
            me.reloadCounter = c.reloadDelay;
            me.changeHeat(c.heatGainPerShot, c.maxHeat);
        } else if (overheated[t] && me.reloadCounter == 0) {
            me.reloadCounter = 1;
        }
    }

    // Step 19: keep both tanks on the screen.
    for (int t = 0; t < 2; ++t) {
        Vec2& p = tank[t]->position;
        if (p.x < 0.0f)
            p.x = 1.0f;
        if (p.x >= W)
            p.x = W - 1.0f;
        if (p.y < 0.0f)
            p.y = 1.0f;
        if (p.y >= H)
            p.y = H - 1.0f;
    }
}
