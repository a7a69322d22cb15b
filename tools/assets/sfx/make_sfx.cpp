// make_sfx <folder>: synthesises the game's thirteen sounds as 16-bit mono PCM
// WAV files at 22050 Hz. Track and turning sounds are loops: every periodic
// part completes a whole number of cycles in the loop and every filtered
// noise is filtered around the loop, so they repeat without a click.
#include "AssetFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Every time in this file comes from dividing a sample index by this rate, and the same value goes
// into the WAV header, so pitch and length stay right if it changes.
constexpr int RATE = 22050;
const double PI = 3.14159265358979323846;
using Buffer = std::vector<double>;

// Rounds to the nearest sample, so that a product that lands just under a whole number is not cut
// down: 0.6 s gives 13230 samples and 0.085 s gives 1874.
int samplesFor(double seconds) {
    return int(std::lround(seconds * RATE));
}

// Draws one value per sample from a generator started on the given seed. Callers pass different
// seeds for the layers of one sound so that the layers do not repeat the same noise.
Buffer noise(int n, std::uint64_t seed) {
    AssetRandom rnd(seed);
    Buffer b(std::size_t(n), 0.0);
    for (double& v : b) {
        v = rnd.range(-1, 1);
    }
    return b;
}

// A second-order filter (band-pass or low-pass) run once, or around a loop.
struct Biquad {
    // Coefficients already divided by a0. The defaults pass the input through unchanged.
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    // The last two inputs and outputs. They are part of the filter's value, so copying a Biquad
    // also copies what it has heard so far; filteredLoop and sweptLowPass depend on that.
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    // The gain at zero frequency is exactly 1: the b terms add up to 2(1 - c) and the a terms to 2
    // - 2c, both over a0. The frequency must stay below half of RATE.
    static Biquad lowPass(double freq, double q) {
        const double w = 2 * PI * freq / RATE, alpha = std::sin(w) / (2 * q), c = std::cos(w);
        const double a0 = 1 + alpha;
        Biquad f;
        f.b0 = (1 - c) / 2 / a0;
        f.b1 = (1 - c) / a0;
        f.b2 = (1 - c) / 2 / a0;
        f.a1 = -2 * c / a0;
        f.a2 = (1 - alpha) / a0;
        return f;
    }
    // The gain is 1 at the centre frequency and 0 at zero frequency, since b0 and b2 cancel. A
    // higher q makes the band narrower.
    static Biquad bandPass(double freq, double q) {
        const double w = 2 * PI * freq / RATE, alpha = std::sin(w) / (2 * q), c = std::cos(w);
        const double a0 = 1 + alpha;
        Biquad f;
        f.b0 = alpha / a0;
        f.b1 = 0;
        f.b2 = -alpha / a0;
        f.a1 = -2 * c / a0;
        f.a2 = (1 - alpha) / a0;
        return f;
    }
    double step(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The older values are moved first; the other order would overwrite x1 and y1 before they
        // were saved.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The filter is taken by value: the caller's copy does not change, and any history it already
// carries is where this run begins.
Buffer filtered(const Buffer& in, Biquad f) {
    Buffer out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        out[i] = f.step(in[i]);
    }
    return out;
}

// Filters a loop as if it had been playing for a while, so that its end
// joins its start.
Buffer filteredLoop(const Buffer& in, Biquad f) {
    // The output of these passes is thrown away. They only bring the history to what it would be
    // at the end of the loop, and filtered then starts its first sample from there.
    for (int pass = 0; pass < 3; ++pass) {
        for (double v : in) {
            f.step(v);
        }
    }
    return filtered(in, f);
}

// A low-pass whose cut-off follows a curve over time (for explosions).
Buffer sweptLowPass(const Buffer& in, const std::function<double(double)>& cutoff) {
    Buffer out(in.size());
    Biquad f;
    for (std::size_t i = 0; i < in.size(); ++i) {
        // The cut-off is recomputed every 32 samples, about 1.5 ms, which is fine enough for these
        // curves and saves calling it for each sample. Index 0 qualifies too, so the pass-through
        // default of f is never heard.
        if (i % 32 == 0) {
            Biquad g = Biquad::lowPass(cutoff(double(i) / RATE), 0.9);
            // A new filter has an empty history; without carrying the old one over, the output
            // would jump at every 32nd sample.
            g.x1 = f.x1;
            g.x2 = f.x2;
            g.y1 = f.y1;
            g.y2 = f.y2;
            f = g;
        }
        out[i] = f.step(in[i]);
    }
    return out;
}

// The target never grows: whatever would run past its end is dropped, so callers may place a sound
// close to the end.
void addInto(Buffer& dst, const Buffer& src, double gain, int offset = 0) {
    for (std::size_t i = 0; i < src.size(); ++i) {
        const std::size_t j = i + std::size_t(offset);
        if (j < dst.size()) {
            dst[j] += gain * src[i];
        }
    }
}

// Adds a short sound into a loop, wrapping around its end.
void addAround(Buffer& loop, const Buffer& src, double gain, int offset) {
    // The loop must not be empty, because of the modulo. In a loop of 13230 samples with offset
    // 13000, source sample 230 lands on sample 0.
    for (std::size_t i = 0; i < src.size(); ++i) {
        loop[(i + std::size_t(offset)) % loop.size()] += gain * src[i];
    }
}

// A decaying burst of band-passed noise: clicks, clanks and knocks.
Buffer burst(double seconds, double freq, double q, double decay, std::uint64_t seed) {
    Buffer b = filtered(noise(samplesFor(seconds), seed), Biquad::bandPass(freq, q));
    for (std::size_t i = 0; i < b.size(); ++i) {
        // The level falls to about 37% after each further "decay" seconds. The ramp over the first
        // 20 samples, about 0.9 ms, starts at zero so that the burst has no step at its front.
        b[i] *= std::exp(-double(i) / RATE / decay) * std::min(1.0, double(i) / 20.0);
    }
    return b;
}

// A struck metal tone with inharmonic partials.
Buffer ping(double seconds, double freq, double decay, const std::vector<double>& partials) {
    Buffer b(std::size_t(samplesFor(seconds)), 0.0);
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = double(i) / RATE;
        double v = 0;
        for (std::size_t k = 0; k < partials.size(); ++k) {
            const double ratio = partials[k];
            // Higher partials are weaker and die sooner: with a decay of 0.12 s the first three
            // have decay times of 0.12, 0.06 and 0.04 s and levels of 1, 1/2 and 1/3.
            v += std::sin(2 * PI * freq * ratio * t) * std::exp(-t / (decay / (1 + k))) / (1 + k);
        }
        // t * RATE is the sample index again, so this is an attack of 30 samples, about 1.4 ms.
        b[i] = v * std::min(1.0, t * RATE / 30.0);
    }
    return b;
}

// Scales the whole buffer by one factor so that its largest absolute sample becomes peak. The
// layer gains in the callers therefore set only the balance between layers, not the final
// loudness.
void normalise(Buffer& b, double peak) {
    // Starting just above zero avoids a division by zero for a silent buffer.
    double m = 1e-9;
    for (double v : b) {
        m = std::max(m, std::fabs(v));
    }
    for (double& v : b) {
        v *= peak / m;
    }
}

// Fades a one-shot sound out over its last milliseconds.
void fadeTail(Buffer& b, double seconds) {
    const int n = std::min(int(b.size()), samplesFor(seconds));
    for (int i = 0; i < n; ++i) {
        // Counts back from the end: the last sample is multiplied by 0, the one before by 1/n, and
        // so on up to nearly 1. With n at 0 the loop does not run, so nothing is divided by it.
        b[b.size() - 1 - std::size_t(i)] *= double(i) / n;
    }
}

std::vector<std::int16_t> toPcm(const Buffer& b) {
    std::vector<std::int16_t> out(b.size());
    for (std::size_t i = 0; i < b.size(); ++i) {
        // Clamped before scaling, because a value outside the 16-bit range would not survive the
        // cast. Full scale becomes 32767 or -32767.
        out[i] = std::int16_t(std::lround(std::clamp(b[i], -1.0, 1.0) * 32767));
    }
    return out;
}

// Two equal beeps of 0.085 s, starting at 0 and 0.13 s. The second ends at about 0.215 s, inside
// the 0.26 s buffer; the samples are written without a bounds check, so longer beeps need a longer
// buffer.
Buffer alarm() {
    Buffer b(std::size_t(samplesFor(0.26)), 0.0);
    for (int beep = 0; beep < 2; ++beep) {
        const int start = samplesFor(0.13 * beep), length = samplesFor(0.085);
        for (int i = 0; i < length; ++i) {
            const double t = double(i) / RATE;
            // The smallest of the three wins: a rise over 60 samples, a flat top at 1 and a fall
            // over the last 120.
            const double env = std::min({1.0, i / 60.0, (length - i) / 120.0});
            const double v = std::sin(2 * PI * 1760 * t) + 0.3 * std::sin(2 * PI * 3520 * t) +
                             0.12 * std::sin(2 * PI * 5280 * t);
            b[std::size_t(start + i)] += v * env;
        }
    }
    normalise(b, 0.7);
    return b;
}

Buffer gunBoom() {
    const int n = samplesFor(0.95);
    Buffer b(std::size_t(n), 0.0);
    // The crack of the shot.
    addInto(b, burst(0.05, 2500, 0.6, 0.008, 11), 0.9);
    // The body: a falling thump and a rolling low noise.
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / RATE;
        // The pitch falls from 118 Hz towards 38 Hz, so the phase is summed step by step; each
        // sample advances it by the frequency of that moment.
        phase += 2 * PI * (38 + 80 * std::exp(-t / 0.06)) / RATE;
        b[std::size_t(i)] += 1.1 * std::sin(phase) * std::exp(-t / 0.22) * std::min(1.0, i / 40.0);
    }
    // The cut-off drops from 2580 Hz towards 180 Hz, so the noise opens bright and soon turns
    // dull.
    Buffer rumble =
        sweptLowPass(noise(n, 12), [](double t) { return 180 + 2400 * std::exp(-t / 0.05); });
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / RATE;
        b[std::size_t(i)] += 1.4 * rumble[std::size_t(i)] * std::exp(-t / 0.3);
    }
    // A faint echo from the arena walls.
    Buffer echo = b;
    // The echo comes from a copy, which gives exactly one repeat. Adding b into itself would read
    // samples that already hold the echo and repeat them again.
    addInto(b, echo, 0.22, samplesFor(0.11));
    fadeTail(b, 0.1);
    // Comes last, so that the peak is measured on the finished mix, echo and fade included.
    normalise(b, 0.92);
    return b;
}

// Two noise knocks followed by one ping per note. The knocks use seed and seed + 1, so callers
// should keep their seeds at least two apart.
Buffer readyCue(const std::vector<double>& notes, double gap, double tone, std::uint64_t seed) {
    Buffer b(std::size_t(samplesFor(0.45)), 0.0);
    // The breech closing.
    addInto(b, burst(0.03, 3200, 1.5, 0.004, seed), 0.8);
    addInto(b, burst(0.04, 900, 1.2, 0.01, seed + 1), 0.5, samplesFor(0.012));
    for (std::size_t k = 0; k < notes.size(); ++k) {
        // "tone" is the frequency ratio of the second partial. A late note may outlast the buffer:
        // with three notes and a gap of 0.07, the last starts at 0.18 s and would end at 0.48 s,
        // so addInto cuts it at 0.45 s and the fade below hides the cut.
        addInto(b, ping(0.3, notes[k], 0.12, {1.0, tone, 4.1}), 0.45,
                samplesFor(0.04 + gap * double(k)));
    }
    fadeTail(b, 0.05);
    normalise(b, 0.75);
    return b;
}

Buffer impactExplosion() {
    const int n = samplesFor(1.35);
    Buffer b(std::size_t(n), 0.0);
    Buffer roar =
        sweptLowPass(noise(n, 40), [](double t) { return 120 + 3800 * std::exp(-t / 0.12); });
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / RATE;
        // A 6 ms attack, then a fast and a slow decay whose shares add up to 1: the fast one makes
        // the blast, the slow one the long tail.
        const double env =
            std::min(1.0, t / 0.006) * (0.55 * std::exp(-t / 0.09) + 0.45 * std::exp(-t / 0.45));
        b[std::size_t(i)] = 1.6 * roar[std::size_t(i)] * env;
        b[std::size_t(i)] += 0.8 * std::sin(2 * PI * (48 + 30 * std::exp(-t / 0.1)) * t) *
                             std::exp(-t / 0.25) * std::min(1.0, t / 0.004);
    }
    // Debris crackle.
    AssetRandom rnd(41);
    for (int k = 0; k < 26; ++k) {
        // The moment is used twice, for the position and for the level, so later crackles are
        // quieter: about 0.46 at 0.03 s but only 0.04 at 0.9 s.
        const double at = rnd.range(0.03, 0.9);
        addInto(b, burst(0.02, rnd.range(1500, 4500), 2.0, 0.003, 50 + std::uint64_t(k)),
                0.5 * std::exp(-at / 0.35), samplesFor(at));
    }
    fadeTail(b, 0.2);
    normalise(b, 0.92);
    return b;
}

Buffer leverClunk() {
    Buffer b(std::size_t(samplesFor(0.2)), 0.0);
    addInto(b, burst(0.04, 2600, 2.0, 0.006, 60), 0.7);
    addInto(b, burst(0.06, 1400, 2.5, 0.012, 61), 0.9, samplesFor(0.045));
    for (std::size_t i = 0; i < b.size(); ++i) {
        // Time is counted from the second knock, so the 130 Hz thump starts together with it, and
        // at the zero of its sine, without a step.
        const double t = double(i) / RATE - 0.045;
        if (t > 0) {
            b[i] += 0.9 * std::sin(2 * PI * 130 * t) * std::exp(-t / 0.035);
        }
    }
    fadeTail(b, 0.03);
    normalise(b, 0.8);
    return b;
}

// Engine and track loops. The loop lasts LOOP seconds; every frequency used
// is a whole multiple of 1 / LOOP.
constexpr double LOOP = 0.6;
// Moves a frequency to the nearest one that fits the loop: 8.33 * 0.6 is 4.998, rounded to 5
// cycles, which gives 8.333 Hz. Any new periodic part of a loop must take its frequency from here.
double cycles(double freq) {
    return std::round(freq * LOOP) / LOOP;
}

// Filled by position in main, so the order of the fields matters. A zero in knocks, grind or
// squeal leaves that layer out.
struct Roughness {
    double knocks;  // loud irregular clanks per loop
    double grind;   // level of grinding noise
    double squeal;  // level of a squealing wheel
    double misfire; // depth of the engine's stumble
    // Base for the seeds of the layers; trackLoop adds a different offset for each, so that the
    // layers of one loop differ.
    std::uint64_t seed;
};

Buffer trackLoop(const Roughness& r) {
    const int n = samplesFor(LOOP);
    Buffer b(std::size_t(n), 0.0);
    // Engine: harmonics of the firing rate, its level stumbling on damage.
    const double f0 = cycles(40);
    const double harmonics[] = {1.0, 0.7, 0.5, 0.45, 0.25, 0.2, 0.12, 0.08};
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / RATE;
        double v = 0;
        for (int k = 0; k < 8; ++k) {
            // The offset k * 1.3 keeps the harmonics from all starting at zero together.
            v += harmonics[k] * std::sin(2 * PI * f0 * (k + 1) * t + k * 1.3);
        }
        // Two waves between 0 and 1 are multiplied, so the level stays between 1 - misfire and 1;
        // a misfire of 0.7 never takes it below 0.3. They run 3 and 5 cycles per loop, so the dips
        // fall unevenly.
        const double stumble = 1.0 - r.misfire * (0.5 + 0.5 * std::sin(2 * PI * cycles(5) * t)) *
                                         (0.5 + 0.5 * std::sin(2 * PI * cycles(8.33) * t + 1.0));
        b[std::size_t(i)] = 0.22 * v * stumble;
    }
    // Low rumble of the running gear.
    addInto(b, filteredLoop(noise(n, r.seed), Biquad::lowPass(180, 0.7)), 0.9);
    // Track links clattering over the sprockets: 20 per second.
    const int links = int(std::round(20 * LOOP));
    for (int k = 0; k < links; ++k) {
        const double jitter = hashUnit(k, 1, std::uint32_t(r.seed)) - 0.5;
        // Multiplying before dividing keeps the spacing even: link 11 of 12 starts at 11 * 13230 /
        // 12 = 12127, whereas a spacing rounded down first would put it at 12122.
        addAround(b, burst(0.03, 1100 + 300 * jitter, 1.8, 0.006, r.seed + 10 + std::uint64_t(k)),
                  0.35 + 0.1 * jitter, k * n / links);
    }
    // Damage: clanks at uneven places, grinding and squealing.
    AssetRandom rnd(r.seed + 99);
    for (int k = 0; k < int(r.knocks); ++k) {
        addAround(b, burst(0.08, rnd.range(500, 900), 3.0, 0.02, r.seed + 200 + std::uint64_t(k)),
                  rnd.range(0.6, 1.0), rnd.below(n));
    }
    if (r.grind > 0) {
        Buffer g = filteredLoop(noise(n, r.seed + 300), Biquad::bandPass(2200, 1.5));
        for (int i = 0; i < n; ++i) {
            const double t = double(i) / RATE;
            b[std::size_t(i)] +=
                r.grind * g[std::size_t(i)] * (0.6 + 0.4 * std::sin(2 * PI * cycles(6.67) * t));
        }
    }
    if (r.squeal > 0) {
        double phase = 0;
        for (int i = 0; i < n; ++i) {
            const double t = double(i) / RATE;
            // The wobble of 60 Hz either way makes two full cycles per loop and so cancels out
            // over it. The phase advances by 750 whole cycles and the end meets the start.
            phase += 2 * PI * (cycles(1250) + 60 * std::sin(2 * PI * cycles(3.33) * t)) / RATE;
            // One swell per loop. The cube keeps the squeal faint for much of it: at the middle of
            // the wave the level is only 0.125.
            const double swell = std::pow(0.5 + 0.5 * std::sin(2 * PI * cycles(1.67) * t), 3);
            b[std::size_t(i)] += r.squeal * swell * (std::sin(phase) + 0.3 * std::sin(2 * phase));
        }
    }
    // One factor for the whole loop leaves the join intact. A fade as in the one-shot sounds would
    // be heard as a gap at each repeat.
    normalise(b, 0.62);
    return b;
}

Buffer turningGrind() {
    const int n = samplesFor(LOOP);
    Buffer b(std::size_t(n), 0.0);
    // Tracks skidding sideways: scraping noise that swells with the links.
    Buffer scrape = filteredLoop(noise(n, 70), Biquad::bandPass(850, 1.2));
    Buffer hiss = filteredLoop(noise(n, 71), Biquad::bandPass(3000, 2.0));
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / RATE;
        // Swings between 0.1 and 1, five times per loop.
        const double pulse = 0.55 + 0.45 * std::sin(2 * PI * cycles(8.33) * t);
        b[std::size_t(i)] = 1.2 * scrape[std::size_t(i)] * pulse + 0.35 * hiss[std::size_t(i)];
        b[std::size_t(i)] +=
            0.12 * std::sin(2 * PI * cycles(55) * t) + 0.08 * std::sin(2 * PI * cycles(110) * t);
    }
    // 15 links per loop, 882 samples apart, which makes three for each swell of the scraping.
    const int links = int(std::round(25 * LOOP));
    for (int k = 0; k < links; ++k) {
        addAround(b, burst(0.025, 1600, 2.0, 0.004, 80 + std::uint64_t(k)), 0.3, k * n / links);
    }
    normalise(b, 0.55);
    return b;
}

// The menus' answers: a short tick for a move, a rising two-note chime for
// a choice, a falling one for going back. Soft and short, so they never
// cover the music.
Buffer menuTone(const std::vector<double>& notes, double step, double decay, double peak) {
    Buffer b(std::size_t(samplesFor(step * double(notes.size()) + 4 * decay)), 0.0);
    for (std::size_t k = 0; k < notes.size(); ++k)
        addInto(b, ping(step + 4 * decay, notes[k], decay, {1.0, 2.0, 3.01}), 0.6,
                samplesFor(step * double(k)));
    fadeTail(b, 0.02);
    normalise(b, peak);
    return b;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sfx <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    if (!makeFolder(folder)) {
        std::fprintf(stderr, "make_sfx: cannot create %s\n", folder.c_str());
        return 1;
    }
    struct Sound {
        const char* name;
        Buffer samples;
    };
    const Sound sounds[] = {
        {"alarm.wav", alarm()},
        {"boom.wav", gunBoom()},
        {"c1ready.wav", readyCue({880, 1318.5}, 0.09, 2.76, 20)},
        {"c2ready.wav", readyCue({1046.5, 784, 523.25}, 0.07, 2.0, 30)},
        {"phroooo.wav", impactExplosion()},
        {"switch.wav", leverClunk()},
        {"trackbase.wav", trackLoop({0, 0, 0, 0.05, 101})},
        {"trackdamaged2.wav", trackLoop({2, 0.12, 0, 0.35, 102})},
        {"trackdamaged.wav", trackLoop({5, 0.3, 0.12, 0.7, 103})},
        {"tracksrotate.wav", turningGrind()},
        {"menumove.wav", menuTone({1568}, 0.02, 0.012, 0.45)},
        {"menuchoose.wav", menuTone({1046.5, 1568}, 0.06, 0.03, 0.55)},
        {"menuback.wav", menuTone({1174.7, 784}, 0.05, 0.025, 0.5)},
    };
    for (const Sound& s : sounds) {
        const std::string path = folder + "/" + s.name;
        if (!writeFile(path, encodeWav(toPcm(s.samples), RATE))) {
            std::fprintf(stderr, "make_sfx: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
