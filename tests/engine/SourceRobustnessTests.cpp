/*
 * Stress tests shared by VozavivSource, OrganSource and AtmosphereSource: bounded output across
 * sample rates, pitches, parameter extremes and call sizes; no heap allocation while rendering and
 * restarting; noise that replays after reseeding; a fresh start that forgets the last note; and
 * decay state that settles at exact zero. The bound test drives each source through
 * loudestOfOneSecond, which calls setCorner before every render call, so parameters can jump
 * between extremes in the middle of a note.
 */
#include <gtest/gtest.h>

#include <limits>

#include "common/AllocationCounter.h"
#include "engine/sources/AtmosphereSource.h"
#include "engine/sources/OrganSource.h"
#include "engine/sources/VozavivSource.h"
#include "SourceTestRig.h"

using namespace sourcetest;
using P = SmoothedParam::Index;

namespace
{
    // Every continuous parameter of the three sources with its range.
    struct ParameterRange
    {
        P index;
        float low, high;
    };

    // The corners use these extremes: allHigh takes every high value at once, and allLow takes
    // every low value.
    constexpr ParameterRange sourceParameters[] {
        { P::vozavivVowel, 0.0f, 1.0f }, { P::vozavivGrit, 0.0f, 1.0f }, { P::vozavivSub, 0.0f, 1.0f },
        { P::vozavivDrop, 0.0f, 24.0f }, { P::organ16, 0.0f, 1.0f }, { P::organ8, 0.0f, 1.0f },
        { P::organ4, 0.0f, 1.0f }, { P::organ2, 0.0f, 1.0f }, { P::organBrass, 0.0f, 1.0f },
        { P::organTremRate, 0.5f, 12.0f }, { P::organTremDepth, 0.0f, 1.0f }, { P::atmoDrone, 0.0f, 1.0f },
        { P::atmoWind, 0.0f, 1.0f }, { P::atmoStatic, 0.0f, 1.0f }, { P::atmoGeiger, 0.0f, 1.0f },
        { P::atmoGeigerRate, 0.2f, 60.0f }, { P::atmoRadar, 0.0f, 1.0f }, { P::atmoRadarRate, 0.1f, 4.0f },
    };

    enum class Corner
    {
        allLow,
        allHigh,
        alternating // jumps between the two corners at every call
    };

    // One bool also moves the drop time, the geiger velocity switch and the sweep and velocity
    // inputs, so all controls sit at matching extremes together.
    void setCorner (SourceRig& rig, bool high)
    {
        for (const auto& p : sourceParameters)
            rig[p.index] = high ? p.high : p.low;
        rig.settings.vozavivDropTimeMs = high ? 5000.0f : 10.0f;
        rig.settings.geigerFollowsVelocity = high;
        rig.inputs.sweep = high ? 1.0f : 0.0f;
        rig.inputs.velocity = high ? 1.0f : 0.0f;
    }

    // Renders one second in calls of the given size into a buffer poisoned with NaN, so a source
    // that adds instead of writing, or skips a sample, fails as surely as one that blows up.
    template <typename Source>
    float loudestOfOneSecond (SourceRig& rig, Source& source, float frequency, Corner corner, int callSize)
    {
        // Both buffers are chunkSize long, and each call renders callSize samples from their start
        // at one constant note frequency.
        float frequencies[chunkSize];
        std::fill (std::begin (frequencies), std::end (frequencies), frequency);
        float out[chunkSize];
        float loudest = 0.0f;
        const int total = rig.samples (1.0);

        // done steps by callSize, so the last call can run past total: at 44100 Hz, calls of 13
        // make 3393 calls and 44109 samples.
        for (int done = 0, call = 0; done < total; done += callSize, ++call)
        {
            // In alternating mode, even calls get the low corner and odd calls the high one, so
            // the first call starts low.
            setCorner (rig, corner == Corner::allHigh || (corner == Corner::alternating && call % 2 == 1));
            // The buffer is refilled with NaN before every call, so any sample left unwritten
            // reads as non-finite.
            std::fill (std::begin (out), std::end (out), std::numeric_limits<float>::quiet_NaN());
            source.render (frequencies, out, callSize, rig.inputs);
            for (int i = 0; i < callSize; ++i)
            {
                // Returning infinity fails the caller's below-8 check in the same way a runaway
                // sample would.
                if (! std::isfinite (out[i]))
                    return std::numeric_limits<float>::infinity();
                loudest = std::max (loudest, std::abs (out[i]));
            }
        }
        return loudest;
    }

    template <typename Source>
    void expectBoundedEverywhere (const char* name)
    {
        // 3 rates, 5 frequencies, 3 corners and 3 call sizes make 135 renders per source; 40000 Hz
        // lies above the Nyquist limit at 44.1 and 96 kHz.
        for (const double sampleRate : { 44100.0, 96000.0, 192000.0 })
            for (const float frequency : { 0.0f, 8.18f, 440.0f, 12543.9f, 40000.0f })
                for (const auto corner : { Corner::allLow, Corner::allHigh, Corner::alternating })
                    for (const int callSize : { 16, 1, 13 })
                    {
                        // A fresh rig and source for each combination keep state from carrying
                        // between cases.
                        SourceRig rig (sampleRate);
                        auto source = startedSource<Source>();
                        const float loudest = loudestOfOneSecond (rig, source, frequency, corner, callSize);
                        EXPECT_LT (loudest, 8.0f) << name << " at " << sampleRate << " Hz, note " << frequency
                                                  << " Hz, corner " << (int) corner << ", calls of " << callSize;
                    }
    }
}

TEST (RoarOrganAtmosphere, outputStaysFiniteAndBoundedAtEveryExtreme)
{
    expectBoundedEverywhere<VozavivSource> ("roar");
    expectBoundedEverywhere<OrganSource> ("organ");
    expectBoundedEverywhere<AtmosphereSource> ("atmosphere");
}

TEST (RoarOrganAtmosphere, renderingNeverAllocates)
{
    SourceRig rig;
    auto roar = startedSource<VozavivSource>();
    auto organ = startedSource<OrganSource>();
    auto atmosphere = startedSource<AtmosphereSource>();
    float frequencies[chunkSize];
    std::fill (std::begin (frequencies), std::end (frequencies), 220.0f);
    float out[chunkSize];

    // Counting starts after the sources are built, so only render and restart are measured, over
    // 3000 rounds.
    test::ScopedAllocationCounter allocations;
    for (int call = 0; call < 3000; ++call)
    {
        // All three sources write into the same out buffer, since only the allocation count is
        // checked here.
        roar.render (frequencies, out, chunkSize, rig.inputs);
        organ.render (frequencies, out, chunkSize, rig.inputs);
        atmosphere.render (frequencies, out, chunkSize, rig.inputs);
        roar.restart();
        organ.restart();
        atmosphere.restart();
    }
    EXPECT_EQ (allocations.count(), 0u);
}

TEST (RoarOrganAtmosphere, roarNoiseRunsOnAcrossNotesAndReplaysAfterReseeding)
{
    SourceRig rig;
    // The source is constructed directly, so playNote calls start itself before every note.
    VozavivSource roar;
    auto playNote = [&]
    {
        roar.start();
        return rig.render (roar, 110.0f, rig.samples (0.5));
    };

    // The noise runs on from the first note into the second, so the two notes differ; reseeding
    // with the same values must replay both exactly.
    seedSource (roar, 0x05B05B05u, 0);
    const auto first = playNote();
    const auto second = playNote();
    EXPECT_NE (first, second) << "the growl and the breath differ from note to note";

    seedSource (roar, 0x05B05B05u, 0);
    EXPECT_EQ (playNote(), first);
    EXPECT_EQ (playNote(), second);

    seedSource (roar, 0x1CC5BBA2u, 0); // the next voice's seed
    EXPECT_NE (playNote(), first);
}

TEST (RoarOrganAtmosphere, aFreshStartForgetsTheLastNote)
{
    // A note played after a long, different one sounds exactly like the same note played first,
    // apart from the noise, which the organ does not have.
    SourceRig rig;
    auto organ = startedSource<OrganSource>();
    rig[P::organBrass] = 0.5f;
    const auto firstNote = rig.render (organ, 330.0f, rig.samples (0.3));
    // A long note at another pitch changes the source's inner state before start is called again.
    rig.render (organ, 97.0f, rig.samples (1.3));
    organ.start();
    // Exact equality means start must reset every piece of state that the 330 Hz note depends on.
    EXPECT_EQ (rig.render (organ, 330.0f, rig.samples (0.3)), firstNote);
}

TEST (RoarOrganAtmosphere, decaysEndAtZeroInsteadOfLingeringAsDenormals)
{
    // Long notes, so that the brass droop, crackles, clicks, pings and echoes all die away
    // between events many times over.
    SourceRig rig;
    // These are the lowest rates in the parameter ranges, giving the longest gaps between events
    // so each decay has time to run out.
    rig[P::atmoRadarRate] = 0.1f;
    rig[P::atmoGeigerRate] = 0.2f;
    auto organ = startedSource<OrganSource>();
    auto atmosphere = startedSource<AtmosphereSource>();
    // FP_SUBNORMAL marks nonzero floats smaller in magnitude than the smallest normal float, about
    // 1.18e-38.
    auto isDenormal = [] (float x) { return std::fpclassify (x) == FP_SUBNORMAL; };

    int denormalCalls = 0;
    // droop is checked after every chunk of 20 seconds, then must end at exactly zero.
    rig.render (organ, 220.0f, rig.samples (20.0), [&] (int) { denormalCalls += isDenormal (organ.droop) ? 1 : 0; });
    EXPECT_EQ (organ.droop, 0.0f);
    rig.render (atmosphere, 220.0f, rig.samples (20.0), [&] (int) {
        // All four decaying levels are checked after each chunk.
        for (const float level : { atmosphere.crackleLevel, atmosphere.geigerLevel, atmosphere.radarLevel, atmosphere.echoLevel })
            denormalCalls += isDenormal (level) ? 1 : 0;
    });
    EXPECT_EQ (denormalCalls, 0);
}
