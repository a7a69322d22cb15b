#include "match/Particle.h"

std::int32_t Animation::step() {
    return -1;
}
std::int32_t Particle::updateParticle() {
    return -1;
}
