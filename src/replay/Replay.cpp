/*
 * Converts a recorded match to bytes and back, and reads and writes it as a file. Encoding writes
 * head, runs of controls, state hashes and result in one fixed order, and decoding passes a single
 * Reader through the same four parts. That Reader remembers the first fault with its byte
 * position, and later reads fail without disturbing it. A summary reads only the start of the file
 * and the closing result bytes, which is why the result has a fixed size at the end. Writing
 * decodes its own output first and refuses what would not load.
 */
#include "replay/Replay.h"

#include "config/TuningCodec.h"
#include "core/AtomicFile.h"
#include "core/ByteCodec.h"
#include "core/Files.h"
#include "match/MatchRun.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

const std::uint8_t MAGIC[4] = {'F', 'V', 'R', 'Y'};
constexpr std::int64_t MAX_UPDATES = INT32_MAX;
constexpr std::int32_t MAX_SCREEN = 16384;

// ------------------------------------------------------------------ writing

class Writer : public ByteWriter {
  public:
    explicit Writer(std::vector<std::uint8_t>& out) : ByteWriter(out) {}
    void i32(std::int32_t v) { s32(v); }
    void text(const std::string& s) { shortText(s, REPLAY_MAX_TEXT); }
};

// ------------------------------------------------------------------ reading

// The file's fields, each named for the message that says where a file went
// wrong: the first fault only, later reads all fail.
class Reader : public ByteReader {
  public:
    Reader(const std::uint8_t* data, std::size_t size) : ByteReader(data, size) {}

    // Only the first call records anything, so a later complaint cannot hide the real cause. The
    // position goes to stop(), which makes the base reader count as failed.
    bool fail(std::size_t byte, const std::string& message) {
        if (!failed()) {
            message_ = message;
            stop(byte);
        }
        return false;
    }
    ReplayReadResult error() const {
        ReplayReadResult e;
        e.ok = false;
        e.byte = faultAt();
        switch (fault()) {
        case Fault::Short:
            e.message = std::string("the file ends inside ") + faultWhat() + " (truncated)";
            break;
        case Fault::TooLarge:
            e.message = std::string("a number too large in ") + faultWhat();
            break;
        case Fault::Stopped:
        case Fault::None:
            e.message = message_;
            break;
        }
        return e;
    }

    std::int32_t i32(const char* what) { return s32(what); }
    std::string text(const char* what) { return shortText(what); }
    bool flag(const char* what) {
        // Noted before the read so that the fault names the flag's own byte, not the one after it.
        const std::size_t start = at();
        const std::uint8_t v = u8(what);
        if (v > 1)
            fail(start, std::string("not 0 or 1 in ") + what);
        return v == 1;
    }

  private:
    std::string message_;
};

// The recorded tuning must already be repaired: repairing it again changes
// nothing. The repairs hold the stores at MAX_STORE_SLOTS, the one limit the
// tuning file, the match and the recordings share.
bool tuningIsRepaired(const Constants& c) {
    Constants r = c;
    validateConstants(r);
    return sameTuning(r, c, TuningSet::Every);
}

void readTuning(Reader& r, Constants& c) {
    if (r.failed())
        return;
    const TuningDecode read = decodeTuning(r, TuningSet::Every, c);
    if (read.status == TuningDecode::BadFlag)
        r.fail(read.at, "not 0 or 1 in the tuning");
}

bool cellInside(int row, int column) {
    return row >= 0 && row < ARENA_ROWS && column >= 0 && column < ARENA_COLUMNS;
}

} // namespace

std::string ReplayReadResult::text() const {
    if (ok)
        return "ok";
    if (!atByte)
        return message;
    return "byte " + std::to_string(byte) + ": " + message;
}

std::uint16_t packControls(std::uint8_t green, std::uint8_t red) {
    // Green takes bits 0 to 5 and red bits 6 to 11: green 5 and red 3 give 5 + 192 = 197. The top
    // four bits stay zero, which lets a run's token keep its count from bit 12 up.
    return static_cast<std::uint16_t>((green & 0x3F) | ((red & 0x3F) << 6));
}

std::uint64_t fingerprintBytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

// Nothing in the stream names a field, so this order and these widths must match the decode
// functions exactly; the version byte lets a reader refuse any other layout.
std::vector<std::uint8_t> encodeReplay(const Replay& replay) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(1024 + replay.runs.size() * 3 + replay.hashes.size() * 12);
    Writer w(bytes);
    for (std::uint8_t m : MAGIC)
        w.u8(m);
    w.u8(REPLAY_FORMAT_VERSION);
    w.text(replay.gameVersion);
    w.text(replay.date);
    w.text(replay.arenaName);
    encodeTuning(replay.constants, TuningSet::Every, w);
    w.u16(static_cast<std::uint16_t>(replay.screenWidth));
    w.u16(static_cast<std::uint16_t>(replay.screenHeight));
    w.u32(replay.randomState);
    w.u64(replay.masksFingerprint);
    // Each cell is one byte: the tile in the low three bits, the mirror mark in bit 3. A mirrored
    // tile 5 is 13.
    for (int r = 0; r < ARENA_ROWS; ++r)
        for (int c = 0; c < ARENA_COLUMNS; ++c)
            w.u8(static_cast<std::uint8_t>((replay.arena.tileAt(r, c) & 7) |
                                           (replay.arena.isMirrored(r, c) ? 8 : 0)));
    w.u8(static_cast<std::uint8_t>(replay.arena.greenStart.row));
    w.u8(static_cast<std::uint8_t>(replay.arena.greenStart.column));
    w.u8(static_cast<std::uint8_t>(replay.arena.redStart.row));
    w.u8(static_cast<std::uint8_t>(replay.arena.redStart.column));
    for (const ReplayPlayer& p : replay.players) {
        w.text(p.name);
        w.u8(p.driver.kind);
        w.text(p.driver.label);
        w.u64(p.driver.seed);
    }
    w.varint(static_cast<std::uint64_t>(replay.updates));
    w.varint(replay.runs.size());
    // The count goes in less one, so a run of zero cannot be expressed and run.count must be at
    // least 1. Three updates of controls 197 become 2 * 4096 + 197 = 8389.
    for (const ReplayRun& run : replay.runs)
        w.varint((static_cast<std::uint64_t>(run.count - 1) << 12) | (run.controls & 0xFFF));
    w.varint(replay.hashes.size());
    // Starting at -1 makes the first step 1 when the first hash follows update 0, so a step of
    // zero stays free as a sign of damage.
    std::int64_t previous = -1;
    for (const ReplayHash& h : replay.hashes) {
        w.varint(static_cast<std::uint64_t>(h.update - previous));
        w.u64(h.hash);
        previous = h.update;
    }
    // Five single bytes with nothing after them: readReplaySummary finds the result by counting
    // back from the end of the file, so a change of length here must change RESULT_BYTES too.
    w.u8(replay.result.over ? 1 : 0);
    w.u8(replay.result.timeUp ? 1 : 0);
    w.u8(static_cast<std::uint8_t>(static_cast<std::int8_t>(replay.result.winner)));
    w.u8(replay.result.flawless ? 1 : 0);
    w.u8(replay.result.ending);
    return bytes;
}

namespace {

// Everything before the controls: the mark, versions, date, arena name,
// tuning, screen, generator, arena, players and the update count, each
// checked against what a real match can be.
void decodeHead(Reader& r, std::size_t size, Replay& out) {
    // Clears what an earlier read left in the object, which also leaves runs and hashes empty for
    // a summary.
    out = Replay();
    // Here size is the length of the whole file, while the reader may hold only its first bytes.
    if (size == 0) {
        r.fail(0, "the file is empty");
        return;
    }
    for (std::uint8_t m : MAGIC) {
        const std::size_t at = r.at();
        // A file ending inside the mark keeps the truncation message, because fail() ignores a
        // second fault; a wrong byte gets the message below.
        if (r.u8("the mark") != m || r.failed()) {
            r.fail(at, "not a Ferrovox replay (it does not start with FVRY)");
            return;
        }
    }
    {
        const std::size_t at = r.at();
        const std::uint8_t version = r.u8("the format version");
        if (!r.failed() && version != REPLAY_FORMAT_VERSION)
            r.fail(at, "format version " + std::to_string(version) + ", this game reads version " +
                           std::to_string(REPLAY_FORMAT_VERSION));
    }
    out.gameVersion = r.text("the game version");
    out.date = r.text("the date");
    out.arenaName = r.text("the arena name");

    // The repair check judges the tuning as a whole, so its fault can only point at where the
    // tuning starts.
    const std::size_t tuningAt = r.at();
    readTuning(r, out.constants);
    if (!r.failed() && !tuningIsRepaired(out.constants))
        r.fail(tuningAt, "a tuning value out of its range");

    const std::size_t screenAt = r.at();
    out.screenWidth = r.u16("the screen size");
    out.screenHeight = r.u16("the screen size");
    if (!r.failed() && (out.screenWidth < 1 || out.screenWidth > MAX_SCREEN ||
                        out.screenHeight < 1 || out.screenHeight > MAX_SCREEN))
        r.fail(screenAt, "a screen size of nothing");
    out.randomState = r.u32("the random state");
    out.masksFingerprint = r.u64("the rock images' fingerprint");

    for (int row = 0; row < ARENA_ROWS && !r.failed(); ++row) {
        for (int column = 0; column < ARENA_COLUMNS && !r.failed(); ++column) {
            const std::size_t at = r.at();
            const std::uint8_t cell = r.u8("the arena");
            if (r.failed())
                break;
            if (cell & 0xF0) {
                r.fail(at, "not an arena cell");
                break;
            }
            out.arena.tiles[row][column] = cell & 7;
            out.arena.mirrored[row][column] = (cell & 8) ? 1 : 0;
        }
    }
    {
        const std::size_t at = r.at();
        const int gr = r.u8("the start cells"), gc = r.u8("the start cells");
        const int rr = r.u8("the start cells"), rc = r.u8("the start cells");
        if (!r.failed() && (!cellInside(gr, gc) || !cellInside(rr, rc)))
            r.fail(at, "a start cell outside the arena");
        out.arena.greenStart = Cell{gr, gc};
        out.arena.redStart = Cell{rr, rc};
    }
    for (ReplayPlayer& p : out.players) {
        p.name = r.text("a player's name");
        const std::size_t at = r.at();
        p.driver.kind = r.u8("a player's driver");
        if (!r.failed() && p.driver.kind >= DRIVER_KIND_COUNT)
            r.fail(at, "an unknown kind of driver (" + std::to_string(p.driver.kind) + ")");
        p.driver.label = r.text("a player's driver");
        p.driver.seed = r.u64("a player's driver");
    }

    {
        const std::size_t at = r.at();
        // The tuning bounds the length of a match, so it had to be read and checked first. The
        // fixed ceiling is tested before that bound, and the value fits std::int64_t whenever no
        // fault is set.
        const std::uint64_t updates = r.varint("the update count");
        if (!r.failed() && updates > static_cast<std::uint64_t>(MAX_UPDATES))
            r.fail(at, "more updates than a match can have");
        else if (!r.failed() &&
                 updates > static_cast<std::uint64_t>(longestMatchUpdates(out.constants)))
            r.fail(at, std::to_string(updates) + " updates, its tuning allows at most " +
                           std::to_string(longestMatchUpdates(out.constants)));
        out.updates = static_cast<std::int64_t>(updates);
    }
}

// The result: the last bytes of the file.
constexpr std::size_t RESULT_BYTES = 5;
void decodeResult(Reader& r, Replay& out) {
    const std::size_t at = r.at();
    out.result.over = r.flag("the result");
    out.result.timeUp = r.flag("the result");
    // The winner is a signed byte: 255 reads back as -1, the lowest value accepted.
    out.result.winner = static_cast<std::int8_t>(r.u8("the result"));
    out.result.flawless = r.flag("the result");
    out.result.ending = r.u8("the result");
    if (!r.failed() &&
        (out.result.winner < -1 || out.result.winner > 1 || out.result.ending >= ENDING_COUNT))
        r.fail(at, "not a result");
}

ReplayReadResult okResult() {
    ReplayReadResult ok;
    ok.ok = true;
    return ok;
}

} // namespace

namespace {

// The runs of controls: at least one byte each, adding up to the update count.
void decodeRuns(Reader& r, Replay& out) {
    const std::size_t at = r.at();
    const std::uint64_t runs = r.varint("the controls");
    // A count above the bytes left cannot be true, and refusing it before reserve() keeps a
    // damaged number from asking for a huge allocation.
    if (!r.failed() && runs > r.left())
        r.fail(at, "more runs of controls than the file holds (truncated)");
    if (!r.failed())
        out.runs.reserve(static_cast<std::size_t>(runs));
    std::uint64_t total = 0;
    for (std::uint64_t i = 0; i < runs && !r.failed(); ++i) {
        const std::size_t runAt = r.at();
        const std::uint64_t token = r.varint("the controls");
        if (r.failed())
            break;
        // Undoes the encoder's packing: 8389 >> 12 is 2, so the count is 3, and 8389 & 0xFFF is
        // 197. The total cannot wrap, as it was at most out.updates before and count is at most 2
        // to the power 52.
        const std::uint64_t count = (token >> 12) + 1;
        total += count;
        if (count > UINT32_MAX || total > static_cast<std::uint64_t>(out.updates)) {
            r.fail(runAt, "more controls than updates");
            break;
        }
        ReplayRun run;
        run.controls = static_cast<std::uint16_t>(token & 0xFFF);
        run.count = static_cast<std::uint32_t>(count);
        out.runs.push_back(run);
    }
    if (!r.failed() && total != static_cast<std::uint64_t>(out.updates))
        r.fail(r.at(), "controls for " + std::to_string(total) + " of " +
                           std::to_string(out.updates) + " updates");
}

// The state hashes: exactly those the format promises (replayHashUpdates), so
// a file holds at least nine bytes for every REPLAY_HASH_INTERVAL updates it
// claims and a claim of more than that is refused before anything is played.
void decodeHashes(Reader& r, Replay& out) {
    const std::size_t at = r.at();
    const std::uint64_t hashes = r.varint("the state hashes");
    // One byte for the step and eight for the hash is the least an entry takes, which also bounds
    // the reserve below.
    if (!r.failed() && hashes > r.left() / 9)
        r.fail(at, "more state hashes than the file holds (truncated)");
    if (!r.failed())
        out.hashes.reserve(static_cast<std::size_t>(hashes));
    std::int64_t previous = -1;
    for (std::uint64_t i = 0; i < hashes && !r.failed(); ++i) {
        const std::size_t hashAt = r.at();
        const std::uint64_t step = r.varint("the state hashes");
        ReplayHash h;
        h.hash = r.u64("the state hashes");
        if (r.failed())
            break;
        // Zero would repeat the previous update. The upper bound comes before the cast, so the
        // addition below stays far from overflow.
        if (step == 0 || step > static_cast<std::uint64_t>(out.updates)) {
            r.fail(hashAt, "a state hash out of order");
            break;
        }
        h.update = previous + static_cast<std::int64_t>(step);
        if (h.update >= out.updates) {
            r.fail(hashAt, "a state hash after the last update");
            break;
        }
        // Being in order is not enough: each hash must sit exactly where nextHashedUpdate puts it,
        // so two recordings of equal length carry hashes for the same updates.
        const std::int64_t promised = nextHashedUpdate(previous, out.updates);
        if (h.update != promised) {
            r.fail(hashAt, "a state hash after update " + std::to_string(h.update) +
                               ", where the format has one after update " +
                               std::to_string(promised));
            break;
        }
        out.hashes.push_back(h);
        previous = h.update;
    }
    // Each entry accepted so far stood at its promised place, so a mismatch here means hashes are
    // missing, for example none at all for a match with updates.
    const std::int64_t promised = replayHashCount(out.updates);
    if (!r.failed() && static_cast<std::int64_t>(hashes) != promised)
        r.fail(at, std::to_string(out.updates) + " updates need " + std::to_string(promised) +
                       " state hashes (one every " + std::to_string(REPLAY_HASH_INTERVAL) +
                       " updates and one after the last), the file has " + std::to_string(hashes));
}

} // namespace

std::int64_t nextHashedUpdate(std::int64_t previous, std::int64_t updates) {
    if (previous < 0)
        return updates > 0 ? 0 : -1;
    if (previous >= updates - 1)
        return -1;
    return std::min(previous + REPLAY_HASH_INTERVAL, updates - 1);
}

std::int64_t replayHashCount(std::int64_t updates) {
    if (updates <= 0)
        return 0;
    // Must agree with walking nextHashedUpdate. For 2I + 2 updates last is 2I + 1, giving 2 + 1 +
    // 1 = 4; for 2I + 1 updates the last falls on the grid, giving 3.
    const std::int64_t last = updates - 1;
    return last / REPLAY_HASH_INTERVAL + 1 + (last % REPLAY_HASH_INTERVAL != 0 ? 1 : 0);
}

ReplayReadResult decodeReplay(const std::uint8_t* data, std::size_t size, Replay& out) {
    Reader r(data, size);
    // The parts run without tests between them: after a fault, reads fail and the loops do not
    // start.
    decodeHead(r, size, out);
    decodeRuns(r, out);
    decodeHashes(r, out);
    decodeResult(r, out);
    // Trailing bytes are refused because the summary takes the result from the end of the file;
    // both readers must find the same one.
    if (!r.failed() && r.left() > 0)
        r.fail(r.at(), "more bytes after the end of the replay");
    if (r.failed()) {
        // Nothing half-read is handed on.
        out.runs.clear();
        out.hashes.clear();
        return r.error();
    }
    return okResult();
}

namespace {

// Opens a replay through the game's safe opener (never a pipe or a device)
// and learns its size; a file larger than any replay is refused unread.
std::FILE* openReplay(const std::string& path, std::size_t& size, ReplayReadResult& result) {
    // The caller owns the returned file and must close it; on nullptr nothing is left open and
    // result holds the message.
    std::string reason;
    std::FILE* in = openRegularFile(path.c_str(), FileMode::Read, &reason);
    if (!in) {
        result.atByte = false;
        result.message = "cannot open it: " +
                         (isMissingReason(reason) ? std::string(std::strerror(ENOENT)) : reason);
        return nullptr;
    }
    struct stat info;
    // The open file is measured, not the path, so the size belongs to the file being read even if
    // the path is replaced meanwhile.
    if (::fstat(fileno(in), &info) != 0) {
        std::fclose(in);
        result.atByte = false;
        result.message = "cannot read it";
        return nullptr;
    }
    if (static_cast<std::uint64_t>(info.st_size) > REPLAY_MAX_FILE_BYTES) {
        std::fclose(in);
        result.byte = REPLAY_MAX_FILE_BYTES;
        result.message = "larger than any replay (over 64 MB)";
        return nullptr;
    }
    size = static_cast<std::size_t>(info.st_size);
    return in;
}

// Reads up to `count` bytes from `offset`; false on a read error.
bool readAt(std::FILE* in, std::size_t offset, std::size_t count, std::vector<std::uint8_t>& out) {
    out.resize(count);
    if (std::fseek(in, static_cast<long>(offset), SEEK_SET) != 0)
        return false;
    const std::size_t got = count > 0 ? std::fread(out.data(), 1, count, in) : 0;
    out.resize(got);
    return std::ferror(in) == 0;
}

} // namespace

ReplayReadResult readReplayFile(const std::string& path, Replay& out) {
    ReplayReadResult result;
    std::size_t size = 0;
    std::FILE* in = openReplay(path, size, result);
    if (!in)
        return result;
    std::vector<std::uint8_t> bytes;
    // One byte more than it had: a file still growing is read as it stands.
    const bool read = readAt(in, 0, size + 1, bytes);
    std::fclose(in);
    // The size test matters for a file of exactly REPLAY_MAX_FILE_BYTES that grew after openReplay
    // measured it: the extra byte read takes it over the limit.
    if (!read || bytes.size() > REPLAY_MAX_FILE_BYTES) {
        result.atByte = false;
        result.message = read ? "larger than any replay (over 64 MB)" : "cannot read it";
        return result;
    }
    return decodeReplay(bytes.data(), bytes.size(), out);
}

// Decodes the head and the result without looking at the controls or hashes, so success here does
// not promise that readReplayFile will accept the file.
ReplayReadResult readReplaySummary(const std::string& path, Replay& out) {
    ReplayReadResult result;
    std::size_t size = 0;
    std::FILE* in = openReplay(path, size, result);
    if (!in)
        return result;
    std::vector<std::uint8_t> head, tail;
    // The offset size - RESULT_BYTES would wrap for a file shorter than the result, so tail then
    // stays empty.
    const bool read = readAt(in, 0, size < REPLAY_HEAD_BYTES ? size : REPLAY_HEAD_BYTES, head) &&
                      (size < RESULT_BYTES || readAt(in, size - RESULT_BYTES, RESULT_BYTES, tail));
    std::fclose(in);
    if (!read) {
        result.atByte = false;
        result.message = "cannot read it";
        return result;
    }
    Reader r(head.data(), head.size());
    decodeHead(r, size, out);
    if (r.failed())
        return r.error();
    // The controls and hashes lie between; the result closes the file.
    if (size < r.at() + 2 + RESULT_BYTES || tail.size() != RESULT_BYTES) {
        // The 2 stands for the run count and the hash count, each at least one byte: a head of 300
        // bytes needs a file of 307 or more. This reader only builds the error.
        Reader whole(head.data(), head.size());
        whole.fail(size, "the file ends inside the controls (truncated)");
        return whole.error();
    }
    Reader end(tail.data(), tail.size());
    decodeResult(end, out);
    if (end.failed()) {
        ReplayReadResult bad = end.error();
        // The small reader counts from its own start: in a file of 1000 bytes, its byte 1 is byte
        // 996.
        bad.byte += size - RESULT_BYTES;
        return bad;
    }
    return okResult();
}

bool writeReplayFile(const std::string& path, const Replay& replay, std::string* why) {
    const std::vector<std::uint8_t> bytes = encodeReplay(replay);
    // Nothing is written that the reader would refuse: a recording that
    // cannot be watched is no recording.
    Replay again;
    const ReplayReadResult check = decodeReplay(bytes.data(), bytes.size(), again);
    if (!check.ok || bytes.size() > REPLAY_MAX_FILE_BYTES) {
        if (why)
            *why = "not writing " + path + ": the recording could not be read back (" +
                   (check.ok ? std::string("larger than any replay, over 64 MB") : check.text()) +
                   ")";
        return false;
    }
    AtomicWriteFailure failure;
    if (writeFileAtomically(path, std::string(bytes.begin(), bytes.end()), &failure))
        return true;
    if (why)
        *why = "cannot write " + path + (failure.reason.empty() ? "" : ": " + failure.reason);
    return false;
}

std::string replayDate(std::time_t moment) {
    // The text is local time, 19 characters for a four-digit year, and stays empty when
    // localtime_r cannot convert the moment.
    std::tm parts{};
    char text[32] = "";
    if (localtime_r(&moment, &parts))
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}
