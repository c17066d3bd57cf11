#include "effects/NoteValues.h"

#include <algorithm>
#include <cmath>

namespace fx::notes
{
    double usableTempo (double bpm) noexcept
    {
        return std::isfinite (bpm) && bpm >= lowestBpm && bpm <= highestBpm ? bpm : fallbackBpm;
    }

    float echoTimeMs (int noteIndex, double bpm, float shortestMs, float longestMs) noexcept
    {
        const auto& note = values[(size_t) std::clamp (noteIndex, 0, (int) values.size() - 1)];
        double ms = note.beats * 60000.0 / usableTempo (bpm);

        // The range spans more than an octave, so halving or doubling always lands inside it.
        while (ms > (double) longestMs)
            ms *= 0.5;
        while (ms < (double) shortestMs)
            ms *= 2.0;

        return (float) ms;
    }
}
