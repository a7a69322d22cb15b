/*
 * Keeps waiting players in order of arrival and pairs them greedily. pair() goes from the longest
 * waiting to the newest, asks window() how far apart two ratings may be, and takes the matched
 * players out. Removal keeps the order, on which pair() relies.
 */
#include "ladder/QuickMatch.h"

#include <cmath>
#include <limits>

QuickMatchQueue::QuickMatchQueue(const QuickMatchSettings& settings) : settings_(settings) {
    entries_.reserve(settings_.capacity);
}

bool QuickMatchQueue::add(std::uint64_t id, double rating, std::uint64_t nowMs) {
    if (entries_.size() >= settings_.capacity || waiting(id))
        return false;
    entries_.push_back(Entry{id, rating, nowMs});
    return true;
}

bool QuickMatchQueue::remove(std::uint64_t id) {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].id == id) {
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    return false;
}

bool QuickMatchQueue::waiting(std::uint64_t id) const {
    for (const Entry& e : entries_)
        if (e.id == id)
            return true;
    return false;
}

double QuickMatchQueue::window(std::uint64_t waitedMs) const {
    if (waitedMs >= settings_.anyoneAfterMs)
        return std::numeric_limits<double>::infinity();
    // With the default settings a player accepts 100 points at once and 300 after 8 seconds (100 +
    // 25 * 8).
    return settings_.startWindow + settings_.widenPerSecond * (waitedMs / 1000.0);
}

std::vector<QuickMatchPair> QuickMatchQueue::pair(std::uint64_t nowMs) {
    std::vector<QuickMatchPair> pairs;
    std::vector<bool> taken(entries_.size(), false);
    // Entries are in the order they came: the first waited longest.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (taken[i])
            continue;
        // The times are unsigned, so nowMs must not be earlier than an entry's arrival; the
        // difference would wrap to a huge wait.
        const double mine = window(nowMs - entries_[i].since);
        std::size_t best = entries_.size();
        double bestGap = 0.0;
        // Earlier entries need no second look: they are taken, or found nobody acceptable among
        // the later ones, this one included.
        for (std::size_t j = i + 1; j < entries_.size(); ++j) {
            if (taken[j])
                continue;
            const double gap = std::fabs(entries_[i].rating - entries_[j].rating);
            const double theirs = window(nowMs - entries_[j].since);
            // The wider window decides, so a newcomer can be paired with someone far off who has
            // waited long.
            if (gap > (mine > theirs ? mine : theirs))
                continue;
            // The strict comparison leaves a tie with the one who came first.
            if (best == entries_.size() || gap < bestGap) {
                best = j;
                bestGap = gap;
            }
        }
        if (best < entries_.size()) {
            taken[i] = taken[best] = true;
            pairs.push_back(QuickMatchPair{entries_[i].id, entries_[best].id});
        }
    }
    // Moves the unpaired entries forward in place, keeping their order.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (!taken[i])
            entries_[kept++] = entries_[i];
    entries_.resize(kept);
    return pairs;
}
