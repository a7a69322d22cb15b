#include "net/RollbackSession.h"

#include "match/MatchSound.h"

bool RollbackSession::begin(MatchWorld& world, MatchRun& run, int localTank, int inputDelay,
                            std::int64_t updateLimit, SessionObserver* observer) {
    world_ = &world;
    run_ = &run;
    observer_ = observer;
    local_ = localTank == 0 ? 0 : 1;
    limit_ = updateLimit;
    if (inputDelay < 0)
        inputDelay = 0;
    if (inputDelay > 4)
        inputDelay = 4;
    for (Slot& s : slots_)
        if (!s.before.reserve(world.shotCount, world.particleCount))
            return false;
    localGiven_.reset(inputDelay); // the first updates run with idle local controls
    remoteArrived_.reset(0);
    current_ = 0;
    final_ = 0;
    rollbackFrom_ = -1;
    rollbacks_ = 0;
    deepest_ = 0;
    lastDepth_ = 0;
    return true;
}

void RollbackSession::addLocalControls(const TankControls& controls) {
    // Never more than the window ahead of the final updates: the caller
    // gives one control per update it runs.
    if (localGiven_.known() - final_ >= ROLLBACK_WINDOW)
        return;
    localGiven_.push(controls);
}

TankControls RollbackSession::localControls(std::int64_t update) const {
    return localGiven_.at(update);
}

RollbackSession::Arrival RollbackSession::addRemoteControls(std::int64_t update,
                                                            const TankControls& controls) {
    if (update < remoteArrived_.known())
        return Arrival::Duplicate;
    if (update > remoteArrived_.known() || update - final_ >= ROLLBACK_WINDOW)
        return Arrival::OutOfWindow;
    remoteArrived_.push(controls);
    if (update < current_ && slot(update).used[1 - local_] != controls &&
        (rollbackFrom_ < 0 || update < rollbackFrom_))
        rollbackFrom_ = update;
    return Arrival::Added;
}

void RollbackSession::simulate(std::int64_t update) {
    Slot& s = slot(update);
    s.before.save(*world_, *run_);
    // The run counts its updates, so the sources are asked for this one.
    ControlSource& green = local_ == 0 ? static_cast<ControlSource&>(localSource_) : remoteSource_;
    ControlSource& red = local_ == 0 ? static_cast<ControlSource&>(remoteSource_) : localSource_;
    const UpdateControls used = driveUpdate(*run_, *world_, green, red);
    s.used[0] = used.tank[0];
    s.used[1] = used.tank[1];
    s.finishedAfter = run_->finished() || (limit_ >= 0 && update + 1 >= limit_);
    if (observer_)
        observer_->simulated(update, *world_, *run_);
}

void RollbackSession::settle() {
    if (rollbackFrom_ >= 0 && rollbackFrom_ < current_) {
        const std::int64_t from = rollbackFrom_;
        slot(from).before.restore(*world_, *run_);
        MatchSound* sound = world_->sound;
        world_->sound = nullptr;
        const std::int64_t until = current_;
        for (std::int64_t u = from; u < until; ++u) {
            simulate(u);
            // Corrected, the match may end earlier than predicted: what was
            // run beyond its end is dropped.
            if (slot(u).finishedAfter) {
                current_ = u + 1;
                break;
            }
        }
        world_->sound = sound;
        lastDepth_ = static_cast<int>(until - from);
        if (lastDepth_ > deepest_)
            deepest_ = lastDepth_;
        ++rollbacks_;
    }
    rollbackFrom_ = -1;
    updateFinal();
}

void RollbackSession::updateFinal() {
    std::int64_t upTo = current_ < remoteKnown() ? current_ : remoteKnown();
    if (upTo > localKnown())
        upTo = localKnown();
    while (final_ < upTo) {
        const std::int64_t u = final_++;
        if (observer_)
            observer_->finalized(u);
        if (slot(u).finishedAfter) {
            // Nothing after the end is final; the caller stops here.
            break;
        }
    }
}

bool RollbackSession::canAdvance() const {
    if (!world_ || over())
        return false;
    if (current_ >= localKnown())
        return false;
    if (current_ - remoteKnown() >= MAX_PREDICTION)
        return false;
    if (current_ - final_ >= ROLLBACK_WINDOW - 1)
        return false;
    if (limit_ >= 0 && current_ >= limit_)
        return false;
    // A match that ended as predicted waits for the other player's controls:
    // a correction may still take the end back.
    if (current_ > 0 && slot(current_ - 1).finishedAfter)
        return false;
    return true;
}

void RollbackSession::advance() {
    settle();
    if (!canAdvance())
        return;
    simulate(current_);
    ++current_;
    updateFinal();
}

bool RollbackSession::over() const {
    return final_ > 0 && final_ == current_ && slot(final_ - 1).finishedAfter && rollbackFrom_ < 0;
}
