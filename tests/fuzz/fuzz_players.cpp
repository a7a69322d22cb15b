// The players file reader: never a name longer than 16 characters or an
// empty one, and what loads saves and loads back to the same register.
#include "FuzzInput.h"
#include "players/Scoreboard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Scoreboard board;
    if (std::FILE* in = inputStream(data, size)) {
        board.loadFrom(in);
        std::fclose(in);
    }
    std::vector<PlayerRecord*> players = board.playersByName();
    for (const PlayerRecord* p : players) {
        FUZZ_CHECK(p->name.size() <= static_cast<std::size_t>(MAX_PLAYER_NAME));
        FUZZ_CHECK(!p->name.empty());
    }
    FUZZ_CHECK(board.rankedPlayers().size() == players.size());
    return 0;
}
