#pragma once
// The game's music as text: a score names its tempo, its length in bars (4/4)
// before it loops, its instruments, patterns of notes for each, and each
// instrument's part as a row of patterns. make_music reads it and renders it
// with the synthesiser in Synth.h.
//
//   # a comment
//   title Iron Dawn
//   tempo 84                     (quarter notes a minute)
//   bars 24                      (the loop; every part must fill it exactly)
//   instrument NAME WAVE key=value ...
//       WAVE: saw pulse tri supersaw pluck bell drums
//       keys: vol pan attack decay sustain release cutoff envcut q width
//             detune vibrato echo octave
//   pattern NAME
//     tokens ...
//   end
//   part INSTRUMENT PATTERN PATTERN*2 ...
//
// A token is a note and its length in sixteenths: c4/4, f#3/2, bb2/8, a
// chord e4+g4+b4/16, a rest r/4, a tie (the note before goes on) _/4. Drums
// name their sounds: k (kick) s (snare) h (closed hat) o (open hat) t (low
// tom) u (high tom) c (crash). "|" marks a bar line and must fall on one.
#include <string>
#include <vector>

struct ScoreNote {
    double start = 0;  // in sixteenths from the loop's start
    double length = 0; // in sixteenths
    double pitch = 0;  // MIDI number; for drums the sound's letter
    bool drum = false;
    int ordinal = 0; // the note's number in its part (seeds its noise)
};

struct ScoreInstrument {
    std::string name;
    std::string wave;
    double vol = 0.3, pan = 0;
    double attack = 0.01, decay = 0.2, sustain = 0.6, release = 0.15;
    double cutoff = 4000, envcut = 0, q = 0.7, width = 0.5, detune = 0.1;
    double vibrato = 0, echo = 0;
    int octave = 0;
    std::vector<ScoreNote> notes;
};

struct Score {
    std::string title;
    double tempo = 120;
    int bars = 0;
    std::vector<ScoreInstrument> instruments;
    double seconds() const { return bars * 4.0 * 60.0 / tempo; }
};

// Reads a score; false with the reason (and its line) when it is not one.
bool readScore(const std::string& text, Score& score, std::string& error);
