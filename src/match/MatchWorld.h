#pragma once
// The match simulation: two tanks, the shot and particle rings, the match
// clock and the logic update that advances all of it by one fixed step.
#include "arena/Arena.h"
#include "config/Constants.h"
#include "match/Particle.h"
#include "match/Shot.h"
#include "match/Tank.h"
#include "match/TankControls.h"
#include "match/TileMasks.h"

#include <cstdint>
#include <memory>

class MatchSound;

constexpr int PROBE_NOTHING = -1;
constexpr int PROBE_RUBBLE = -2;

class MatchWorld {
  public:
    MatchWorld();
    ~MatchWorld();

    // What the simulation reads; all must outlive the world. sound may be null.
    const Constants* constants = nullptr;
    Arena* arena = nullptr;
    const TileMasks* masks = nullptr;
    MatchSound* sound = nullptr;
    int screenWidth = 800;
    int screenHeight = 600;

    Tank greenTank;
    Tank redTank;

    std::unique_ptr<Shot[]> shots;
    std::int32_t shotCount = 0;
    std::int32_t nextShot = 0;

    std::unique_ptr<Particle[]> particles;
    std::int32_t particleCount = 0;
    std::int32_t nextParticle = 0;
    bool particlesEnabled = false;

    std::int32_t ticksLeft = 0;

    // The turn latches of the green (0) and red (1) tank.
    TurnLatches latches[2];

    // The shot store of maxShots free slots; false when it cannot be allocated
    // (more than a million slots count as that).
    bool createShots();
    // The particle store of maxParticles free slots; false when it cannot be
    // allocated (or has more than a million slots) or has no slot. Sets
    // particlesEnabled.
    bool createParticles();
    void destroyStores();

    // Both tanks onto their start cells (green facing right, red facing left).
    void resetTanks();

    // One logic update with the two tanks' controls for it.
    void logicUpdate(const TankControls& green, const TankControls& red);

    // PROBE_NOTHING, PROBE_RUBBLE or the kind (2..7) of a solid rock pixel.
    int probeTile(Vec2 point, bool destructive);
    static bool insideTank(Vec2 point, Vec2 tankPosition, float tankBodyAngle);
    bool fireShot(float x, float y, float angle, float speed, int owner);
    void spawnParticle(int kind, Vec2 position, float angle, float size, std::int32_t lifetime);
    void spawnLowParticle(int kind, Vec2 position, float angle, float size, std::int32_t lifetime);

    int liveShots() const;
    int liveParticles() const;

  private:
    Vec2 probeCorners_[2][4];
    // implementation details of the update may be added here
};
