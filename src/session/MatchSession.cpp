/*
 * Runs one match on a borrowed world: the constructor points the world at the plan's tuning, arena
 * and screen, and the destructor undoes it. Between them, start() prepares the state and the
 * recording, and updates arrive either through update() or, already simulated elsewhere, through
 * recordFinal(). end() then settles the result, which recording() and countResult() depend on.
 */
#include "session/MatchSession.h"

#include "ai/ComputerDriver.h"
#include "core/GameVersion.h"
#include "core/Random.h"
#include "players/ComputerPlayers.h"
#include "players/Scoreboard.h"

ReplayDriver computerDriverRecord(AiLevel level, std::uint32_t seed, int tank) {
    ReplayDriver d;
    d.kind = DRIVER_COMPUTER;
    d.label = aiLevelName(level);
    d.seed = computerDriverSeed(seed, tank);
    return d;
}

std::uint32_t localMatchSeed(std::uint64_t startUs, std::uint32_t matchNumber) {
    // The clock's high half is folded into its low half, then the match number spreads seeds
    // apart, wrapping at 32 bits. A start of 0x100000005 folds to 4, and match 2 adds 15838,
    // giving 15842.
    return static_cast<std::uint32_t>(startUs ^ (startUs >> 32)) + 7919u * matchNumber;
}

ReplayDriver remoteDriverRecord() {
    ReplayDriver d;
    d.kind = DRIVER_REMOTE;
    d.label = "network";
    return d;
}

MatchPlan replayMatchPlan(const Replay& replay) {
    MatchPlan plan;
    plan.tuning = replay.constants;
    plan.arena = replay.arena;
    plan.screenWidth = replay.screenWidth;
    plan.screenHeight = replay.screenHeight;
    plan.setRandom = true;
    plan.random = replay.randomState;
    for (int tank = 0; tank < 2; ++tank) {
        plan.sides[tank].name = replay.players[tank].name;
        plan.sides[tank].driver = replay.players[tank].driver;
    }
    plan.playback = &replay;
    plan.record = false;
    plan.counted = false;
    return plan;
}

MatchSession::MatchSession(MatchWorld& world, const MatchPlan& plan)
    : world_(world), plan_(plan), ownConstants_(world.constants), ownArena_(world.arena),
      ownWidth_(world.screenWidth), ownHeight_(world.screenHeight) {
    // The world points into this session's own copy of the plan, so the session must stay in place
    // for as long as the world is used for the match.
    world_.constants = &plan_.tuning;
    world_.arena = &plan_.arena;
    world_.screenWidth = plan_.screenWidth;
    world_.screenHeight = plan_.screenHeight;
}

MatchSession::~MatchSession() {
    world_.destroyStores();
    world_.constants = ownConstants_;
    world_.arena = ownArena_;
    world_.screenWidth = ownWidth_;
    world_.screenHeight = ownHeight_;
}

MatchStartCheck MatchSession::start() {
    MatchStartCheck check;
    // Set before the tanks, stores and run are made, so anything they draw from the generator
    // already follows the plan's state.
    if (plan_.setRandom)
        setGameRandomState(plan_.random);
    check.startCells = plan_.arena.hasStartCells();
    world_.resetTanks();
    check.shots = world_.createShots();
    check.particles = world_.createParticles();
    run_.start(world_);
    tally_ = MatchTally();
    // The baseline for the first update's tally, so it is taken only once the run has started.
    mark_ = tallyMark(world_, run_);
    if (check.ready() && plan_.record) {
        recorder_.begin(world_);
        Replay& r = recorder_.replay();
        r.gameVersion = GAME_VERSION;
        r.date = plan_.date;
        r.arenaName = plan_.arenaName;
        for (int tank = 0; tank < 2; ++tank) {
            r.players[tank].name = plan_.sides[tank].name;
            r.players[tank].driver = plan_.sides[tank].driver;
        }
    }
    return check;
}

UpdateControls MatchSession::update(ControlSource& green, ControlSource& red) {
    const UpdateControls used = driveUpdate(run_, world_, green, red);
    recorder_.record(used, world_, run_);
    tallyUpdate(tally_, mark_, world_, run_);
    // Moved on only after the tally has compared the world with the old mark; otherwise an
    // update's changes would be lost or counted again.
    mark_ = tallyMark(world_, run_);
    return used;
}

void MatchSession::recordFinal(const UpdateControls& used, std::uint64_t hashAfter) {
    recorder_.record(used, hashAfter);
    // Kept for end(), when the world may already have run past the last final update.
    lastFinalHash_ = hashAfter;
}

MatchResult MatchSession::end(bool quit, bool played) {
    const MatchResult result = matchResult(run_, world_);
    result_ = played ? result : MatchResult();
    // Quitting outranks everything else. A match that is over but still has runOut at 5 counts as
    // stopped, not decided; runOut must reach 0 first.
    const std::uint8_t ending = quit                                           ? ENDING_QUIT
                                : played && run_.matchOver && run_.runOut <= 0 ? ENDING_DECIDED
                                                                               : ENDING_STOPPED;
    if (recorder_.recording() && !discarded_) {
        if (!plan_.recordsFinalUpdates) {
            recorder_.finish(world_, run_, ending);
            // Only here and in the branch below does recording() stop returning null. A network
            // match with no final update leaves it null.
            recorded_ = true;
        } else if (recorder_.replay().updates > 0) {
            // The final updates: all of a match played out, and on a
            // disagreement or a lost connection those both games agreed on.
            recorder_.finish(lastFinalHash_, result_, ending);
            recorded_ = true;
        }
    }
    return result_;
}

const Replay* MatchSession::recording() const {
    return recorded_ ? &recorder_.replay() : nullptr;
}

bool MatchSession::countResult(Scoreboard& board) const {
    if (!result_.over || !plan_.counted)
        return false;
    countMatchResult(board, plan_.sides[0].name, plan_.sides[1].name, result_.winner,
                     result_.flawless);
    return true;
}
