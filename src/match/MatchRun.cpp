#include "match/MatchRun.h"

#include "match/MatchSound.h"

const char* const matchKeyNames[MATCH_KEY_COUNT] = {
    "Q", "W", "A",     "S",     "E",     "D",     "U",     "I",     "J",   "K",
    "O", "L", "7_PAD", "8_PAD", "4_PAD", "5_PAD", "9_PAD", "6_PAD", "ESC",
};

namespace {

// A turn key works as a latch: the first press starts the turn, a second
// press of the same key stops it, the opposite key reverses it at once.
void turnLeft(float& turn) {
    turn = turn < 0.0f ? 0.0f : -1.0f;
}
void turnRight(float& turn) {
    turn = turn > 0.0f ? 0.0f : 1.0f;
}

// Red wins when green has more armour left, and so on; equal armour is a draw.
std::int32_t decide(const MatchWorld& world) {
    if (world.redTank.armor < world.greenTank.armor)
        return 0;
    if (world.redTank.armor == world.greenTank.armor)
        return -1;
    return 1;
}

} // namespace

void MatchRun::start(MatchWorld& world) {
    stopRequested = false;
    matchOver = false;
    timeUp = false;
    winner = -1;
    const std::int32_t rate = world.constants ? world.constants->logicUpdatesPerSecond : 0;
    runOut = cappedProduct(10, rate);
    greenGunTurn = greenBodyTurn = 0.0f;
    redGunTurn = redBodyTurn = 0.0f;
    greenFire = greenLeverSwitch = false;
    redFire = redLeverSwitch = false;
    previous = MatchKeys();
    world.ticksLeft = world.constants ? world.constants->logicFramesPerMatch : 0;
    if (world.sound)
        world.sound->matchStarted();
}

void MatchRun::update(MatchWorld& world, const MatchKeys& keys) {
    auto pressed = [&](MatchKey k) { return keys.down[k] && !previous.down[k]; };
    auto held = [&](MatchKey k) { return keys.down[k]; };

    if (previous.down[MK_ESC] && !keys.down[MK_ESC])
        stopRequested = true;

    if (!matchOver) {
        if (pressed(MK_Q))
            turnLeft(greenGunTurn);
        if (pressed(MK_W))
            turnRight(greenGunTurn);
        if (pressed(MK_A))
            turnLeft(greenBodyTurn);
        if (pressed(MK_S))
            turnRight(greenBodyTurn);
        // The red player's keypad and letter keys act alike; both pressed
        // together still change the latch once.
        if (pressed(MK_7_PAD) || pressed(MK_U))
            turnLeft(redGunTurn);
        if (pressed(MK_8_PAD) || pressed(MK_I))
            turnRight(redGunTurn);
        if (pressed(MK_4_PAD) || pressed(MK_J))
            turnLeft(redBodyTurn);
        if (pressed(MK_5_PAD) || pressed(MK_K))
            turnRight(redBodyTurn);
        greenFire = held(MK_E);
        greenLeverSwitch = pressed(MK_D);
        redFire = held(MK_9_PAD) || held(MK_O);
        redLeverSwitch = pressed(MK_6_PAD) || pressed(MK_L);
    } else {
        // After the decision the inputs are frozen: turns stay latched, fire
        // keeps the value of the deciding update, the lever stays put.
        greenLeverSwitch = false;
        redLeverSwitch = false;
    }
    previous = keys;

    world.logicUpdate(greenGunTurn, greenBodyTurn, redGunTurn, redBodyTurn, greenFire,
                      greenLeverSwitch, redFire, redLeverSwitch);

    if (world.ticksLeft == 0) {
        matchOver = true;
        timeUp = true;
        winner = decide(world);
    }
    if (world.greenTank.armor <= 0.0f || world.redTank.armor <= 0.0f) {
        matchOver = true;
        if (!timeUp)
            winner = decide(world);
    }

    if (world.ticksLeft > INT32_MIN)
        world.ticksLeft = world.ticksLeft - 1;
    if (matchOver)
        runOut = runOut - 1;
}
