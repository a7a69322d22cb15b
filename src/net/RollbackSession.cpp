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
    for (int i = 0; i < ROLLBACK_WINDOW; ++i)
        localInputs_[i] = remoteInputs_[i] = TankControls();
    localKnown_ = inputDelay; // the first updates run with idle local controls
    remoteKnown_ = 0;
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
    if (localKnown_ - final_ >= ROLLBACK_WINDOW)
        return;
    localInputs_[localKnown_ % ROLLBACK_WINDOW] = controls;
    ++localKnown_;
}

TankControls RollbackSession::localControls(std::int64_t update) const {
    if (update < 0 || update >= localKnown_ || localKnown_ - update > ROLLBACK_WINDOW)
        return TankControls();
    return localInputs_[update % ROLLBACK_WINDOW];
}

RollbackSession::Arrival RollbackSession::addRemoteControls(std::int64_t update,
                                                            const TankControls& controls) {
    if (update < remoteKnown_)
        return Arrival::Duplicate;
    if (update > remoteKnown_ || update - final_ >= ROLLBACK_WINDOW)
        return Arrival::OutOfWindow;
    remoteInputs_[update % ROLLBACK_WINDOW] = controls;
    ++remoteKnown_;
    if (update < current_ && slot(update).used[1 - local_] != controls &&
        (rollbackFrom_ < 0 || update < rollbackFrom_))
        rollbackFrom_ = update;
    return Arrival::Added;
}

// The other player's controls as known, or predicted: no new presses, fire
// held as it last was.
TankControls RollbackSession::remoteFor(std::int64_t update) const {
    if (update < remoteKnown_)
        return remoteInputs_[update % ROLLBACK_WINDOW];
    TankControls predicted;
    predicted.fire =
        remoteKnown_ > 0 ? remoteInputs_[(remoteKnown_ - 1) % ROLLBACK_WINDOW].fire : false;
    return predicted;
}

void RollbackSession::simulate(std::int64_t update) {
    Slot& s = slot(update);
    s.before.save(*world_, *run_);
    s.used[local_] = localInputs_[update % ROLLBACK_WINDOW];
    s.used[1 - local_] = remoteFor(update);
    run_->update(*world_, s.used[0], s.used[1]);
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
    std::int64_t upTo = current_ < remoteKnown_ ? current_ : remoteKnown_;
    if (upTo > localKnown_)
        upTo = localKnown_;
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
    if (current_ >= localKnown_)
        return false;
    if (current_ - remoteKnown_ >= MAX_PREDICTION)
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
