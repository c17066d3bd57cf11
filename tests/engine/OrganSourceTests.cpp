/*
 * Tests the organ source one voice at a time through SourceRig: the level and pitch of each
 * drawbar, the tremolo's depth and rate with and without the sweep input, the brass filter's swell
 * and settle, the brass pitch glide, how brass and drawbars combine, and whether banked voices
 * match lone ones. Each test sets rig parameters by SmoothedParam index, starts a fresh source,
 * and then reads either the rendered samples or, through render's per-chunk callback, inner fields
 * such as brassFilter and brassSawPhase1.
 */
#include <gtest/gtest.h>

#include "engine/sources/OrganSource.h"
#include "SourceTestRig.h"

using namespace sourcetest;
using P = SmoothedParam::Index;

namespace
{
    // Every drawbar and the brass off, no tremolo.
    void silenceOrgan (SourceRig& rig)
    {
        // Tremolo depth is cleared along with the levels, so a lone drawbar's amplitude is not
        // modulated while it is measured.
        for (const auto index : { P::organ16, P::organ8, P::organ4, P::organ2, P::organBrass, P::organTremDepth })
            rig[index] = 0.0f;
    }

    // The brass filter cutoff after every chunk, as a multiple of the note frequency.
    std::vector<float> brassBrightness (SourceRig& rig, OrganSource& organ, float noteHz, int numSamples)
    {
        std::vector<float> ratios;
        // The callback fires once per chunk, so ratio k describes the state k * chunkSize samples
        // in, which the swell-timing test relies on.
        rig.render (organ, noteHz, numSamples, [&] (int) {
            // Dividing by the note frequency gives a multiple of the pitch: a 2700 Hz cutoff on a
            // 200 Hz note reads 13.5.
            ratios.push_back (tunedCutoffHz (organ.brassFilter, rig.sampleRate()) / noteHz);
        });
        return ratios;
    }
}

TEST (OrganSource, eachDrawbarAloneIsA045SineAtItsFootage)
{
    struct Drawbar
    {
        P index;
        double pitchRatio; // to the note frequency
    };
    const Drawbar drawbars[] { { P::organ16, 0.5 }, { P::organ8, 1.0 }, { P::organ4, 2.0 }, { P::organ2, 3.0 } };
    // The footages give 187.5, 375, 750 and 1125 Hz, each a whole number of cycles in 48000
    // samples, so a one-second analysis sees no spectral leakage.
    constexpr float noteHz = 375.0f; // every drawbar completes whole cycles in one second at 48 kHz

    for (const auto& bar : drawbars)
    {
        // A fresh rig and source for each drawbar keep the previous bar's level from carrying
        // over.
        SourceRig rig;
        silenceOrgan (rig);
        rig[bar.index] = 1.0f;
        auto organ = startedSource<OrganSource>();
        const auto out = rig.render (organ, noteHz, rig.samples (1.0));

        const double hz = noteHz * bar.pitchRatio;
        EXPECT_NEAR (amplitudeAt (out, hz, 48000.0), 0.45, 1.0e-4) << hz << " Hz";
        // One sine of amplitude 0.45 has an RMS of about 0.318, and any extra partial would raise
        // it.
        EXPECT_NEAR (rms (out), 0.45 / std::sqrt (2.0), 1.0e-4) << "nothing but the one sine";
        EXPECT_NEAR (*std::max_element (out.begin(), out.end()), 0.45f, 1.0e-3f);
    }
}

TEST (OrganSource, tremoloDipsByItsDepthAndTheSweepDeepensIt)
{
    struct Case
    {
        float depth, sweep, expectedTroughToPeak;
    };
    // Without sweep, the trough-to-peak ratio is 1 - depth (0.3 gives 0.7, 1 gives 0); full sweep
    // pushes a depth of 0.3 down to 0.2 and takes 0.8 all the way to silence.
    const Case cases[] { { 0.0f, 0.0f, 1.0f }, { 0.3f, 0.0f, 0.7f }, { 1.0f, 0.0f, 0.0f },
                         { 0.3f, 1.0f, 0.2f }, { 0.8f, 1.0f, 0.0f } };

    for (const auto& c : cases)
    {
        SourceRig rig;
        silenceOrgan (rig);
        rig[P::organ8] = 1.0f;
        rig[P::organTremDepth] = c.depth;
        rig[P::organTremRate] = 5.0f;
        rig.inputs.sweep = c.sweep;
        auto organ = startedSource<OrganSource>();
        // 128 samples is one period of 375 Hz at 48 kHz, so each window peak samples the envelope
        // once per cycle.
        const auto peaks = windowPeaks (rig.render (organ, 375.0f, rig.samples (1.0)), 128); // one note period each

        const float peak = *std::max_element (peaks.begin(), peaks.end());
        const float trough = *std::min_element (peaks.begin(), peaks.end());
        // The peak stays at the drawbar's full 0.45, so the tremolo only pulls the level down from
        // full rather than swinging around it.
        EXPECT_NEAR (peak, 0.45f, 0.005f) << "depth " << c.depth << " sweep " << c.sweep;
        EXPECT_NEAR (trough / peak, c.expectedTroughToPeak, 0.01f) << "depth " << c.depth << " sweep " << c.sweep;
    }

    // Five dips a second: the window peaks fall to their trough once every 0.2 s.
    SourceRig rig;
    silenceOrgan (rig);
    rig[P::organ8] = 1.0f;
    rig[P::organTremDepth] = 1.0f;
    rig[P::organTremRate] = 5.0f;
    auto organ = startedSource<OrganSource>();
    const auto peaks = windowPeaks (rig.render (organ, 375.0f, rig.samples (2.0)), 128);
    int dips = 0;
    // A dip counts only when a window drops below 0.1 after one at or above it, so each trough
    // counts once; 5 Hz over 2 s gives 10.
    for (size_t w = 1; w < peaks.size(); ++w)
        dips += (peaks[w] < 0.1f && peaks[w - 1] >= 0.1f) ? 1 : 0;
    EXPECT_EQ (dips, 10);
}

TEST (OrganSource, fullBrassSwellsToItsBrightestThenSettles)
{
    constexpr float noteHz = 200.0f;
    SourceRig rig;
    rig[P::organBrass] = 1.0f;
    rig[P::organTremDepth] = 0.0f;
    auto organ = startedSource<OrganSource>();
    const auto ratios = brassBrightness (rig, organ, noteHz, rig.samples (2.0));

    const auto brightest = std::max_element (ratios.begin(), ratios.end());
    // The chunk index times chunkSize gives the sample of the maximum, which is then converted to
    // milliseconds at 48 kHz.
    const double brightestMs = (double) ((brightest - ratios.begin()) * chunkSize) * 1000.0 / 48000.0;
    EXPECT_NEAR (*brightest, 13.5f, 0.02f);
    EXPECT_NEAR (brightestMs, 15.0, 0.7) << "a 15 ms swell";
    // After the 15 ms peak, the ratio decays from 13.5 towards 5.7. At 265 ms, 250 ms later, the
    // excess of 7.8 should have fallen to 7.8/e, about 2.87, for a reading of about 8.57.
    EXPECT_NEAR (ratios[(size_t) rig.samples (0.265) / chunkSize], 5.7f + 7.8f * std::exp (-1.0f), 0.1f) << "one time constant after the swell";
    EXPECT_NEAR (ratios.back(), 5.7f, 0.01f);

    // A mono restart swells again from the dark start.
    organ.restart();
    // The same rig is reused, so over the next 50 ms the cutoff starts again at 1.5 times the note
    // and rises to the same 13.5 peak.
    const auto again = brassBrightness (rig, organ, noteHz, rig.samples (0.05));
    EXPECT_NEAR (again.front(), 1.5f, 0.01f);
    EXPECT_NEAR (*std::max_element (again.begin(), again.end()), 13.5f, 0.02f);
}

TEST (OrganSource, brassStartsHalfASemitoneFlatAndRisesToPitch)
{
    constexpr float noteHz = 200.0f;
    SourceRig rig;
    rig[P::organBrass] = 1.0f;
    auto organ = startedSource<OrganSource>();

    std::vector<float> semitones; // the sharper saw runs 1.003 times the brass pitch
    // The phase before each chunk; its difference from the phase after the chunk gives the saw's
    // frequency over that chunk.
    float before = organ.brassSawPhase1;
    rig.render (organ, noteHz, rig.samples (0.3), [&] (int) {
        // The reference is 1.003 times the note, so in-tune brass reads 0 semitones.
        semitones.push_back (semitonesBetween (noteHz * 1.003f, chunkFrequency (before, organ.brassSawPhase1, rig.sampleRate())));
        before = organ.brassSawPhase1;
    });

    EXPECT_NEAR (semitones.front(), -0.5f, 0.03f);
    // At 40 ms the offset should be -0.5/e, about -0.18 semitone, which is an exponential rise
    // with a 40 ms time constant.
    EXPECT_NEAR (semitones[(size_t) rig.samples (0.04) / chunkSize], -0.5f * std::exp (-1.0f), 0.03f);
    EXPECT_NEAR (semitones.back(), 0.0f, 0.001f);
}

TEST (OrganSource, fullBrassIgnoresTheDrawbarsAndNoBrassIgnoresTheBrass)
{
    auto renderWithDrawbars = [] (float drawbars, float brass)
    {
        SourceRig rig;
        for (const auto index : { P::organ16, P::organ8, P::organ4, P::organ2 })
            rig[index] = drawbars;
        rig[P::organBrass] = brass;
        auto organ = startedSource<OrganSource>();
        return rig.render (organ, 220.0f, rig.samples (0.5));
    };

    const auto brassAlone = renderWithDrawbars (0.0f, 1.0f);
    const auto brassOverDrawbars = renderWithDrawbars (1.0f, 1.0f);
    // The two renders must agree sample by sample within 1e-5, so at full brass the drawbar levels
    // contribute nothing.
    for (size_t i = 0; i < brassAlone.size(); ++i)
        ASSERT_NEAR (brassOverDrawbars[i], brassAlone[i], 1.0e-5f) << "sample " << i;
    EXPECT_GT (rms (brassAlone), 0.1);
    // Exact zero is required, not just a very quiet signal.
    EXPECT_EQ (rms (renderWithDrawbars (0.0f, 0.0f)), 0.0) << "no drawbars and no brass is silence";
}

// Voices rendered together in the lanes of a bank sound exactly as each rendered alone.
TEST (OrganSource, aBankOfVoicesSoundsAsEachVoiceAlone)
{
    SourceRig rig;
    rig[P::organBrass] = 0.6f;
    expectBanksSoundAsVoicesAlone<OrganSource> (rig);
}
