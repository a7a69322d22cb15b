/*
 * Turns the text of a score into instruments that each hold a flat list of timed notes. Lines are
 * read one at a time: instruments and patterns are stored as they come, while part lines are kept
 * back until the whole text has been read, so a part may stand above the patterns and instrument
 * it names. Then each part lays its patterns end to end and copies their notes into its
 * instrument. Time is counted in sixteenths, 16 to a bar, throughout. The first error stops the
 * reading with a message that gives the line.
 */
#include "Score.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>

namespace {

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// "c4", "f#3", "bb2" as a MIDI number (c4 = 60); -1 when it is not a note.
int noteNumber(const std::string& t) {
    // Semitones above c, indexed from 'a', so a and b have the high values: the octave number
    // changes at c.
    static const int base[] = {9, 11, 0, 2, 4, 5, 7}; // a b c d e f g
    if (t.size() < 2 || t[0] < 'a' || t[0] > 'g')
        return -1;
    int n = base[t[0] - 'a'];
    std::size_t i = 1;
    if (t[i] == '#') {
        ++n;
        // A 'b' in second place is a flat only if something follows it: "bb2" is 11 - 1 + 12 * 3 =
        // 46, while "bb" falls through and fails the digit test below.
        ++i;
    } else if (t[i] == 'b' && i + 1 < t.size()) {
        --n;
        ++i;
    }
    if (i + 1 != t.size() || !std::isdigit(static_cast<unsigned char>(t[i])))
        return -1;
    // The lowest result is 11 ("cb0"), so -1 can't be mistaken for a note.
    return n + 12 * (t[i] - '0' + 1);
}

struct Pattern {
    std::vector<ScoreNote> notes; // starts from 0
    double length = 0;
};

// Appends to p.notes, so p must come in empty: lastChord holds positions in that list. The length
// is set only on success.
bool parsePattern(const std::vector<std::string>& tokens, Pattern& p, std::string& error) {
    double at = 0;
    ScoreNote* last = nullptr;
    // The notes a tie would lengthen, as indices because push_back may move the notes in memory.
    std::vector<std::size_t> lastChord;
    for (const std::string& t : tokens) {
        if (t == "|") {
            // The cast drops the fraction, so 16.5 passes the first test and only the second one
            // catches it.
            if (static_cast<long>(at) % 16 != 0 || at != static_cast<long>(at)) {
                error = "a bar line inside a bar (at sixteenth " + std::to_string(at) + ")";
                return false;
            }
            continue;
        }
        const std::size_t slash = t.find('/');
        if (slash == std::string::npos) {
            error = "no length in \"" + t + "\"";
            return false;
        }
        char* end = nullptr;
        const double length = std::strtod(t.c_str() + slash + 1, &end);
        // Written as "not greater" so that NaN fails too; *end rejects anything left after the
        // number, as in "c4/4x".
        if (!(length > 0) || *end) {
            error = "a bad length in \"" + t + "\"";
            return false;
        }
        const std::string what = t.substr(0, slash);
        // A rest only moves the time on, but it also forgets the chord, so a tie can't reach back
        // across it.
        if (what == "r") {
            lastChord.clear();
        } else if (what == "_") {
            // A tie leaves lastChord as it is, so ties can be chained: "c4+e4/8 _/8 _/4" gives two
            // notes of length 20.
            if (lastChord.empty()) {
                error = "a tie with no note before it";
                return false;
            }
            for (std::size_t k : lastChord)
                p.notes[k].length += length;
        } else {
            lastChord.clear();
            std::stringstream parts(what);
            for (std::string one; std::getline(parts, one, '+');) {
                ScoreNote n;
                n.start = at;
                n.length = length;
                // One letter alone is a drum, and its pitch is the character code. "c" can't clash
                // with the note c, which needs an octave digit.
                if (one.size() == 1 && std::string("kshotuc").find(one[0]) != std::string::npos) {
                    n.drum = true;
                    n.pitch = one[0];
                } else {
                    const int number = noteNumber(one);
                    if (number < 0) {
                        error = "not a note: \"" + one + "\"";
                        return false;
                    }
                    n.pitch = number;
                }
                lastChord.push_back(p.notes.size());
                p.notes.push_back(n);
            }
        }
        (void)last;
        at += length;
    }
    p.length = at;
    return true;
}

bool number(const std::string& value, double& out) {
    char* end = nullptr;
    out = std::strtod(value.c_str(), &end);
    // The whole text must be a number. An empty one needs its own test, since strtod would stop at
    // once on the closing null. out is overwritten even on failure.
    return !value.empty() && !*end;
}

} // namespace

// Fills score as it goes, so after a false return it may be partly filled. Instruments are added
// behind those already there.
bool readScore(const std::string& text, Score& score, std::string& error) {
    std::istringstream in(text);
    std::map<std::string, Pattern> patterns;
    std::string line;
    int lineNumber = 0;
    // Reads lineNumber at the time of the call, which is why the loop over the parts sets it back
    // to each part's own line.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    std::string patternName;
    std::vector<std::string> patternTokens;
    std::vector<std::vector<std::string>> parts;
    std::vector<int> partLines;
    while (std::getline(in, line)) {
        ++lineNumber;
        // A comment starts with a '#' of its own ("f#3" is a note).
        for (std::size_t k = 0; k < line.size(); ++k)
            if (line[k] == '#' &&
                (k == 0 || std::isspace(static_cast<unsigned char>(line[k - 1])))) {
                line.erase(k);
                break;
            }
        const std::vector<std::string> w = words(line);
        if (w.empty())
            continue;
        // A pattern name that isn't empty means we are inside a pattern: up to "end", even words
        // such as "tempo" are taken as notes.
        if (!patternName.empty()) {
            if (w[0] == "end") {
                Pattern p;
                if (!parsePattern(patternTokens, p, error))
                    return fail("pattern " + patternName + ": " + error);
                // A second pattern of the same name replaces the first, for parts written above it
                // as well.
                patterns[patternName] = p;
                patternName.clear();
                patternTokens.clear();
            } else {
                patternTokens.insert(patternTokens.end(), w.begin(), w.end());
            }
            continue;
        }
        if (w[0] == "title") {
            score.title = line.substr(line.find("title") + 6);
        } else if (w[0] == "tempo" && w.size() == 2) {
            if (!number(w[1], score.tempo) || score.tempo < 20 || score.tempo > 300)
                return fail("a tempo from 20 to 300");
        } else if (w[0] == "bars" && w.size() == 2) {
            // atoi gives 0 for text that isn't a number, which the next test turns away.
            score.bars = std::atoi(w[1].c_str());
            if (score.bars < 1)
                return fail("at least one bar");
        } else if (w[0] == "instrument" && w.size() >= 3) {
            ScoreInstrument i;
            i.name = w[1];
            i.wave = w[2];
            static const char* waves[] = {"saw",   "pulse", "tri",  "supersaw",
                                          "pluck", "bell",  "drums"};
            bool known = false;
            for (const char* k : waves)
                known = known || i.wave == k;
            if (!known)
                return fail("no wave \"" + i.wave + "\"");
            for (std::size_t k = 3; k < w.size(); ++k) {
                const std::size_t eq = w[k].find('=');
                double v = 0;
                if (eq == std::string::npos || !number(w[k].substr(eq + 1), v))
                    return fail("not key=value: " + w[k]);
                const std::string key = w[k].substr(0, eq);
                // The pointers lead into the local i, so the values must be set before i is copied
                // into the score. The octave is handled apart because it is cast to a whole
                // number: 1.9 becomes 1.
                std::map<std::string, double*> keys = {
                    {"vol", &i.vol},       {"pan", &i.pan},         {"attack", &i.attack},
                    {"decay", &i.decay},   {"sustain", &i.sustain}, {"release", &i.release},
                    {"cutoff", &i.cutoff}, {"envcut", &i.envcut},   {"q", &i.q},
                    {"width", &i.width},   {"detune", &i.detune},   {"vibrato", &i.vibrato},
                    {"echo", &i.echo}};
                if (key == "octave")
                    i.octave = static_cast<int>(v);
                else if (keys.count(key))
                    *keys[key] = v;
                else
                    return fail("no key \"" + key + "\"");
            }
            score.instruments.push_back(i);
        } else if (w[0] == "pattern" && w.size() == 2) {
            patternName = w[1];
        } else if (w[0] == "part" && w.size() >= 3) {
            parts.push_back(w);
            partLines.push_back(lineNumber);
        } else {
            return fail("not understood: " + line);
        }
    }
    if (!patternName.empty())
        return fail("pattern " + patternName + " has no end");
    if (score.bars < 1)
        return fail("no bars");
    for (std::size_t k = 0; k < parts.size(); ++k) {
        lineNumber = partLines[k];
        const std::vector<std::string>& w = parts[k];
        // Stays valid because no instrument is added in this loop. If two share a name, the later
        // one gets the notes.
        ScoreInstrument* target = nullptr;
        for (ScoreInstrument& i : score.instruments)
            if (i.name == w[1])
                target = &i;
        if (!target)
            return fail("no instrument \"" + w[1] + "\"");
        double at = 0;
        int ordinal = 0;
        for (std::size_t j = 2; j < w.size(); ++j) {
            std::string name = w[j];
            int times = 1;
            const std::size_t star = name.find('*');
            if (star != std::string::npos) {
                times = std::atoi(name.c_str() + star + 1);
                name.erase(star);
            }
            // Must come before patterns[name], which would quietly create an empty pattern.
            if (!patterns.count(name))
                return fail("no pattern \"" + name + "\"");
            const Pattern& p = patterns[name];
            for (int t = 0; t < times; ++t) {
                // Each note is a copy, so the pattern keeps its starts from 0 and can be repeated.
                for (ScoreNote n : p.notes) {
                    n.start += at;
                    // Counts on through repeats and patterns, chord notes one by one, and starts
                    // again at 0 with the next part line.
                    n.ordinal = ordinal++;
                    // A drum's pitch is a letter, and shifting it would make it another one.
                    if (!n.drum)
                        n.pitch += 12 * target->octave;
                    target->notes.push_back(n);
                }
                at += p.length;
            }
        }
        // Each part line must fill the piece by itself: with 8 bars, a pattern of 32 sixteenths
        // has to be played "*4" to reach 128. The comparison is exact, so three lengths of 1.333
        // don't count as 4, while halves and quarters add up without error.
        if (at != score.bars * 16.0)
            return fail("part " + w[1] + " lasts " + std::to_string(at / 16.0) + " bars, not " +
                        std::to_string(score.bars));
    }
    return true;
}
