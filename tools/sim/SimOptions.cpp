/*
 * Reads the runner's command line into a CommandLine. A table holds each option's name, the number
 * of texts that follow it, its usage error and a small function that checks and stores those
 * texts. The parser looks each argument up there, calls the function and skips the texts it used,
 * stopping at the first argument that is unknown or refused. Options are applied in the order
 * given, so a later one can overwrite what an earlier one stored.
 */
#include "SimOptions.h"

#include "net/EnetTransport.h"
#include "net/Protocol.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

using Values = char* const*;

// One option. `values` texts follow it on the command line; `error` is the
// usage error when they are missing or `apply` refuses them (with
// `listsLevels` the computer levels are named after it).
struct Option {
    const char* name;
    int values;
    // May be null only where `apply` cannot return false, since the parser assigns it to a
    // std::string. An option without values cannot fail for missing ones, so its function just has
    // to return true.
    const char* error;
    // `v` points straight into argv, so a `const char*` stored from it is good only as long as
    // argv is.
    bool (*apply)(CommandLine& line, Values v);
    bool listsLevels = false;
};

// The bounds must fit an int, as the cast is not checked again. `out` keeps its old value on
// failure.
bool count(const char* text, std::int64_t minimum, std::int64_t maximum, int& out) {
    std::int64_t v = 0;
    if (!parseCount(text, minimum, maximum, v))
        return false;
    out = static_cast<int>(v);
    return true;
}

bool seconds(const char* text, double& out) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // `end == text` means no number was read, as with an empty text, and a character left at `end`
    // refuses "5s". The negated comparison also refuses NaN, for which every comparison is false,
    // and the upper bound refuses infinity.
    if (end == text || *end != '\0' || !(v >= 0.0) || v > 1e7)
        return false;
    out = v;
    return true;
}

// `tank` is 0 for green and 1 for red. The flag is set even when the level is refused, but then
// the whole command line fails.
bool aiLevel(CommandLine& line, int tank, const char* text) {
    line.run.ai[tank] = true;
    return parseAiLevel(text, line.run.aiLevel[tank]);
}

constexpr std::int64_t NO_LIMIT = INT64_MAX;

const Option OPTIONS[] = {
    // What to do.
    {"--help", 0, nullptr, [](CommandLine& l, Values) { return l.help = true; }},
    {"-h", 0, nullptr, [](CommandLine& l, Values) { return l.help = true; }},
    {"--constants", 0, nullptr, [](CommandLine& l, Values) { return l.constants = true; }},
    {"--dump-arena", 0, nullptr, [](CommandLine& l, Values) { return l.dumpArena = true; }},
    {"--replay", 1, "--replay needs a file",
     [](CommandLine& l, Values v) { return (l.run.replay = v[0]) != nullptr; }},
    // The match.
    {"--arena", 1, "--arena needs a file",
     [](CommandLine& l, Values v) { return (l.run.arena = v[0]) != nullptr; }},
    {"--config", 1, "--config needs a file",
     [](CommandLine& l, Values v) { return (l.run.config = v[0]) != nullptr; }},
    {"--script", 1, "--script needs a file",
     [](CommandLine& l, Values v) { return (l.run.script = v[0]) != nullptr; }},
    {"--updates", 1, "--updates needs a whole number from 0",
     [](CommandLine& l, Values v) { return parseCount(v[0], 0, NO_LIMIT, l.run.updates); }},
    {"--green-ai", 1, "--green-ai needs a level: ",
     [](CommandLine& l, Values v) { return aiLevel(l, 0, v[0]); }, true},
    {"--red-ai", 1, "--red-ai needs a level: ",
     [](CommandLine& l, Values v) { return aiLevel(l, 1, v[0]); }, true},
    {"--ai-seed", 1, "--ai-seed needs a whole number from 0 to 4294967295",
     [](CommandLine& l, Values v) { return parseCount(v[0], 0, 4294967295LL, l.run.aiSeed); }},
    {"--gfx", 1, "--gfx needs a folder",
     [](CommandLine& l, Values v) {
         l.run.gfx = v[0];
         // The folder is stored ready for a file name to be appended: "data" becomes "data/",
         // while "data/" and an empty text stay as they are.
         if (!l.run.gfx.empty() && l.run.gfx.back() != '/')
             l.run.gfx += '/';
         return true;
     }},
    {"--record", 1, "--record needs a file",
     [](CommandLine& l, Values v) { return (l.run.record = v[0]) != nullptr; }},
    // What is printed.
    {"--every", 1, "--every needs a whole number from 1",
     [](CommandLine& l, Values v) {
         l.run.everyGiven = true;
         return parseCount(v[0], 1, NO_LIMIT, l.run.every);
     }},
    {"--hash-every", 1, "--hash-every needs a whole number from 1",
     [](CommandLine& l, Values v) { return parseCount(v[0], 1, NO_LIMIT, l.run.hashEvery); }},
    {"--events", 0, nullptr, [](CommandLine& l, Values) { return l.run.events = true; }},
    {"--tiles", 0, nullptr, [](CommandLine& l, Values) { return l.run.tiles = true; }},
    // Clips.
    {"--gif", 1, "--gif needs a file",
     [](CommandLine& l, Values v) { return (l.run.gif = v[0]) != nullptr; }},
    {"--from", 1, "--from and --to need seconds from 0",
     [](CommandLine& l, Values v) { return seconds(v[0], l.run.gifFrom); }},
    {"--to", 1, "--from and --to need seconds from 0",
     [](CommandLine& l, Values v) { return seconds(v[0], l.run.gifTo); }},
    {"--scale", 1, "--scale is 0.5 or 1",
     [](CommandLine& l, Values v) {
         // The scale is kept as a divisor, "1" giving 1 and "0.5" giving 2. Texts are compared,
         // not numbers, so "1.0" and ".5" are refused by the next line.
         l.run.gifShrink = std::strcmp(v[0], "1") == 0 ? 1 : 2;
         return std::strcmp(v[0], "0.5") == 0 || std::strcmp(v[0], "1") == 0;
     }},
    // Network matches.
    {"--net-host", 1, "--net-host needs a port from 1 to 65535",
     [](CommandLine& l, Values v) {
         l.net = l.network.host = true;
         return count(v[0], 1, 65535, l.network.port);
     }},
    {"--net-join", 1, "--net-join needs HOST:PORT",
     [](CommandLine& l, Values v) {
         l.net = true;
         // Cleared explicitly, so that a join given after a host option makes this side the guest.
         l.network.host = false;
         return splitAddress(v[0], DEFAULT_NET_PORT, l.network.address, l.network.port);
     }},
    {"--net-host-room", 1, "--net-host-room needs SERVER[:PORT]",
     [](CommandLine& l, Values v) {
         l.net = l.network.host = true;
         // Kept whole, with its port if there is one; only an empty text is refused here.
         l.network.meet = v[0];
         return *v[0] != '\0';
     }},
    {"--net-join-room", 2, "--net-join-room needs SERVER[:PORT] CODE",
     [](CommandLine& l, Values v) {
         l.net = true;
         l.network.host = false;
         l.network.meet = v[0];
         l.network.code = v[1];
         return *v[0] != '\0';
     }},
    {"--net-local", 1, "--net-local needs an address",
     [](CommandLine& l, Values v) {
         // Can be given several times, each adding one more address.
         l.network.locals.push_back(v[0]);
         return true;
     }},
    {"--name", 1, "--name needs a name",
     [](CommandLine& l, Values v) {
         l.network.name = v[0];
         return true;
     }},
    {"--net-delay", 1, "--net-delay needs a whole number from 0 to 4",
     [](CommandLine& l, Values v) { return count(v[0], 0, 4, l.network.inputDelay); }},
    {"--net-protocol", 1, "--net-protocol needs a whole number",
     [](CommandLine& l, Values v) { return count(v[0], 0, 65535, l.network.protocol); }},
    {"--net-version", 1, "--net-version needs a text",
     [](CommandLine& l, Values v) {
         l.network.version = v[0];
         return true;
     }},
    {"--net-stats", 0, nullptr, [](CommandLine& l, Values) { return l.network.stats = true; }},
    {"--net-log", 1, "--net-log needs a file",
     [](CommandLine& l, Values v) {
         l.network.log = v[0];
         return true;
     }},
    {"--net-junk", 1, "--net-junk needs a whole number from 0 to 100",
     [](CommandLine& l, Values v) { return count(v[0], 0, 100, l.network.junk); }},
    {"--net-bad-ack", 0, nullptr, [](CommandLine& l, Values) { return l.network.badAck = true; }},
    {"--net-bad-hash", 1, "--net-bad-hash needs an update number",
     [](CommandLine& l, Values v) { return parseCount(v[0], 0, NO_LIMIT, l.network.badHash); }},
    // The ladder.
    {"--ladder", 1, "--ladder needs SERVER[:PORT]",
     [](CommandLine& l, Values v) {
         l.ladder.server = v[0];
         return *v[0] != '\0';
     }},
    {"--key", 1, "--key needs a file",
     [](CommandLine& l, Values v) {
         l.ladder.keyFile = v[0];
         return *v[0] != '\0';
     }},
    {"--no-watching", 0, nullptr,
     [](CommandLine& l, Values) { return !(l.ladder.watchable = false); }},
    {"--ladder-wait", 1, "--ladder-wait needs seconds from 1 to 3600",
     [](CommandLine& l, Values v) { return count(v[0], 1, 3600, l.ladder.waitSeconds); }},
    {"--ladder-alter-control", 1, "--ladder-alter-control needs an update number",
     [](CommandLine& l, Values v) { return parseCount(v[0], 0, NO_LIMIT, l.ladder.alterUpdate); }},
    {"--ladder-claim-winner", 1,
     "--ladder-claim-winner needs 0 (green), 1 (red), 2 (a draw) or other",
     [](CommandLine& l, Values v) {
         // Tested before the number, because `count` would refuse the word.
         if (std::strcmp(v[0], "other") == 0) {
             l.ladder.claimWinner = CLAIM_OTHER_RESULT;
             return true;
         }
         int w = 0;
         if (!count(v[0], 0, 2, w))
             return false;
         // A draw is typed as 2 but stored as -1; 0 and 1 are stored unchanged.
         l.ladder.claimWinner = w == 2 ? -1 : w;
         return true;
     }},
    {"--ladder-forge-other", 0, nullptr,
     [](CommandLine& l, Values) { return l.ladder.forgeOther = true; }},
    {"--ladder-silent", 0, nullptr, [](CommandLine& l, Values) { return l.ladder.silent = true; }},
    {"--watch-through", 1, "--watch-through needs SERVER[:PORT]",
     [](CommandLine& l, Values v) {
         l.watchThrough = v[0];
         return *v[0] != '\0';
     }},
    {"--spectate", 2, "--spectate needs SERVER[:PORT] CODE",
     [](CommandLine& l, Values v) {
         l.spectate = v[0];
         l.watchCode = v[1];
         return *v[0] != '\0';
     }},
};

// Matches the whole name, so shortened options are not found. Null means unknown; otherwise the
// result points into the static table.
const Option* findOption(const char* name) {
    for (const Option& option : OPTIONS)
        if (std::strcmp(option.name, name) == 0)
            return &option;
    return nullptr;
}

} // namespace

bool parseCount(const char* text, std::int64_t minimum, std::int64_t maximum, std::int64_t& out) {
    // An empty text has to be refused here: strtoll would return 0 with `end` at the terminator,
    // and it would pass as a zero.
    if (!text || !*text)
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an old error would otherwise refuse a
    // good number.
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    // "12x" stops at the x and "abc" at its first letter, so both leave text at `end`. Both bounds
    // are themselves allowed.
    if (errno != 0 || *end != '\0' || v < minimum || v > maximum)
        return false;
    out = v;
    return true;
}

// On false, `error` holds the message and `line` keeps whatever was stored before the failure.
bool parseCommandLine(int argc, char** argv, CommandLine& line, std::string& error) {
    // Help ends the reading at once, so mistakes after it are not reported, while those before it
    // still are.
    for (int i = 1; i < argc && !line.help; ++i) {
        const Option* option = findOption(argv[i]);
        if (!option) {
            error = std::string("unknown option ") + argv[i];
            return false;
        }
        // The values must fit before `apply` may read them. With argc 3, "--arena" at index 1 has
        // its file at 2, but at index 2 it gives 2 + 1 >= 3 and is refused.
        if (i + option->values >= argc || !option->apply(line, argv + i + 1)) {
            error = option->error;
            if (option->listsLevels)
                error += aiLevelChoices();
            return false;
        }
        // Skips the values only; the loop's own step passes the option name. A value is thus never
        // looked up as an option, and "--name --help" sets the name to "--help".
        i += option->values;
    }
    return true;
}
