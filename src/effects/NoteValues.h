#pragma once

#include <array>

// The note values a tempo-synced echo repeats on, and the time one takes at a tempo.
namespace fx::notes
{
    struct NoteValue
    {
        const char* name;
        double beats; // quarter notes
    };

    // From 1/32 to 1/1, each as a triplet, straight and dotted: the choices of "Echo Note".
    inline constexpr std::array<NoteValue, 18> values {{
        { "1/32T", 0.125 * 2.0 / 3.0 }, { "1/32", 0.125 }, { "1/32D", 0.125 * 1.5 },
        { "1/16T", 0.25 * 2.0 / 3.0 },  { "1/16", 0.25 },  { "1/16D", 0.25 * 1.5 },
        { "1/8T", 0.5 * 2.0 / 3.0 },    { "1/8", 0.5 },    { "1/8D", 0.5 * 1.5 },
        { "1/4T", 2.0 / 3.0 },          { "1/4", 1.0 },    { "1/4D", 1.5 },
        { "1/2T", 2.0 * 2.0 / 3.0 },    { "1/2", 2.0 },    { "1/2D", 3.0 },
        { "1/1T", 4.0 * 2.0 / 3.0 },    { "1/1", 4.0 },    { "1/1D", 6.0 },
    }};

    inline constexpr int quarterNote = 10;

    // The tempo used when the host gives none, or one that is no tempo.
    inline constexpr double fallbackBpm = 120.0;
    inline constexpr double lowestBpm = 1.0;
    inline constexpr double highestBpm = 1000.0;

    // The host's tempo when it is a usable one, else the fallback.
    double usableTempo (double bpm) noexcept;

    // The echo time, in ms, of a note value (index into values, clamped) at a tempo. A note
    // longer than the longest echo plays at half, a quarter... of its length, and one shorter
    // than the shortest at twice, four times...: the repeats stay on the beat.
    float echoTimeMs (int noteIndex, double bpm, float shortestMs, float longestMs) noexcept;
}
