// GameState holds each fact once: the sound follows the tuning and the sound
// driver's state without copies, and the two player lists keep their orders.
#include "ShellFixture.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>

namespace {

std::vector<std::string> namesOf(const std::vector<PlayerRecord*>& list) {
    std::vector<std::string> names;
    for (const PlayerRecord* record : list)
        names.push_back(record->name);
    return names;
}

class Facts : public ::testing::Test {
  protected:
    void SetUp() override { game = makeDrawingGameState(32, false); }
    void TearDown() override {
        releaseDrawingGameState(*game);
        std::remove("players.fvs");
        quitFlag = false;
    }
    std::unique_ptr<GameState> game;
};

TEST_F(Facts, TheSoundReadsTheTuningAndTheDriverStateWhereTheyAre) {
    // Green's panel lamp at x = 36 pans 14, or 241 with the sides swapped.
    game->stage().tuning().reverseStereo = false;
    EXPECT_EQ(game->stage().sound().panFor(36.0f), 14);
    game->stage().tuning().reverseStereo = true;
    EXPECT_EQ(game->stage().sound().panFor(36.0f), 241);
    // A tuning file read later is heard at once.
    game->stage().tuning() = Constants{};
    EXPECT_EQ(game->stage().sound().panFor(36.0f), 14);

    game->stage().sound().enabled = true;
    EXPECT_TRUE(game->soundEnabled());
    game->stage().sound().enabled = false;
    EXPECT_FALSE(game->soundEnabled());
}

TEST_F(Facts, ChoosePlayersListsByNameAndScoresByRank) {
    // Dan has the best results, Ann the fewest.
    std::ofstream("players.fvs") << "0 0 3 Cid             \n"
                                 << "5 1 6 Dan             \n"
                                 << "0 0 2 Ann             \n"
                                 << "2 0 4 Bob             \n";
    game->initScoreboard();
    ASSERT_FALSE(quitFlag.load());
    using Names = std::vector<std::string>;
    EXPECT_EQ(namesOf(game->players().byName()), (Names{"Ann", "Bob", "Cid", "Dan"}));
    EXPECT_EQ(namesOf(game->players().byRank()), (Names{"Dan", "Bob", "Ann", "Cid"}));
    EXPECT_EQ(game->players().greenName(), "Ann");
    EXPECT_EQ(game->players().redName(), "Bob");
}

} // namespace
