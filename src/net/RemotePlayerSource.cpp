/*
 * Keeps a player's controls in a ring indexed by update modulo ROLLBACK_WINDOW, and answers for
 * the remote player from it or, past the last arrival, with a prediction.
 */
#include "net/RemotePlayerSource.h"

void ControlsWindow::reset(std::int64_t idleUpdates) {
    for (TankControls& c : controls_)
        c = TankControls();
    known_ = idleUpdates;
}

void ControlsWindow::push(const TankControls& controls) {
    controls_[known_ % ROLLBACK_WINDOW] = controls;
    ++known_;
}

TankControls ControlsWindow::at(std::int64_t update) const {
    // With known_ at 40, updates 8 to 39 can be read; 7 shares its slot with 39.
    if (update < 0 || update >= known_ || known_ - update > ROLLBACK_WINDOW)
        return TankControls();
    return controls_[update % ROLLBACK_WINDOW];
}

TankControls RemotePlayerSource::nextControls(const MatchWorld&, int, std::int64_t update) {
    if (update < arrived_.known())
        return arrived_.at(update);
    TankControls predicted;
    predicted.fire = arrived_.known() > 0 ? arrived_.at(arrived_.known() - 1).fire : false;
    return predicted;
}
