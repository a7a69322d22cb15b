// The playback of a recorded match in the match view with its sounds (pause,
// five speeds), and the replay messages. The list is ReplayListScreen.cpp.
// Watching changes nothing in players.fvs.
#include "core/Translate.h"
#include "replay/ReplayLibrary.h"
#include "replay/ReplaySource.h"
#include "screens/ScreenLayout.h"
#include "session/MatchSession.h"
#include "session/Pacing.h"
#include "shell/AllegroKeys.h"
#include "shell/GameState.h"
#include "shell/GameStateMatch.h"

#include <allegro.h>

#include <algorithm>
#include <cstdio>

namespace {

// Playback speeds in quarter updates per logic tick: 1/4x, 1/2x, 1x, 2x, 4x.
constexpr int SPEED_QUARTERS[] = {1, 2, 4, 8, 16};
constexpr const char* SPEED_NAMES[] = {"1/4x", "1/2x", "1x", "2x", "4x"};
constexpr int NORMAL_SPEED = 2;
constexpr int SPEED_COUNT = 5;

// Waits until ESC, ENTER or SPACE is pressed and released, or six seconds
// pass, so a message can be read.
void holdUntilKey() {
    KeyEdges keys;
    keys.sample(sampleScreenKeys());
    for (int waited = 0; waited < 6000 && !quitFlag.load(); waited += 10) {
        rest(10);
        keys.sample(sampleScreenKeys());
        if (keys.released(&ScreenKeys::esc) || keys.released(&ScreenKeys::enter) ||
            keys.released(&ScreenKeys::space))
            break;
    }
}

// A replay being watched: its sources and the check of its recorded states,
// at the speed the keys choose (SPACE pauses, LEFT and RIGHT change the
// speed), with the status line over the picture. ESC leaves.
class ReplayMatch : public MatchKind {
  public:
    ReplayMatch(GameState& game, const Replay& replay)
        : game_(game), replay_(replay), green_(replay), red_(replay), checker_(replay), due_(game) {
        keys_.sample(sampleScreenKeys());
        escKeys_.sample(sampleScreenKeys());
    }
    bool mismatch() const { return mismatch_; }
    const ReplayChecker& checker() const { return checker_; }

    Next pass(MatchSession& session) override {
        keys_.sample(sampleScreenKeys());
        if (keys_.released(&ScreenKeys::esc))
            return Next::Stop;
        if (keys_.pressed(&ScreenKeys::space) && !ended_) {
            pace_.togglePause();
            draw_ = true;
        }
        if (keys_.pressed(&ScreenKeys::right) && pace_.faster())
            draw_ = true;
        if (keys_.pressed(&ScreenKeys::left) && pace_.slower())
            draw_ = true;
        // A batch answers ESC at once, however many updates are due (a
        // recording may ask for any logic rate).
        due_.run(session, [&] {
            escKeys_.sample(sampleScreenKeys());
            if (escKeys_.released(&ScreenKeys::esc)) {
                left_ = true;
                return false;
            }
            for (int n = ended_ ? 0 : pace_.tick(); n > 0 && !ended_; --n) {
                session.update(green_, red_);
                if (!checker_.check(done_, session.world(), session.run())) {
                    mismatch_ = true;
                    ended_ = true;
                }
                ++done_;
                if (done_ >= replay_.updates || session.run().finished()) {
                    ended_ = true;
                    if (game_.soundEnabled())
                        game_.sound.stopAll();
                }
                draw_ = true;
            }
            return true;
        });
        if (left_)
            return Next::Stop;
        if (mismatch_)
            return Next::Stop;
        const bool draw = draw_;
        draw_ = false;
        return draw ? Next::DrawNap : Next::Nap;
    }

    // The whole picture, the status line over it and, at an end the
    // recording reached before the match's, the recorded result.
    void draw(GameState& game, MatchSession& session) override {
        const MatchRun& run = session.run();
        game.matchView().drawWhole(session.picture());
        char status[64];
        game.canvas().write(ReplaysLayout::STATUS, pace_.statusLine(ended_, status, sizeof status),
                            game.palette().yellow, game.palette().black);
        if (ended_ && !run.matchOver) {
            game.canvas().box(MatchTextLayout::RESULT_BOX, game.palette().white,
                              game.palette().grey);
            game.canvas().write(MatchTextLayout::RESULT, replayResultText(replay_),
                                game.palette().white, game.palette().none);
        }
        game.canvas().present();
    }

  private:
    GameState& game_;
    const Replay& replay_;
    ReplaySource green_;
    ReplaySource red_;
    ReplayChecker checker_;
    KeyEdges keys_;    // the pass's keys: pause, speed, ESC
    KeyEdges escKeys_; // ESC, looked for after every due update too
    DueUpdates due_;
    ReplayPace pace_;
    bool ended_ = false;
    bool mismatch_ = false;
    bool left_ = false;
    bool draw_ = true;
    std::int64_t done_ = 0;
};

} // namespace

void GameState::showReplayMessage(const std::string& text) {
    canvas_.showMessage(text, 0);
    holdUntilKey();
}

bool GameState::playReplay(const Replay& replay) {
    // The replay's tuning (with this computer's speakers), arena, screen,
    // generator and names, for as long as it plays.
    // Watching changes nothing in players.fvs.
    MatchPlan plan = replayMatchPlan(replay);
    plan.tuning = withOwnSettings(replay.constants, constants);
    bool ready = false;
    bool mismatch = false;
    std::int64_t mismatchUpdate = 0;
    {
        MatchSession session(world, plan);
        ready = session.start().shots;
        if (ready) {
            ReplayMatch playback(*this, replay);
            ready = playMatch(session, playback);
            mismatch = playback.mismatch();
            mismatchUpdate = playback.checker().mismatchUpdate;
        }
    }
    if (!quitFlag.load())
        switchArena(0); // the menu's arena again
    if (!ready) {
        log(LOG_ERROR, "could not start the replay's match (memory or timer).");
        showReplayMessage(tr("! - The replay could not be started. - !"));
        return false;
    }
    if (mismatch) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "This replay does not play as it was recorded (after update %lld).",
                      static_cast<long long>(mismatchUpdate));
        log(LOG_ERROR, text);
        showReplayMessage(
            fillIn(tr("This replay does not play as it was recorded (after update %s)."),
                   {std::to_string(mismatchUpdate)}));
        return false;
    }
    return true;
}
