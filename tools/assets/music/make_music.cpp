// make_music <output folder> <score>...: renders each score (Score.h) with
// the game's own synthesiser into a 16-bit stereo WAV at 22050 Hz named
// after it (menu.score -> menu.wav). A piece is exactly its loop: every
// note's tail and every echo goes on around the loop's end into its start,
// so the file repeats without a click. The mix is normalised to a peak of
// -6 dBFS, the level the game plays its music against the effects.
#include "AssetFiles.h"
#include "Score.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int RATE = 22050;
const double PI = 3.14159265358979323846;
constexpr double PEAK = 0.5; // -6 dBFS

using Buffer = std::vector<double>;

double noteFrequency(double midi) {
    return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

// The step correction of a band-limited saw or square at phase t (0..1).
double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// A two-pole low-pass whose cut-off may move: two one-pole stages, stable
// at any cut-off; q lifts the band around the cut-off a little (the
// difference of the stages fed back in).
struct LowPass {
    double a1 = 0, a2 = 0;
    double step(double x, double cutoff, double q) {
        const double c = std::clamp(cutoff, 20.0, RATE * 0.45);
        const double k = 1.0 - std::exp(-2.0 * PI * c / RATE);
        const double lift = std::clamp(q - 0.7, 0.0, 1.0) * 0.5;
        a1 += k * (x + lift * (a1 - a2) - a1);
        a2 += k * (a1 - a2);
        return a2;
    }
};

double envelope(const ScoreInstrument& in, double t, double held) {
    double level;
    if (t < in.attack)
        level = t / in.attack;
    else if (t < in.attack + in.decay)
        level = 1.0 - (1.0 - in.sustain) * (t - in.attack) / in.decay;
    else
        level = in.sustain;
    if (t > held) {
        // From the level at the release, down over the release time.
        const double atRelease = held < in.attack ? held / in.attack
                                 : held < in.attack + in.decay
                                     ? 1.0 - (1.0 - in.sustain) * (held - in.attack) / in.decay
                                     : in.sustain;
        level = atRelease * std::max(0.0, 1.0 - (t - held) / std::max(in.release, 0.001));
    }
    return level;
}

Buffer drum(char kind, std::uint64_t seed) {
    AssetRandom rnd(seed);
    auto length = [](double s) { return static_cast<std::size_t>(s * RATE); };
    Buffer b;
    LowPass lp;
    if (kind == 'k' || kind == 't' || kind == 'u') {
        const double top = kind == 'k' ? 150 : kind == 't' ? 220 : 320;
        const double bottom = kind == 'k' ? 48 : kind == 't' ? 95 : 140;
        const double decay = kind == 'k' ? 0.28 : 0.3;
        b.resize(length(decay * 3));
        double phase = 0;
        for (std::size_t i = 0; i < b.size(); ++i) {
            const double t = double(i) / RATE;
            phase += 2 * PI * (bottom + (top - bottom) * std::exp(-t / 0.03)) / RATE;
            b[i] = std::sin(phase) * std::exp(-t / decay) * std::min(1.0, t * RATE / 8.0);
            if (kind == 'k' && i < 60)
                b[i] += 0.3 * rnd.range(-1, 1) * (1.0 - i / 60.0);
        }
    } else if (kind == 's') {
        b.resize(length(0.35));
        for (std::size_t i = 0; i < b.size(); ++i) {
            const double t = double(i) / RATE;
            const double noise = rnd.range(-1, 1);
            const double body = noise - lp.step(noise, 900, 0.7);
            b[i] = 0.8 * body * std::exp(-t / 0.09) +
                   0.5 * std::sin(2 * PI * 185 * t) * std::exp(-t / 0.05);
        }
    } else {
        const double decay = kind == 'h' ? 0.035 : kind == 'o' ? 0.22 : 0.9;
        b.resize(length(decay * 4));
        for (std::size_t i = 0; i < b.size(); ++i) {
            const double t = double(i) / RATE;
            const double noise = rnd.range(-1, 1);
            const double high = noise - lp.step(noise, 5000, 0.7);
            b[i] = (kind == 'c' ? 0.7 : 0.5) * high * std::exp(-t / decay);
        }
    }
    return b;
}

// One note of a pitched instrument, from its start to the end of its release.
Buffer voice(const ScoreInstrument& in, const ScoreNote& n, double sixteenth) {
    const double held = n.length * sixteenth;
    const std::size_t count = static_cast<std::size_t>((held + in.release) * RATE) + 1;
    Buffer b(count, 0.0);
    const double f0 = noteFrequency(n.pitch);
    LowPass lp;
    AssetRandom rnd(0x5eed0000ull + std::uint64_t(n.ordinal) * 7919u);
    double phase[3] = {0, 0.31, 0.67};
    // Karplus-Strong: a ring of noise, averaged as it goes round.
    std::vector<double> ring;
    std::size_t at = 0;
    if (in.wave == "pluck") {
        ring.resize(std::max<std::size_t>(2, static_cast<std::size_t>(RATE / f0)));
        for (double& v : ring)
            v = rnd.range(-1, 1);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const double t = double(i) / RATE;
        const double env = envelope(in, t, held);
        const double vib = in.vibrato > 0 && t > 0.15
                               ? std::pow(2.0, in.vibrato / 1200.0 * std::sin(2 * PI * 5.5 * t))
                               : 1.0;
        const double f = f0 * vib;
        double v = 0;
        if (in.wave == "saw" || in.wave == "supersaw") {
            const int voices = in.wave == "saw" ? 1 : 3;
            for (int k = 0; k < voices; ++k) {
                const double fk = f * std::pow(2.0, (k - 1) * in.detune / 12.0 * (voices > 1));
                const double dt = fk / RATE;
                phase[k] += dt;
                phase[k] -= std::floor(phase[k]);
                v += (2.0 * phase[k] - 1.0 - polyBlep(phase[k], dt)) / voices;
            }
        } else if (in.wave == "pulse") {
            const double dt = f / RATE;
            phase[0] += dt;
            phase[0] -= std::floor(phase[0]);
            double shifted = phase[0] + (1.0 - in.width);
            shifted -= std::floor(shifted);
            v = (phase[0] < in.width ? 1.0 : -1.0) + polyBlep(phase[0], dt) - polyBlep(shifted, dt);
        } else if (in.wave == "tri") {
            phase[0] += f / RATE;
            phase[0] -= std::floor(phase[0]);
            v = 1.0 - 4.0 * std::fabs(phase[0] - 0.5);
        } else if (in.wave == "bell") {
            phase[0] += f / RATE;
            phase[1] += 3.5 * f / RATE;
            const double index = 2.5 * std::exp(-t / 0.4);
            v = std::sin(2 * PI * phase[0] + index * std::sin(2 * PI * phase[1]));
        } else if (in.wave == "pluck") {
            const std::size_t next = (at + 1) % ring.size();
            v = ring[at];
            ring[at] = 0.996 * 0.5 * (ring[at] + ring[next]);
            at = next;
        }
        const double cutoff = in.cutoff + in.envcut * env;
        b[i] = lp.step(v, cutoff, in.q) * env;
    }
    return b;
}

// The whole piece: L and R interleaved, exactly one loop long.
std::vector<std::int16_t> render(const Score& score) {
    const double sixteenth = 60.0 / score.tempo / 4.0;
    const std::size_t frames = static_cast<std::size_t>(std::lround(score.seconds() * RATE));
    Buffer left(frames, 0.0), right(frames, 0.0), echoSend(frames, 0.0);
    for (const ScoreInstrument& in : score.instruments) {
        const double gl = in.vol * std::sqrt(0.5 * (1.0 - in.pan));
        const double gr = in.vol * std::sqrt(0.5 * (1.0 + in.pan));
        for (const ScoreNote& n : in.notes) {
            const Buffer b = n.drum ? drum(static_cast<char>(n.pitch),
                                           0xd1u + std::uint64_t(n.ordinal) * 104729u)
                                    : voice(in, n, sixteenth);
            const std::size_t start =
                static_cast<std::size_t>(std::lround(n.start * sixteenth * RATE)) % frames;
            for (std::size_t i = 0; i < b.size(); ++i) {
                const std::size_t j = (start + i) % frames; // tails go on round the loop
                left[j] += gl * b[i];
                right[j] += gr * b[i];
                echoSend[j] += in.echo * in.vol * b[i];
            }
        }
    }
    // A ping-pong echo a dotted eighth apart, as it sounds once it has gone
    // round the loop: each repeat wraps into the loop's start.
    const std::size_t delay = static_cast<std::size_t>(std::lround(3 * sixteenth * RATE));
    double gain = 0.45;
    for (int k = 1; k <= 10; ++k, gain *= 0.45) {
        Buffer& side = k % 2 ? right : left;
        const std::size_t shift = (delay * std::size_t(k)) % frames;
        for (std::size_t i = 0; i < frames; ++i)
            side[(i + shift) % frames] += gain * echoSend[i];
    }
    double peak = 1e-9;
    for (std::size_t i = 0; i < frames; ++i)
        peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    std::vector<std::int16_t> out(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        out[2 * i] = static_cast<std::int16_t>(std::lround(left[i] / peak * PEAK * 32767));
        out[2 * i + 1] = static_cast<std::int16_t>(std::lround(right[i] / peak * PEAK * 32767));
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_music <output folder> <score>...\n");
        return 2;
    }
    const std::string folder = argv[1];
    if (!makeFolder(folder)) {
        std::fprintf(stderr, "make_music: cannot create %s\n", folder.c_str());
        return 1;
    }
    for (int a = 2; a < argc; ++a) {
        const std::string path = argv[a];
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        Score score;
        std::string error;
        if (!in || !readScore(text.str(), score, error)) {
            std::fprintf(stderr, "make_music: %s: %s\n", path.c_str(),
                         in ? error.c_str() : "cannot be read");
            return 1;
        }
        if (score.seconds() < 60.0) {
            std::fprintf(stderr, "make_music: %s lasts %.1f s: a piece plays a minute at least\n",
                         path.c_str(), score.seconds());
            return 1;
        }
        std::string name = path.substr(path.find_last_of('/') + 1);
        name = name.substr(0, name.find('.')) + ".wav";
        if (!writeFile(folder + "/" + name, encodeWav(render(score), RATE, 2))) {
            std::fprintf(stderr, "make_music: cannot write %s/%s\n", folder.c_str(), name.c_str());
            return 1;
        }
    }
    return 0;
}
