/*
 * Works out a player's new rating, deviation and volatility from a set of game results, and the
 * score one player can expect against another. Ratings are moved to a smaller scale centred on 0,
 * all sums are done there, and the results are scaled back at the end. The volatility comes first,
 * as the new deviation needs it and the new rating needs that deviation.
 */
#include "ladder/Glicko2.h"

#include <cmath>

namespace {

constexpr double SCALE = 173.7178; // rating points per Glicko-2 unit
constexpr double PI = 3.14159265358979323846;

// Weighs a result by how well the opponent's strength is known: 1 for phi 0, falling towards 0. A
// deviation of 350 gives phi of about 2.01 and a weight of about 0.67.
double g(double phi) {
    return 1.0 / std::sqrt(1.0 + 3.0 * phi * phi / (PI * PI));
}

double expected(double mu, double muJ, double phiJ) {
    return 1.0 / (1.0 + std::exp(-g(phiJ) * (mu - muJ)));
}

// The new volatility: the root of f (step 5 of the paper, the Illinois
// variant of regula falsi), bounded in iterations.
double newVolatility(double phi, double sigma, double delta, double v, const Glicko2Settings& s) {
    const double a = std::log(sigma * sigma);
    const double tau2 = s.tau * s.tau;
    auto f = [&](double x) {
        const double ex = std::exp(x);
        const double d = phi * phi + v + ex;
        return ex * (delta * delta - phi * phi - v - ex) / (2.0 * d * d) - (x - a) / tau2;
    };
    // A and B must enclose the root. f(a) is not negative in the else branch's search, which steps
    // down from a by tau until f stops being negative.
    double A = a;
    double B;
    if (delta * delta > phi * phi + v) {
        B = std::log(delta * delta - phi * phi - v);
    } else {
        int k = 1;
        while (f(a - k * s.tau) < 0.0 && k < s.maxIterations)
            ++k;
        B = a - k * s.tau;
    }
    double fA = f(A);
    double fB = f(B);
    for (int i = 0; i < s.maxIterations && std::fabs(B - A) > s.convergence; ++i) {
        const double C = A + (A - B) * fA / (fB - fA);
        const double fC = f(C);
        if (fC * fB <= 0.0) {
            A = B;
            fA = fB;
        } else {
            // The same end was kept, so its value is halved; otherwise that end could stay put and
            // the steps would shrink slowly.
            fA /= 2.0;
        }
        B = C;
        fB = fC;
    }
    // The search runs on the logarithm of the squared volatility, hence the half.
    return std::exp(A / 2.0);
}

} // namespace

Glicko2Rating glicko2Update(const Glicko2Rating& player, const Glicko2Game* games,
                            std::size_t count, const Glicko2Settings& settings) {
    const double mu = (player.rating - 1500.0) / SCALE;
    const double phi = player.deviation / SCALE;
    const double sigma = player.volatility;
    Glicko2Rating out = player;
    // Without games inverseV would stay 0 and v could not be formed. A deviation of 50 with
    // volatility 0.06 grows to about 51.1.
    if (count == 0) {
        const double grown = std::sqrt(phi * phi + sigma * sigma) * SCALE;
        out.deviation = grown < settings.maxDeviation ? grown : settings.maxDeviation;
        return out;
    }
    double inverseV = 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double muJ = (games[i].opponent.rating - 1500.0) / SCALE;
        const double phiJ = games[i].opponent.deviation / SCALE;
        const double e = expected(mu, muJ, phiJ);
        const double gj = g(phiJ);
        inverseV += gj * gj * e * (1.0 - e);
        sum += gj * (games[i].score - e);
    }
    const double v = 1.0 / inverseV;
    const double delta = v * sum;
    const double sigmaNew = newVolatility(phi, sigma, delta, v, settings);
    const double phiStar = std::sqrt(phi * phi + sigmaNew * sigmaNew);
    const double phiNew = 1.0 / std::sqrt(1.0 / (phiStar * phiStar) + 1.0 / v);
    const double muNew = mu + phiNew * phiNew * sum;
    out.rating = muNew * SCALE + 1500.0;
    out.deviation = phiNew * SCALE;
    if (out.deviation > settings.maxDeviation)
        out.deviation = settings.maxDeviation;
    out.volatility = sigmaNew;
    return out;
}

double glicko2Expected(const Glicko2Rating& a, const Glicko2Rating& b) {
    // Both uncertainties go into one phi, so the expected scores of a against b and of b against a
    // add up to 1.
    const double phi = std::sqrt(a.deviation * a.deviation + b.deviation * b.deviation) / SCALE;
    return expected((a.rating - 1500.0) / SCALE, (b.rating - 1500.0) / SCALE, phi);
}
