#include "config/Constants.h"

#include "core/AtomicFile.h"
#include "core/Files.h"
#include "core/Logger.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// Each of the three makers sets the member pointer of its own kind and leaves the other two null.
// withOwnSettings relies on that to find the member without looking at the kind.
constexpr TuningKey flag(const char* name, bool Constants::*field, bool matchValue) {
    return {name, TuningKind::Bool, matchValue, field, nullptr, nullptr};
}
constexpr TuningKey whole(const char* name, std::int32_t Constants::*field, bool matchValue) {
    return {name, TuningKind::Int, matchValue, nullptr, field, nullptr};
}
// Takes no matchValue: a float entry is part of the match tuning in every case.
constexpr TuningKey number(const char* name, float Constants::*field) {
    return {name, TuningKind::Float, true, nullptr, nullptr, field};
}

} // namespace

// The order in which the file is written.
const TuningKey TUNING_KEYS[CONSTANT_COUNT] = {
    flag("preferFullscreen", &Constants::preferFullscreen, false),
    whole("preferredColorDepth", &Constants::preferredColorDepth, false),
    flag("reverseStereo", &Constants::reverseStereo, false),
    whole("logicUpdatesPerSecond", &Constants::logicUpdatesPerSecond, true),
    whole("framesPerSecond", &Constants::framesPerSecond, true),
    whole("logicFramesPerMatch", &Constants::logicFramesPerMatch, true),
    whole("reloadDelay", &Constants::reloadDelay, true),
    whole("maxShots", &Constants::maxShots, true),
    whole("maxParticles", &Constants::maxParticles, true),
    number("heatGainPerShot", &Constants::heatGainPerShot),
    number("heatGainPerHit", &Constants::heatGainPerHit),
    number("heatFalloff", &Constants::heatFalloff),
    number("damagePerHit", &Constants::damagePerHit),
    number("maxHeat", &Constants::maxHeat),
    number("maxArmor", &Constants::maxArmor),
    number("maxSpeed", &Constants::maxSpeed),
    number("maxSpeedRubble", &Constants::maxSpeedRubble),
    number("acceleration", &Constants::acceleration),
    number("shotSpeed", &Constants::shotSpeed),
    number("gunRotationSpeed", &Constants::gunRotationSpeed),
    number("bodyRotationSpeed", &Constants::bodyRotationSpeed),
};

namespace {

constexpr std::size_t MAX_WORD = 254;

bool isSpace(int ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f';
}

void skipSpace(std::FILE* in) {
    int ch;
    while ((ch = std::getc(in)) != EOF && isSpace(ch)) {
    }
    // The first character that is not a space goes back, so the next read starts with it.
    if (ch != EOF)
        std::ungetc(ch, in);
}

// Reads one word of at most MAX_WORD characters (a longer word is split: the
// rest is read as the next word). False when no character could be read.
bool readWord(std::FILE* in, std::string& word) {
    skipSpace(in);
    word.clear();
    int ch;
    // The length is tested before a character is taken, so a full word leaves the next character
    // in the stream for the following call.
    while (word.size() < MAX_WORD && (ch = std::getc(in)) != EOF) {
        if (isSpace(ch)) {
            std::ungetc(ch, in);
            break;
        }
        word.push_back(static_cast<char>(ch));
    }
    return !word.empty();
}

// The leading decimal integer of a text (0 when there is none), held within 32 bits.
std::int32_t leadingInt(const std::string& s) {
    const char* p = s.c_str();
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    std::int64_t v = 0;
    bool any = false;
    while (*p >= '0' && *p <= '9') {
        any = true;
        // Further digits are passed over once v reaches 2^40. It is then already far beyond 32
        // bits, so the limits below still give the right result, and v stays under about 1.1e13,
        // where 64 bits cannot overflow. "5000000000" becomes 2147483647.
        if (v < (std::int64_t(1) << 40))
            v = v * 10 + (*p - '0');
        ++p;
    }
    if (!any)
        return 0;
    // Negated while still in 64 bits, because 2147483648 has no positive 32-bit form although
    // -2147483648 is a valid result.
    if (negative)
        v = -v;
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

// The leading decimal number of a text (0 when there is none), "." as the
// decimal separator whatever the locale. Values beyond the float range are
// held at the largest float; "inf" and "nan" are not numbers here.
float leadingFloat(const std::string& s) {
    const char* p = s.c_str();
    const char* end = p + s.size();
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // from_chars would take "inf", "nan" and a minus sign of its own. Asking for a digit or a
    // point first keeps those out, so "--5" gives 0 and not 5.
    if (p == end || !((*p >= '0' && *p <= '9') || *p == '.'))
        return 0.0f;
    double v = 0.0;
    auto res = std::from_chars(p, end, v, std::chars_format::general);
    // from_chars leaves v as it was in this case, so the value has to be chosen here: "1e-999"
    // becomes 0, while "1e999" becomes DBL_MAX and is then held at FLT_MAX below.
    if (res.ec == std::errc::result_out_of_range) {
        // Either far too large or too small: find out which from the exponent sign.
        const char* e = std::strpbrk(p, "eE");
        v = (e && e[1] == '-') ? 0.0 : DBL_MAX;
    } else if (res.ec != std::errc()) {
        return 0.0f;
    }
    // The sign was taken off earlier, so v is not negative here and one upper limit serves both
    // signs.
    if (!std::isfinite(v) || v > FLT_MAX)
        v = FLT_MAX;
    return static_cast<float>(negative ? -v : v);
}

// Converting a double beyond the float range is undefined in C++, so the value is held at the
// limits first. A NaN fails both comparisons and passes through.
float toStoredFloat(double v) {
    if (v > FLT_MAX)
        return FLT_MAX;
    if (v < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(v);
}

} // namespace

// Starts from the match's tuning and copies back just the entries whose matchValue is false:
// preferFullscreen, preferredColorDepth and reverseStereo. A new entry marked false is carried
// over without a change here.
Constants withOwnSettings(const Constants& match, const Constants& own) {
    Constants c = match;
    for (const TuningKey& k : TUNING_KEYS) {
        if (k.matchValue)
            continue;
        if (k.boolField)
            c.*k.boolField = own.*k.boolField;
        if (k.intField)
            c.*k.intField = own.*k.intField;
        if (k.floatField)
            c.*k.floatField = own.*k.floatField;
    }
    return c;
}

// 60 and 30 give 1800; 60 and 100000000 give 6000000000, which is held at 2147483647.
std::int32_t cappedProduct(std::int64_t a, std::int64_t b) {
    // Operands are 32-bit values, so the product fits in 64 bits.
    std::int64_t p = a * b;
    if (p > INT32_MAX)
        return INT32_MAX;
    if (p < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(p);
}

void resetConstants(Constants& c, Logger* logger) {
    c = Constants{};
    logTo(logger, LOG_MSG, "resetting constants to hardcoded values");
}

// A triple is a word, '=' and a word, and line ends count as plain space. The '=' must stand apart
// from the key, since "maxSpeed=2" is read as a single word; "maxSpeed =2" is accepted. An unknown
// key is dropped along with its value, and a key given twice keeps the later value.
bool readConstants(std::FILE* in, Constants& c, Logger* logger) {
    resetConstants(c, logger);
    std::string key, value;
    for (;;) {
        if (!readWord(in, key))
            break; // end of the stream
        skipSpace(in);
        int ch = std::getc(in);
        if (ch != '=') {
            // This character begins the next word, which may itself be a key, so it must not be
            // lost.
            if (ch != EOF)
                std::ungetc(ch, in);
            continue; // not a triple: the word is passed over
        }
        if (!readWord(in, value))
            continue;
        skipSpace(in);
        for (const TuningKey& k : TUNING_KEYS) {
            if (key != k.name)
                continue;
            switch (k.kind) {
            case TuningKind::Bool:
                // A word without leading digits counts as 0, so "true" turns a flag off, while 1
                // or any larger number turns it on.
                c.*k.boolField = leadingInt(value) >= 1;
                logTo(logger, LOG_MSG, key + " read from configfile as " + value);
                break;
            case TuningKind::Int:
                c.*k.intField = leadingInt(value);
                logTo(logger, LOG_MSG, key + " read from configfile as = " + value);
                break;
            case TuningKind::Float:
                c.*k.floatField = leadingFloat(value);
                logTo(logger, LOG_MSG, key + " read from configfile as = " + value);
                break;
            }
            break;
        }
    }
    // readWord fails in the same way at the end of the file and on a read error; the stream's
    // error flag tells the two apart.
    return !std::ferror(in);
}

// An index outside the table gives an empty string.
std::string constantLine(const Constants& c, int index) {
    if (index < 0 || index >= CONSTANT_COUNT)
        return std::string();
    const TuningKey& k = TUNING_KEYS[index];
    std::string line = std::string(k.name) + " = ";
    char number[64];
    switch (k.kind) {
    case TuningKind::Bool:
        line += c.*k.boolField ? "1" : "0";
        break;
    case TuningKind::Int:
        line += std::to_string(c.*k.intField);
        break;
    case TuningKind::Float: {
        // to_chars writes "." whatever the locale, which leadingFloat needs to read the value
        // back. The largest float takes 39 digits, a point, 6 decimals and perhaps a sign, 47
        // characters in all, so the buffer has room and one byte is kept for the terminator.
        auto res = std::to_chars(number, number + sizeof number - 1,
                                 static_cast<double>(c.*k.floatField), std::chars_format::fixed, 6);
        *res.ptr = '\0';
        line += number;
        break;
    }
    }
    return line;
}

namespace {
// Shared by writeConstants and the cut-short check in readConfiguration. readConstants passes over
// these words because none is followed by '='; a separate '=' in this text would start a triple.
const char* const FILE_HEADER =
    "#ferrovox configuration file (editing this may break the game, be careful "
    "(delete this file to have the game create a fresh one))";
} // namespace

bool writeConstants(std::FILE* out, const Constants& c) {
    if (std::fprintf(out, "%s\n", FILE_HEADER) < 0)
        return false;
    for (int i = 0; i < CONSTANT_COUNT; ++i) {
        const std::string line = constantLine(c, i) + '\n';
        if (std::fputs(line.c_str(), out) < 0)
            return false;
    }
    // The lines may still sit in the stream's buffer, so a full disk can show up only at this
    // flush.
    return std::fflush(out) == 0;
}

// The order matters: a value is repaired before others are derived from it. The update rate comes
// before the match length, maxSpeed before the speeds based on it, and gunRotationSpeed before
// bodyRotationSpeed.
void validateConstants(Constants& c, Logger* logger) {
    // The float rules are written as "not above" or "not at least" so that a
    // value that is not a number is repaired like a negative one.
    if (c.preferredColorDepth != 8 && c.preferredColorDepth != 16 && c.preferredColorDepth != 24 &&
        c.preferredColorDepth != 32)
        c.preferredColorDepth = 8;
    if (c.logicUpdatesPerSecond <= 0)
        c.logicUpdatesPerSecond = 30;
    if (c.framesPerSecond <= 0)
        c.framesPerSecond = 30;
    // At least sixty seconds of updates: a rate of 30 gives 60 * 30 = 1800. The capped product
    // keeps a huge rate from wrapping to a negative minimum.
    std::int32_t minimumMatch = cappedProduct(60, c.logicUpdatesPerSecond);
    if (c.logicFramesPerMatch < minimumMatch)
        c.logicFramesPerMatch = minimumMatch;
    if (c.reloadDelay < 1)
        c.reloadDelay = 1;
    if (c.maxShots < 50)
        c.maxShots = 50;
    // Zero is kept as a valid count here; just a negative one is replaced.
    if (c.maxParticles < 0)
        c.maxParticles = 50;
    for (auto* store : {&c.maxShots, &c.maxParticles}) {
        if (*store <= MAX_STORE_SLOTS)
            continue;
        const char* key = store == &c.maxShots ? "maxShots" : "maxParticles";
        logTo(logger, LOG_MSG,
              std::string(key) + " = " + std::to_string(*store) + " is more than a store holds; " +
                  key + " held at " + std::to_string(MAX_STORE_SLOTS));
        *store = MAX_STORE_SLOTS;
    }
    // Zero is allowed for these four values. The limits and speeds after them must be above zero.
    if (!(c.heatGainPerShot >= 0))
        c.heatGainPerShot = 0;
    if (!(c.heatGainPerHit >= 0))
        c.heatGainPerHit = 0;
    if (!(c.heatFalloff >= 0))
        c.heatFalloff = 0;
    if (!(c.damagePerHit >= 0))
        c.damagePerHit = 0;
    if (!(c.maxHeat > 0))
        c.maxHeat = 100;
    if (!(c.maxArmor > 0))
        c.maxArmor = 100;
    if (!(c.maxSpeed > 0))
        c.maxSpeed = 0.5f;
    // Derived in double and then held to the float range, since three or six times a very large
    // maxSpeed would not fit a float. With maxSpeed 0.5 the replacements are 0.25 for rubble, 0.05
    // for acceleration, 1.5 for shots, 3 for the gun and 3 / 3 = 1 for the body.
    double maxSpeed = c.maxSpeed;
    if (!(c.maxSpeedRubble > 0))
        c.maxSpeedRubble = toStoredFloat(maxSpeed * 0.5);
    if (!(c.acceleration > 0))
        c.acceleration = toStoredFloat(maxSpeed / 10.0);
    if (!(c.shotSpeed > 0))
        c.shotSpeed = toStoredFloat(maxSpeed * 3.0);
    if (!(c.gunRotationSpeed > 0))
        c.gunRotationSpeed = toStoredFloat(maxSpeed * 6.0);
    if (!(c.bodyRotationSpeed > 0))
        c.bodyRotationSpeed = toStoredFloat(static_cast<double>(c.gunRotationSpeed) / 3.0);
}

bool readConfiguration(const char* fileName, Constants& c, Logger* logger, std::string* unwritten) {
    logTo(logger, LOG_BEGIN, std::string("reading configuration file: ") + fileName);
    bool ok = false;
    bool cutShort = false;
    std::string reason;
    if (std::FILE* in = openFileToRead(fileName, SETTINGS_FILE_MAX_BYTES, &reason)) {
        // An empty file, or this game's own file cut short (a write on a
        // full disk), is as good as missing: it is written again.
        cutShort = settingsFileCutShort(in, FILE_HEADER);
        ok = !cutShort && readConstants(in, c, logger);
        std::fclose(in);
    }
    // No file yet (a first start) is no failure: the defaults are written.
    const bool missing = !ok && !cutShort && isMissingReason(reason);
    if (ok) {
        logTo(logger, LOG_OK, "configuration file read successfully.");
    } else {
        if (missing)
            logTo(logger, LOG_OK, "no configuration file yet: one is written with the defaults.");
        else
            logTo(logger, LOG_FAILED, "failed to read configuration file.");
        if (cutShort)
            logTo(logger, LOG_MSG, std::string("\"") + fileName + "\" is empty or cut short");
        else if (!reason.empty() && !isMissingReason(reason))
            logTo(logger, LOG_MSG, std::string("\"") + fileName + "\" cannot be read: " + reason);
        resetConstants(c, logger);
        logTo(logger, LOG_BEGIN, std::string("writing configuration file: ") + fileName);
        // Written whole or not at all, so a full disk cannot leave a file
        // that later starts read as a good one. Only a regular file that
        // could be read (or none) is replaced: a pipe or a folder in its
        // place stays, and so does a file too large to be read.
        AtomicWriteFailure failure;
        struct stat info;
        const bool replaceable = (::stat(fileName, &info) != 0 || S_ISREG(info.st_mode)) &&
                                 (reason.empty() || isMissingReason(reason));
        const bool written =
            replaceable &&
            writeFileAtomically(
                fileName, [&c](std::FILE* out) { return writeConstants(out, c); }, &failure);
        if (!replaceable || (!written && !failure.begun)) {
            logTo(logger, LOG_MSG,
                  std::string("\"") + fileName +
                      "\" cannot be written: " + (replaceable ? failure.reason : reason));
        } else {
            logTo(logger, written ? LOG_OK : LOG_FAILED,
                  written ? "configuration file written successfully."
                          : "failed to write configuration file.");
            if (!written)
                logTo(logger, LOG_MSG,
                      std::string("\"") + fileName + "\" cannot be written: " + failure.reason);
        }
        if (replaceable && !written && unwritten)
            *unwritten = unwrittenLine(fileName, failure.reason);
    }
    validateConstants(c, logger);
    return ok;
}
