// The Replays screen: the list of recorded matches, newest first, and the
// playback of one in the match view with its sounds (pause, five speeds).
// Watching changes nothing in players.fvs.
#include "replay/ReplayLibrary.h"
#include "replay/ReplaySource.h"
#include "session/MatchSession.h"
#include "session/Pacing.h"
#include "shell/AllegroKeys.h"
#include "shell/GameState.h"
#include "shell/GameStateMatch.h"

#include <allegro.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int LIST_ROWS = 30;

// One list line: "2026-12-14 21:30  rock_maze  Alice vs Bob  Alice wins".
std::string listLine(const std::string& file, const Replay& replay, const ReplayReadResult& read) {
    if (!read.ok)
        return file + "  (cannot be read)";
    std::string arena = replay.arenaName;
    if (arena.size() > 4 && arena.compare(arena.size() - 4, 4, ".txt") == 0)
        arena.resize(arena.size() - 4);
    std::string line = replay.date.substr(0, 16) + "  " + arena + "  " + replay.players[0].name +
                       " vs " + replay.players[1].name + "  " + replayResultText(replay);
    if (line.size() > 90)
        line.resize(90);
    return line;
}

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
        : game_(game), replay_(replay), green_(replay), red_(replay), checker_(replay) {
        keys_.sample(sampleScreenKeys());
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
        while (dueTicks > 0) {
            dueTicks.fetch_sub(1);
            if (ended_)
                continue;
            for (int n = pace_.tick(); n > 0 && !ended_; --n) {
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
        }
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
        game.matchView.drawWhole(session.picture());
        const int w = game.screenWidth();
        char status[64];
        textout_centre_ex(game.backbuffer, font, pace_.statusLine(ended_, status, sizeof status),
                          w / 2, 34, game.colorYellow, game.colorBlack);
        if (ended_ && !run.matchOver) {
            game.drawBox(w / 2, 60, 200, 12, game.colorWhite, game.colorGrey);
            const std::string text = replayResultText(replay_);
            textout_centre_ex(game.backbuffer, font, text.c_str(), w / 2, 60, game.colorWhite,
                              game.colorNone);
        }
        game.presentBackbuffer();
    }

  private:
    GameState& game_;
    const Replay& replay_;
    ReplaySource green_;
    ReplaySource red_;
    ReplayChecker checker_;
    KeyEdges keys_;
    ReplayPace pace_;
    bool ended_ = false;
    bool mismatch_ = false;
    bool draw_ = true;
    std::int64_t done_ = 0;
};

} // namespace

void GameState::showReplayMessage(const std::string& text) {
    const int hold = messageMilliseconds;
    messageMilliseconds = 0;
    showMessage(text);
    messageMilliseconds = hold;
    holdUntilKey();
}

void GameState::viewReplays() {
    const std::vector<std::string> files = listReplayFiles(replaysFolder);
    std::vector<std::string> lines;
    lines.reserve(files.size());
    for (const std::string& file : files) {
        Replay replay;
        const ReplayReadResult read = readReplayFile(replaysFolder + "/" + file, replay);
        lines.push_back(listLine(file, replay, read));
    }
    int selected = 0;
    int top = 0;
    KeyEdges keys;
    keys.sample(sampleScreenKeys());
    bool draw = true;
    while (!quitFlag.load()) {
        keys.sample(sampleScreenKeys());
        const int count = static_cast<int>(files.size());
        const int was = selected;
        if (keys.pressed(&ScreenKeys::up))
            --selected;
        if (keys.pressed(&ScreenKeys::down))
            ++selected;
        if (keys.pressed(&ScreenKeys::pgUp))
            selected -= LIST_ROWS;
        if (keys.pressed(&ScreenKeys::pgDn))
            selected += LIST_ROWS;
        selected = std::max(0, std::min(selected, count - 1));
        if (selected < top)
            top = selected;
        if (selected >= top + LIST_ROWS)
            top = selected - LIST_ROWS + 1;
        draw = draw || selected != was;
        if (keys.released(&ScreenKeys::esc))
            break;
        if (keys.released(&ScreenKeys::enter) && count > 0) {
            Replay replay;
            const std::string path =
                replaysFolder + "/" + files[static_cast<std::size_t>(selected)];
            const ReplayReadResult read = readReplayFile(path, replay);
            if (!read.ok) {
                log(LOG_ERROR, "cannot play the replay " + path + ": " + read.text());
                showReplayMessage("This replay cannot be read: " + read.text());
            } else {
                playReplay(replay);
            }
            draw = true;
            keys.reset(); // the playback had the keys
            keys.sample(sampleScreenKeys());
            continue;
        }
        if (draw) {
            drawReplayList(files, lines, selected, top);
            draw = false;
        }
        rest(10);
    }
}

void GameState::drawReplayList(const std::vector<std::string>& files,
                               const std::vector<std::string>& lines, int selected, int top) {
    const int w = screenWidth();
    const int h = screenHeight();
    drawBackdrop();
    drawBox(w / 2, h / 2 - 20, 370, 170, colorWhite, colorGrey);
    textout_centre_ex(backbuffer, font, "--- REPLAYS ---", w / 2, h / 2 - 184, colorYellow,
                      colorNone);
    if (files.empty()) {
        textout_centre_ex(backbuffer, font, "No recordings yet: every match played is recorded.",
                          w / 2, h / 2 - 24, colorWhite, colorNone);
    }
    const int count = static_cast<int>(lines.size());
    for (int row = 0; row < LIST_ROWS && top + row < count; ++row) {
        const int i = top + row;
        textout_ex(backbuffer, font, lines[static_cast<std::size_t>(i)].c_str(), w / 2 - 360,
                   h / 2 - 168 + 10 * row, i == selected ? colorYellow : colorBlack, colorNone);
    }
    drawFooter("(up and down choose a recording, enter watches it; while watching: space pauses, "
               "left/right speed)",
               "(use escape key to go back)");
    presentBackbuffer();
}

bool GameState::playReplay(const Replay& replay) {
    // The replay's tuning (with this computer's speakers), arena, screen,
    // generator and names, for as long as it plays.
    MatchPlan plan;
    plan.tuning = withOwnSettings(replay.constants, constants);
    plan.arena = replay.arena;
    plan.screenWidth = replay.screenWidth;
    plan.screenHeight = replay.screenHeight;
    plan.setRandom = true;
    plan.random = replay.randomState;
    plan.sides[0].name = replay.players[0].name;
    plan.sides[1].name = replay.players[1].name;
    plan.record = false;
    plan.counted = false; // watching changes nothing in players.fvs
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
        showReplayMessage("! - The replay could not be started. - !");
        return false;
    }
    if (mismatch) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "This replay does not play as it was recorded (after update %lld).",
                      static_cast<long long>(mismatchUpdate));
        log(LOG_ERROR, text);
        showReplayMessage(text);
        return false;
    }
    return true;
}
