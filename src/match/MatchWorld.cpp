#include "match/MatchWorld.h"

MatchWorld::MatchWorld() = default;
MatchWorld::~MatchWorld() = default;
bool MatchWorld::createShots() {
    return false;
}
bool MatchWorld::createParticles() {
    return false;
}
void MatchWorld::destroyStores() {}
void MatchWorld::resetTanks() {}
void MatchWorld::logicUpdate(float&, float&, float&, float&, bool, bool, bool, bool) {}
int MatchWorld::probeTile(Vec2, bool) {
    return PROBE_NOTHING;
}
bool MatchWorld::insideTank(Vec2, Vec2, float) {
    return false;
}
bool MatchWorld::fireShot(float, float, float, float, int) {
    return false;
}
void MatchWorld::spawnParticle(int, Vec2, float, float, std::int32_t) {}
void MatchWorld::spawnLowParticle(int, Vec2, float, float, std::int32_t) {}
int MatchWorld::liveShots() const {
    return 0;
}
int MatchWorld::liveParticles() const {
    return 0;
}
