// ferrovox-sim: the headless match runner. It runs the game's own match code
// from the game's start state, one logic update after another as fast as it
// can, without display or sound, and prints what happened.
#include "LadderRun.h"
#include "LocalRun.h"
#include "NetRun.h"
#include "SimOptions.h"
#include "SimShared.h"

#include "arena/Arena.h"
#include "config/Constants.h"
#include "shell/GameFolders.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// Printed whole by run() for --help. The pieces join into one string, so every printed line needs
// its own \n. The figures are typed by hand and don't follow the code: the ".012345B" alphabet and
// the 19 by 25 size describe what dumpArena() prints, the 21 constants are CONSTANT_COUNT, and the
// exit codes are the values returned below. A change to one of these needs the same change here.
const char* const USAGE =
    "ferrovox-sim: the headless Ferrovox match runner.\n"
    "It reads the rock images from the game's gfx/ folder: the one beside it in a\n"
    "game folder, PREFIX/share/ferrovox/gfx/ when installed as PREFIX/bin/ferrovox-sim.\n"
    "\n"
    "  ferrovox-sim --constants [--config FILE]\n"
    "      Reads FILE as the game reads constants.cfg (defaults without FILE; nothing\n"
    "      is written), repairs the values and prints the 21 constants in the file's\n"
    "      order and format.\n"
    "  ferrovox-sim --arena FILE --dump-arena\n"
    "      Loads the arena (the random generator started afresh) and prints 19 rows of\n"
    "      25 tiles (\".012345B\" for kinds 0 to 7), 19 rows of 25 mirror flags (0/1),\n"
    "      then \"green ROW COL\" and \"red ROW COL\". Exit code 1 when it cannot be loaded.\n"
    "  ferrovox-sim --arena FILE [--config FILE] [--script FILE] [--updates N]\n"
    "               [--every K] [--events] [--tiles] [--hash-every K] [--gfx DIR]\n"
    "               [--green-ai LEVEL] [--red-ai LEVEL] [--ai-seed N]\n"
    "      Loads the arena as above, puts both tanks on their start cells, starts a\n"
    "      match and runs logic updates until the match would end (run-out over or ESC\n"
    "      released) or N updates have run. After update I (from 0; with --every K only\n"
    "      when I is a multiple of K, and always after the last) it prints\n"
    "        tick I left L green X Y BODY GUN SPEED LEVER HEAT ARMOR RELOAD\n"
    "             red X Y BODY GUN SPEED LEVER HEAT ARMOR RELOAD shots S particles P\n"
    "      (one line; L is the match clock as the update saw it, S and P the live shots\n"
    "      and particles). --events prints every sound call of an update before its\n"
    "      line:\n"
    "        sound play ID PAN VOL FREQ LOOP VOICE | sound adjust ID PAN VOL FREQ LOOP\n"
    "        sound stop ID | sound move VOICE VOL PAN | sound voicestop VOICE\n"
    "      (voices numbered from 0 in the order of the plays). --tiles prints, before\n"
    "      the tick line, \"tile I ROW COL KIND\" for every arena cell that update I\n"
    "      changed (a shot wearing rock down; KIND as in --dump-arena). At the end:\n"
    "        result over O timeup T winner W flawless F updates N\n"
    "      --hash-every K prints \"hash I HEX\" after the tick line of update I when I\n"
    "      is a multiple of K, and after the last: HEX is the 16-digit state hash of the\n"
    "      match (tanks, shots, particles, arena cells, clock, random generator).\n"
    "      --gfx DIR reads the rock images from DIR instead.\n"
    "      --green-ai LEVEL and --red-ai LEVEL give that tank to a computer opponent\n"
    "      (LEVEL: rookie, veteran, ace or master, any case); a tank without one\n"
    "      follows the key script. --ai-seed N (default 1) seeds the computer\n"
    "      opponents' own random stream: the same seed plays the same match.\n"
    "      --record FILE writes the replay of the match to FILE (docs/replay-format.md).\n"
    "  ferrovox-sim --replay FILE [--every K] [--events] [--hash-every K] [--gfx DIR]\n"
    "      Plays a recorded match back from its own starting state (tuning, arena,\n"
    "      random generator) and prints the same lines as the live run did. Every\n"
    "      recorded state hash is compared as the playback reaches it: at the first\n"
    "      that differs the runner prints \"mismatch I recorded HEX now HEX\" and ends\n"
    "      with exit code 3; a result other than the recorded one is exit code 3 too.\n"
    "  ferrovox-sim --replay FILE --gif OUT.gif [--from S] [--to S] [--scale 0.5|1]\n"
    "      Also draws the match from second S (default 0) to second S (default the\n"
    "      end) with the game's own drawing code and images (its gfx/ folder, as\n"
    "      above) into an animated GIF at 15 frames per second (frame I shows the\n"
    "      match after update FROM + 2*I at 30 updates per second), at half size\n"
    "      (--scale 0.5, the default) or full size (--scale 1). A progress line goes\n"
    "      to standard error; tick lines are printed only when --every asks for them.\n"
    "      A clip holds at most 9000 frames (ten minutes) and 64 MB: it stops there,\n"
    "      saying so, and the playback is checked to its end.\n"
    "  ferrovox-sim --net-host PORT --arena FILE [--config FILE] [OPTIONS]\n"
    "  ferrovox-sim --net-join HOST:PORT [OPTIONS]\n"
    "      One side of a network match over UDP: the host (green) listens on PORT,\n"
    "      the guest (red) connects to it; the host's arena, tuning and --updates are\n"
    "      used by both. Each side's tank is driven by its own --script (either key\n"
    "      set) or by a computer driver (--green-ai LEVEL on the host, --red-ai LEVEL\n"
    "      on the guest, seeded by --ai-seed N; a side drives only its own tank),\n"
    "      paced at the logic rate like the game. The usual tick, hash and\n"
    "      result lines are printed once their update is final, so both sides print\n"
    "      the same. --name NAME is the player's name; --net-delay N fixes the input\n"
    "      delay (default: 0, or 1 above 60 ms round trip for a key script; 0 for a\n"
    "      computer driver); --net-stats prints the\n"
    "      measurements to stderr; --net-log FILE writes the network's log lines\n"
    "      (refused packets among them) to FILE; --net-junk N sends N junk packets\n"
    "      to the other game every update (to test it); --net-bad-hash U sends this\n"
    "      side's state hash of update U altered (to test a disagreement, which\n"
    "      stops the match on both); --net-bad-ack makes every controls packet\n"
    "      acknowledge updates no game has sent (a hostile peer, to test it).\n"
    "      --record FILE writes this side's replay of the\n"
    "      match, also when it stops on a disagreement or a lost connection (then\n"
    "      with the updates both games agreed on). Exit code 3 when the connection\n"
    "      fails or the games disagree (the reason on stderr).\n"
    "  ferrovox-sim --net-host-room SERVER[:PORT] --arena FILE [OPTIONS]\n"
    "  ferrovox-sim --net-join-room SERVER[:PORT] CODE [OPTIONS]\n"
    "      The same match through home routers, met at the meeting service SERVER\n"
    "      (ferrovox-meet, port 27532 by default): the host prints \"room CODE\" as\n"
    "      soon as the room exists, the guest joins with that code; once a path is\n"
    "      open each prints \"path direct\" or \"path relayed\", then the lines\n"
    "      above. --net-local ADDRESS (repeatable) offers only these local\n"
    "      addresses. Exit code 1 when the code is unknown, expired or taken, or\n"
    "      no meeting service answers (within 10 s); 3 when no path opens.\n"
    "      With --net-host-room, --watch-through LADDER[:PORT] lets the match be\n"
    "      watched through that ladder service (unrated): its start, its final\n"
    "      updates and its end are sent there under the room's code.\n"
    "  ferrovox-sim --ladder SERVER[:PORT] --name NAME [--key FILE] [OPTIONS]\n"
    "      One quick match on the ladder service SERVER (ferrovox-ladder, port 27600\n"
    "      by default), signed with the key in FILE (default ladder.key, made when\n"
    "      missing, readable by its owner only): prints \"account NAME rating R\n"
    "      deviation D matches M\", queues, prints \"paired MATCH host|guest arena A\n"
    "      against NAME R after S s\", plays the match through the meeting service\n"
    "      the ladder names on the arena it drew (the lines of a network match), sends\n"
    "      its final updates every second while it plays (the proof of its own\n"
    "      controls), sends the recording and prints the verdict: \"ladder\n"
    "      change|held|nothing rating B -> A (+C) deviation ...: REASON\".\n"
    "      --green-ai or --red-ai LEVEL gives the tank to a computer whichever side\n"
    "      it plays; --no-watching keeps a hosted match from spectators;\n"
    "      --ladder-wait S (default 120) bounds the waits.\n"
    "      To test the ladder: --ladder-alter-control U sends the recording with one\n"
    "      control of update U changed, --ladder-claim-winner W claiming winner W\n"
    "      (0 green, 1 red, 2 a draw, other: a result the match did not have),\n"
    "      --ladder-forge-other with the other tank's\n"
    "      controls made up (the match played again with it left alone),\n"
    "      --ladder-silent sends none (it prints \"silent: no recording sent\").\n"
    "  ferrovox-sim --spectate SERVER[:PORT] CODE [--every K] [--hash-every K]\n"
    "      Watches the live match of CODE through the ladder service, a couple of\n"
    "      seconds behind, and prints the tick, hash and result lines its players\n"
    "      print. Exit code 3 when the match breaks off.\n"
    "\n"
    "Key scripts: lines \"UPDATE KEY down|up\"; the key is down from update UPDATE on\n"
    "until a later line lifts it. Blank lines and lines starting with # are ignored.\n"
    "KEY is one of Q W A S E D U I J K O L 7_PAD 8_PAD 4_PAD 5_PAD 9_PAD 6_PAD ESC.\n"
    "A bad line is reported with its number and exit code 2.\n"
    "\n"
    "Exit codes: 0 done; 1 an arena, image or replay could not be loaded (a bad\n"
    "replay is named with the byte where it goes wrong) or a file could not be\n"
    "written, the arena has no start cell for a tank, or the shot store could not be\n"
    "made; 2 bad command line or script; 3 a replay played otherwise than recorded,\n"
    "or a network connection failed.\n"
    "The runner writes no file unless --record, --gif or --net-log asks for one.\n";

// Returns exit code 2 so that a caller can report and leave in one statement. The message goes to
// stderr, which keeps stdout for results, and is passed as an argument to the format, so a percent
// sign in an option's text prints as it is.
int usageError(const std::string& what) {
    std::fprintf(stderr, "ferrovox-sim: %s (see --help)\n", what.c_str());
    return 2;
}

// Expects constants that have been through readTuning(), whose last step is validateConstants():
// the values printed are then the repaired ones, which can differ from those in the file.
int printConstants(const Constants& c) {
    for (int i = 0; i < CONSTANT_COUNT; ++i)
        std::printf("%s\n", constantLine(c, i).c_str());
    // Becomes the exit code, as with dumpArena(), so run() can return the call directly.
    return 0;
}

// Prints an arena that loadArena() has already filled: the tile grid, the mirror grid, then the
// two start cells. Nothing separates the sections, so a reader of the output finds them by
// counting rows.
int dumpArena(const Arena& arena) {
    // Indexed by tile kind. The digit shown is one less than the kind: kind 0 gives '.', kind 1
    // gives '0', kind 6 gives '5' and kind 7 gives 'B'.
    static const char KIND_CHARACTERS[] = ".012345B";
    for (int r = 0; r < ARENA_ROWS; ++r) {
        // One character more than the columns, for the terminator that printf's %s needs.
        char line[ARENA_COLUMNS + 1];
        for (int c = 0; c < ARENA_COLUMNS; ++c) {
            int kind = arena.tileAt(r, c);
            // The range test comes before the lookup, so a kind such as -1 or 8 never indexes
            // outside the table. It prints '?' instead, which keeps the row at its full width.
            line[c] = kind >= 0 && kind <= 7 ? KIND_CHARACTERS[kind] : '?';
        }
        line[ARENA_COLUMNS] = '\0';
        std::printf("%s\n", line);
    }
    for (int r = 0; r < ARENA_ROWS; ++r) {
        char line[ARENA_COLUMNS + 1];
        for (int c = 0; c < ARENA_COLUMNS; ++c)
            line[c] = arena.isMirrored(r, c) ? '1' : '0';
        line[ARENA_COLUMNS] = '\0';
        std::printf("%s\n", line);
    }
    // Row before column, counted from 0 like the indices of both grids.
    std::printf("green %d %d\n", arena.greenStart.row, arena.greenStart.column);
    std::printf("red %d %d\n", arena.redStart.row, arena.redStart.column);
    return 0;
}

// What a network or ladder side takes from the local match's options.
void takeLocalOptions(const RunOptions& o, NetRunOptions& n) {
    // Copies only what means the same for either side. The arena and the computer driver depend on
    // the side or the mode, so runNetwork() and runLadder() settle those themselves. A new option
    // that network matches should share has to be added here.
    n.config = o.config;
    n.script = o.script;
    n.gfx = o.gfx;
    // The -1 of an option not given is passed on unchanged.
    n.updates = o.updates;
    n.every = o.every;
    n.hashEvery = o.hashEvery;
    n.record = o.record;
    // Narrowing keeps the low 32 bits: a seed of 4294967297 would arrive as 1.
    n.aiSeed = static_cast<std::uint32_t>(o.aiSeed);
}

// Completes the network options in place from the local ones, then starts the match. The usage
// checks all come before the start, so a wrong combination returns 2 with no match begun.
int runNetwork(CommandLine& line) {
    RunOptions& o = line.run;
    NetRunOptions& n = line.network;
    // Only the host must name an arena, since its arena is used by both sides. For a guest that
    // gave none, the pointer assigned below is null.
    if (n.host && !o.arena)
        return usageError("--net-host needs --arena FILE");
    n.arena = o.arena;
    takeLocalOptions(o, n);
    // Each side drives only its own tank: the host green, the guest red.
    if (o.ai[n.host ? 1 : 0])
        return usageError(n.host ? "--net-host drives the green tank: --red-ai belongs to "
                                   "the guest"
                                 : "--net-join drives the red tank: --green-ai belongs to "
                                   "the host");
    // Index 0 is green and 1 is red, the opposite choice to the check just above. A guest given
    // --red-ai passes that check because ai[0] is false, then takes ai[1] and its level.
    n.ai = o.ai[n.host ? 0 : 1];
    n.aiLevel = o.aiLevel[n.host ? 0 : 1];
    // Has to follow the assignment of n.ai, which by now speaks for this side's own tank. A side
    // with neither a script nor a computer passes.
    if (n.ai && o.script)
        return usageError("a network side is driven by --script or by its computer "
                          "driver, not both");
    // Spectators find the match under its room's code, so a guest, or a host with no meeting
    // service in n.meet, is refused.
    if (!line.watchThrough.empty()) {
        if (!n.host || n.meet.empty())
            return usageError("--watch-through feeds a match hosted with --net-host-room");
        return runWatchableNetMatch(line.watchThrough, n);
    }
    return runNetMatch(n);
}

// Builds the same network options as runNetwork(), but leaves n.arena alone and doesn't tie a
// computer to one colour, because both the arena and the side are drawn by the service.
int runLadder(CommandLine& line) {
    RunOptions& o = line.run;
    NetRunOptions& n = line.network;
    // run() tests for the ladder before it tests line.net, so a command line with both arrives
    // here and is refused instead of one of them being dropped silently.
    if (line.net || o.arena)
        return usageError("--ladder plays on the arena the ladder draws, through its meeting "
                          "service: no --arena or --net-... address");
    takeLocalOptions(o, n);
    // The ladder draws the side: a computer drives whichever tank it is.
    n.ai = o.ai[0] || o.ai[1];
    // Green's level wins when both are given: --green-ai ace with --red-ai rookie plays as ace on
    // either side. With neither, this copies red's default level while n.ai stays false.
    n.aiLevel = o.ai[0] ? o.aiLevel[0] : o.aiLevel[1];
    if (n.ai && o.script)
        return usageError("a ladder side is driven by --script or by its computer driver, not "
                          "both");
    return runLadderMatch(line.ladder, n);
}

// What the options ask for, once they are read.
int run(CommandLine& line) {
    // The modes below are tried in order of precedence and the first that matches returns the exit
    // code. Moving one changes which message or action a mixed command line gets.
    const RunOptions& o = line.run;
    // Comes first because reading stops at --help: the options after it were never read, so the
    // rest of the line can't be judged.
    if (line.help) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (line.constants) {
        if (o.arena || line.dumpArena)
            return usageError("--constants takes no arena");
        Constants c;
        // Fails only for a file that is there but can't be opened for reading. A missing file, or
        // one whose contents readConstants() rejects, leaves the defaults, which are then printed
        // with exit code 0.
        if (!readTuning(o.config, c))
            return 1;
        return printConstants(c);
    }
    // A non-empty server name is what selects this mode, and the ladder below is selected the same
    // way.
    if (!line.spectate.empty())
        return runSpectator(line.spectate, line.watchCode, o.gfx, o.every, o.hashEvery);
    if (!line.ladder.server.empty())
        return runLadder(line);
    if (line.net)
        return runNetwork(line);
    // Stands before the replay and arena branches, so --arena with --gif is refused here instead
    // of playing a match that yields no clip.
    if (o.gif && !o.replay)
        return usageError("--gif draws a replay: give --replay FILE");
    if (o.replay) {
        // A replay brings its own start and controls, so anything that would replace them is
        // refused. updates is -1 until given, hence a test against 0 and not for truth. Options
        // that shape the output, such as --every and --hash-every, remain allowed.
        if (o.arena || line.dumpArena || o.script || o.config || o.record || o.updates >= 0 ||
            o.ai[0] || o.ai[1])
            return usageError("--replay takes no arena, tuning, script, computer, record or update "
                              "count: they come from the replay");
        return runLocalMatch(o);
    }
    // Also catches --dump-arena on its own. Past this point o.arena is not null.
    if (!o.arena)
        return usageError("nothing to do: give --constants, --arena FILE or --replay FILE");
    // Needs neither tuning nor images, so only the arena is loaded. loadArena() prints its own
    // message, which leaves just the exit code to return.
    if (line.dumpArena) {
        Arena arena;
        if (!loadArena(o.arena, arena))
            return 1;
        return dumpArena(arena);
    }
    // The same function as for a replay, here with an arena and no replay.
    return runLocalMatch(o);
}

} // namespace

// The order matters: stdout gets its buffer before anything is printed, and the default image
// folder is set before the options are read, so that --gfx can replace it.
int main(int argc, char** argv) {
    // Static because stdout is flushed at exit, after main has returned, when a local array would
    // no longer exist.
    static char buffer[1 << 16];
    // Full buffering makes the many tick lines cheap, but they come out in blocks even on a
    // terminal. Code whose line must be seen at once has to flush stdout.
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);

    CommandLine line;
    // parseCommandLine() keeps what the line held for options not given, so this value survives
    // unless --gfx names another folder.
    line.run.gfx = joinPath(locateGameFolders().dataFolder, "gfx/");
    std::string error;
    // After a failure the line may be only partly filled in, so it is not used.
    if (!parseCommandLine(argc, argv, line, error))
        return usageError(error);
    return run(line);
}
