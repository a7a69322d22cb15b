#pragma once
// The Online screen's decisions, without the network or the screen: going
// online with the player's name (the key file's key signs every request),
// the player's rating, the entries (Quick match, Watch a live match, The top
// ten, Back), waiting for an opponent, the verdict of a rated match, the
// list of live matches (or a room code typed), the top ten. The connection
// is behind LadderLine (the shell's LadderClient; tests script one). The
// rated match and the watching are screens the shell opens when a pass asks
// for them; it tells the lobby afterwards (played, watched).
#include "core/FieldEdit.h"
#include "core/KeyEdges.h"
#include "ladder/LadderClient.h"

#include <cstdint>
#include <string>
#include <vector>

enum class OnlineInk { Black, White, Yellow, Red, Green };

struct OnlineLine {
    std::string text;
    OnlineInk ink = OnlineInk::Black;
    bool operator==(const OnlineLine&) const = default;
};

struct OnlineView {
    std::vector<OnlineLine> lines;
    std::string hint;
    bool operator==(const OnlineView&) const = default;
};

// The room code field is this wide.
constexpr int ONLINE_CODE_WIDTH = 16;
// Going online gives up after this long without the ladder's answer.
constexpr std::uint64_t ONLINE_CONNECT_MS = 10000;
// The list of live matches is asked for again this often.
constexpr std::uint64_t ONLINE_LIVE_REFRESH_MS = 2000;

// What a rated match came to, as the Online screen hears of it afterwards.
struct OnlinePlayed {
    std::vector<std::uint8_t> recording;        // empty: the two games never met
    std::uint8_t ending = LADDER_ENDED_NO_PATH; // as this side says (LadderEnding)
    bool sent = false;  // the recording already went to the ladder (a match played out)
    bool rated = false; // and its verdict already came (shown on the results screen)
    LadderMessage verdict;
};

class OnlineLobby {
  public:
    enum class Stage { Connecting, Failed, Menu, Queued, Playing, Verdict, Live, Top };
    enum Entry { QUICK_MATCH, WATCH, TOP_TEN, BACK, ENTRY_COUNT };

    // server: as the player set it ("" when none is set); name: the player
    // this computer goes online as.
    OnlineLobby(LadderLine& line, std::string server, std::string name);

    struct Pass {
        std::vector<std::string> messages; // message bands to show first, in order
        bool draw = false;                 // draw view() now
        bool leave = false;                // the screen closes (then close())
        bool play = false;                 // paired: play the rated match (paired)
        bool watch = false;                // watch the live match of code
        LadderMessage paired;
        std::string code;
    };
    Pass open(const ScreenKeys& keys, std::uint64_t nowMs);
    Pass pass(const ScreenKeys& keys, KeyBuffer& typed, std::uint64_t nowMs);
    // After the rated match: its recording (empty when the two games never
    // met) and how this side says it ended go to the ladder unless they went
    // already; the verdict is awaited, or taken as it came.
    void played(const OnlinePlayed& played, std::uint64_t nowMs);
    // After watching: back at the list of live matches.
    void watched(std::uint64_t nowMs);
    // The screen closes: a wait for an opponent is called off.
    void close();

    Stage stage() const { return stage_; }
    const OnlineView& view() const { return view_; }
    int choice() const { return choice_; }
    // The player's standing as the ladder last told it (ACCOUNT, RATED).
    std::int32_t ratingTenths() const { return account_.rating; }

  private:
    void handle(const LadderMessage& m, Pass& out, std::uint64_t nowMs);
    void takeVerdict(const LadderMessage& rated);
    void ask(std::uint8_t type);
    void fail(const std::string& why, Pass& out);
    OnlineView makeView(std::uint64_t nowMs) const;

    LadderLine& line_;
    std::string server_;
    std::string name_;
    Stage stage_ = Stage::Connecting;
    bool helloSent_ = false;
    std::uint64_t openedMs_ = 0;
    std::uint64_t queuedMs_ = 0;
    std::uint64_t liveAskedMs_ = 0;
    int choice_ = 0;
    int liveChoice_ = 0; // in the list of live matches (the code field last)
    LadderMessage account_;
    LadderMessage paired_;
    std::string verdict_; // the last rated match's line
    std::string failure_; // why going online failed
    std::vector<LadderLiveEntry> live_;
    std::vector<LadderListEntry> top_;
    std::string code_; // the room code field
    int cursor_ = 0;
    KeyEdges keys_;
    bool fresh_ = true;
    OnlineView view_;
    bool drawn_ = false;
};

// A rating as the screens show it: one decimal, "?" while provisional.
std::string onlineRatingText(std::int32_t tenths, bool provisional);
// The line a verdict (RATED) is shown as: the rating change, or why nothing
// changed.
std::string onlineVerdictText(const LadderMessage& rated);
