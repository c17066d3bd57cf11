/*
 * Measures a rendered sound into a compact fingerprint and compares two fingerprints against
 * tolerances. fingerprintOf first low-passes the audio and resamples it to 48 kHz, averages the
 * channels into one mid signal, then derives loudness, band energy shares split at bandEdgesHz,
 * pitch statistics with a per-window pitch track, an onset rate and a 50 ms level envelope.
 * fingerprintFactoryPreset renders one factory preset through its own phrase offline and
 * fingerprints it, and fingerprintFactoryLibrary does that for every factory preset.
 * fingerprintFileText and readFingerprintFile write and read only the summary fields as JSON, so a
 * fingerprint read back has no pitch track or envelope, and differences then compares pitch
 * summaries and skips the envelope.
 */
#include "render/SoundFingerprint.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "plugin/PluginProcessor.h"
#include "presets/JsonText.h"
#include "presets/PresetPhrases.h"
#include "render/NoteSchedule.h"
#include "render/OfflineRender.h"

namespace render
{
namespace
{
    // Every measure runs at this rate, on what can be heard.
    constexpr double referenceRate = 48000.0;
    // Cutoff of the low pass applied before any measuring; at 48 kHz it lies below the 24 kHz
    // Nyquist limit.
    constexpr double audibleTopHz = 20000.0;
    // Butterworth order; the filter design splits it into cascaded second-order stages that
    // audibleAtReferenceRate runs one after another.
    constexpr int audibleFilterOrder = 16;
    // Block size handed to the offline render of each factory preset.
    constexpr int fingerprintBlockSize = 512;
    // At 48 kHz this makes 2400-sample envelope windows.
    constexpr double envelopeWindowSeconds = 0.05;
    // Onsets: the level of 20 ms windows rising through the middle of its range (between the
    // quieter and the louder tenth of the sounding windows), after falling clearly below it.
    constexpr double onsetWindowSeconds = 0.02;
    // With quiet at -30 dB and loud at -10 dB, 0.25 of the 20 dB range is 5 dB, which beats the 3
    // dB minimum, so the margin used is half of that, 2.5 dB.
    constexpr double onsetHysteresisShare = 0.25; // of the range, at least...
    constexpr double onsetHysteresisDb = 3.0;     // ...this many dB
    // 2^12 gives 4096-sample spectrum frames, about 11.7 Hz per bin at 48 kHz.
    constexpr int fftOrder = 12;
    constexpr int fftSize = 1 << fftOrder;
    // Samples per pitch window and also the hop between windows, about 42.7 ms at 48 kHz.
    constexpr int pitchWindow = 2048;
    // Band shares are never reported lower than this, so near-empty bands don't produce huge
    // negative numbers.
    constexpr double bandFloorDb = -60.0;
    // Windows more than this far below the loudest one are silence, not sound.
    constexpr double soundingBelowLoudestDb = -40.0;
    // A window has a clear pitch when its normalised self-similarity peaks this high.
    constexpr float clarityThreshold = 0.8f;
    // At 48 kHz this would allow lags up to 1600 samples, but windowPitch also caps the lag at
    // half the pitch window.
    constexpr double lowestPitchHz = 30.0;
    // At 48 kHz this gives the shortest lag, 24 samples.
    constexpr double highestPitchHz = 2000.0;
    // Decimal places kept when numbers are written to the fingerprint file.
    constexpr int decimalPlaces = 2;
    // Stored under the file's "note" key so a reader of the JSON sees what it holds.
    constexpr const char* fileNote = "Factory preset fingerprints: each preset playing its own phrase. "
                                     "Refresh deliberately with 'make fingerprints' after a change that is meant to alter factory sounds.";

    // Power clamped at 1e-30, so silence reads -300 dB instead of minus infinity.
    double toDb (double power) { return 10.0 * std::log10 (std::max (power, 1.0e-30)); }

    // Averages all channels sample by sample; each channel is scaled by 1/channels, so a stereo
    // pair gives (L+R)/2.
    std::vector<float> midOf (const juce::AudioBuffer<float>& audio)
    {
        // Starts at zero so the per-channel adds accumulate; with no channels the result stays all
        // zeros.
        std::vector<float> mid ((size_t) audio.getNumSamples(), 0.0f);
        // max with 1 keeps a buffer with no channels from dividing by zero.
        const float share = 1.0f / (float) std::max (1, audio.getNumChannels());
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            juce::FloatVectorOperations::addWithMultiply (mid.data(), audio.getReadPointer (ch), share, audio.getNumSamples());
        return mid;
    }

    // Mean power over every sample of every channel, in dB, taken before mixing to mid so that
    // opposite-phase channels still count.
    double loudnessOf (const juce::AudioBuffer<float>& audio)
    {
        double sum = 0.0;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                sum += (double) audio.getSample (ch, i) * audio.getSample (ch, i);
        // The max with 1 makes an empty buffer give 0/1 power, which toDb turns into -300 dB.
        return toDb (sum / std::max (1.0, (double) audio.getNumChannels() * audio.getNumSamples()));
    }

    // Mean power of consecutive non-overlapping windows in dB; a trailing part shorter than a
    // window is dropped.
    std::vector<double> windowLevelsDb (const std::vector<float>& mid, int window)
    {
        std::vector<double> levels;
        for (size_t start = 0; start + (size_t) window <= mid.size(); start += (size_t) window)
        {
            double sum = 0.0;
            for (int i = 0; i < window; ++i)
                sum += (double) mid[start + (size_t) i] * mid[start + (size_t) i];
            levels.push_back (toDb (sum / window));
        }
        return levels;
    }

    // Sudden rises of the level above the sounding floor, per second.
    double onsetsPerSecondOf (const std::vector<float>& mid, double sampleRate)
    {
        // At 48 kHz the 20 ms window is 960 samples.
        const auto levels = windowLevelsDb (mid, (int) (onsetWindowSeconds * sampleRate));
        if (levels.empty())
            return 0.0;

        // Windows more than 40 dB under the loudest are left out of the level statistics; the
        // loudest window always passes, so sounding is never empty.
        const double floor = *std::max_element (levels.begin(), levels.end()) + soundingBelowLoudestDb;
        std::vector<double> sounding;
        for (double level : levels)
            if (level > floor)
                sounding.push_back (level);
        std::sort (sounding.begin(), sounding.end());
        // The 10th and 90th percentiles of the sounding levels, picked by rounded index; quiet is
        // kept at or above the floor.
        const double quiet = std::max (floor, sounding[(size_t) std::lround (0.1 * (double) (sounding.size() - 1))]);
        const double loud = sounding[(size_t) std::lround (0.9 * (double) (sounding.size() - 1))];
        const double middle = 0.5 * (quiet + loud);
        // The margin is half of the hysteresis band, so the two thresholds straddle middle: with
        // quiet -30 and loud -10, a rise above -17.5 counts and a fall below -22.5 re-arms.
        const double margin = 0.5 * std::max (onsetHysteresisDb, onsetHysteresisShare * (loud - quiet));

        // Before the start there is silence.
        int onsets = 0;
        // Starting armed means a sound that is loud from the first window counts as an onset.
        bool below = true;
        for (double level : levels)
        {
            // Only counts when armed, so a level hovering around middle counts once until it falls
            // below middle minus margin.
            if (below && level > middle + margin)
            {
                ++onsets;
                below = false;
            }
            else if (level < middle - margin)
            {
                below = true;
            }
        }
        // Divides by the whole length in seconds, including any trailing part that the windows
        // dropped.
        return onsets / ((double) mid.size() / sampleRate);


    }

    // Band energies as a share of the total across bands, in dB, from Hann-windowed 4096-sample
    // frames overlapping by half.
    std::array<double, SoundFingerprint::numBands> bandsOf (const std::vector<float>& mid, double sampleRate)
    {
        juce::dsp::FFT fft (fftOrder);
        juce::dsp::WindowingFunction<float> window (fftSize, juce::dsp::WindowingFunction<float>::hann, false);
        // Twice the frame size because the frequency-only transform works in place on a buffer of
        // 2 * size floats; clearing it each frame drops the previous result.
        std::vector<float> frame (2 * fftSize);
        std::array<double, SoundFingerprint::numBands> energy {};

        // Audio shorter than one frame yields no frames, every energy stays zero and every band
        // comes out at bandFloorDb.
        for (size_t start = 0; start + fftSize <= mid.size(); start += fftSize / 2)
        {
            std::fill (frame.begin(), frame.end(), 0.0f);
            std::copy_n (mid.begin() + (std::ptrdiff_t) start, fftSize, frame.begin());
            window.multiplyWithWindowingTable (frame.data(), fftSize);
            fft.performFrequencyOnlyForwardTransform (frame.data(), true);

            // Bin 0 (DC) is skipped; bins stop at 20 kHz, bin 1706 at 48 kHz.
            for (int bin = 1; bin < fftSize / 2; ++bin)
            {
                const double hz = bin * sampleRate / fftSize;
                if (hz > audibleTopHz)
                    break;
                const auto& edges = bandEdgesHz();
                // upper_bound puts a frequency exactly on an edge into the band above it: 125 Hz
                // lands in band 1, so band b spans from edge b-1 up to just below edge b.
                const auto band = (size_t) (std::upper_bound (edges.begin(), edges.end(), hz) - edges.begin());
                energy[band] += (double) frame[(size_t) bin] * frame[(size_t) bin];
            }
        }

        double total = 0.0;
        for (double e : energy)
            total += e;

        std::array<double, SoundFingerprint::numBands> bands {};
        for (size_t b = 0; b < bands.size(); ++b)
            bands[b] = std::max (bandFloorDb, toDb (energy[b] / std::max (total, 1.0e-30)));
        return bands;
    }

    // The period of one window by its normalised square difference (high where the wave repeats):
    // the first peak close to the highest one, which avoids octave errors. Gives the pitch in Hz
    // and the clarity of that peak.
    std::pair<double, float> windowPitch (const float* x, double sampleRate)
    {
        // Lags are periods in samples, so the highest pitch gives the shortest lag.
        const int minLag = (int) (sampleRate / highestPitchHz);
        const int maxLag = std::min (pitchWindow / 2, (int) (sampleRate / lowestPitchHz));
        std::vector<float> nsdf ((size_t) maxLag + 1, 0.0f);

        // The window's autocorrelation r by the FFT (zero-padded to twice its length, so no lag
        // wraps round), and the energy m of the two overlapping parts from running sums.
        constexpr int order = 12;
        static_assert ((1 << order) >= 2 * pitchWindow);
        juce::dsp::FFT fft (order);
        // Twice the transform size, the layout the real-only transforms use for interleaved real
        // and imaginary parts; the zeroed tail is the padding.
        std::vector<float> spectrum (2 << order, 0.0f);
        std::copy_n (x, pitchWindow, spectrum.begin());
        fft.performRealOnlyForwardTransform (spectrum.data(), true);
        // Replaces each spectrum bin by its power, so the inverse transform yields the
        // autocorrelation.
        for (size_t bin = 0; bin < spectrum.size(); bin += 2)
        {
            spectrum[bin] = spectrum[bin] * spectrum[bin] + spectrum[bin + 1] * spectrum[bin + 1];
            spectrum[bin + 1] = 0.0f;
        }
        fft.performRealOnlyInverseTransform (spectrum.data());

        std::vector<double> energyBefore ((size_t) pitchWindow + 1, 0.0);
        for (int j = 0; j < pitchWindow; ++j)
            energyBefore[(size_t) j + 1] = energyBefore[(size_t) j] + (double) x[j] * x[j];
        const double total = energyBefore[(size_t) pitchWindow];
        // Silent or degenerate windows give pitch 0 with clarity 0, which measurePitch treats as
        // unpitched.
        if (! (total > 0.0) || ! (spectrum[0] > 0.0f))
            return { 0.0, 0.0f };
        // Rescales the inverse transform's output so r(0) equals the window's energy, whatever
        // scaling the FFT itself applies.
        const double scale = total / spectrum[0]; // r(0) is the window's energy

        for (int lag = minLag; lag <= maxLag; ++lag)
        {
            const double r = spectrum[(size_t) lag] * scale;
            // The energy of the samples before the end minus lag plus the energy from lag onward,
            // the two parts that are compared at this lag.
            const double m = energyBefore[(size_t) (pitchWindow - lag)] + (total - energyBefore[(size_t) lag]);
            // 2r/m lies between -1 and 1, reaching 1 when the two overlapping parts are identical.
            nsdf[(size_t) lag] = m > 0.0 ? (float) (2.0 * r / m) : 0.0f;
        }


        // Peaks of the positive lobes after the first fall below zero.
        std::vector<int> peaks;
        // Skips the positive lobe around the smallest lags, whose peak would always be the
        // highest.
        int lag = minLag;
        while (lag <= maxLag && nsdf[(size_t) lag] > 0.0f)
            ++lag;
        // best holds the highest lag of the current positive lobe; a lobe ends when the value
        // drops to zero or below, or at maxLag, and its peak is recorded.
        for (int best = -1; lag <= maxLag; ++lag)
        {
            if (nsdf[(size_t) lag] > 0.0f && (best < 0 || nsdf[(size_t) lag] > nsdf[(size_t) best]))
                best = lag;
            if ((nsdf[(size_t) lag] <= 0.0f || lag == maxLag) && best >= 0)
            {
                peaks.push_back (best);
                best = -1;
            }
        }

        if (peaks.empty())
            return { 0.0, 0.0f };

        float highest = 0.0f;
        for (int p : peaks)
            highest = std::max (highest, nsdf[(size_t) p]);

        // Always finds a peak, since the highest peak meets its own 0.9 threshold; taking the
        // first means the shortest period, which avoids settling on a multiple of the true period.
        const int chosen = *std::find_if (peaks.begin(), peaks.end(), [&] (int p) { return nsdf[(size_t) p] >= 0.9f * highest; });

        // Between samples by the parabola through the peak and its neighbours.
        double period = chosen;
        // Needs a neighbour on each side inside the computed range.
        if (chosen > minLag && chosen < maxLag)
        {
            const double a = nsdf[(size_t) chosen - 1], b = nsdf[(size_t) chosen], c = nsdf[(size_t) chosen + 1];
            const double curve = a - 2.0 * b + c;
            // Only a downward-bending parabola has a maximum; its vertex lies 0.5 * (a - c) /
            // curve samples from the peak.
            if (curve < 0.0)
                period += 0.5 * (a - c) / curve;
        }

        // For example, a period of 109.09 samples at 48 kHz gives 440 Hz; the clarity is the
        // peak's own height.
        return { sampleRate / period, nsdf[(size_t) chosen] };
    }

    // Fills pitchTrack, pitchedShare, pitch and pitchSpread; on audio shorter than one pitch
    // window it leaves the result untouched.
    void measurePitch (const std::vector<float>& mid, double sampleRate, SoundFingerprint& result)
    {
        constexpr int hop = pitchWindow;
        std::vector<double> levels;
        for (size_t start = 0; start + pitchWindow <= mid.size(); start += hop)
        {
            double sum = 0.0;
            for (int i = 0; i < pitchWindow; ++i)
                sum += (double) mid[start + (size_t) i] * mid[start + (size_t) i];
            levels.push_back (toDb (sum / pitchWindow));
        }

        if (levels.empty())
            return;

        // Same rule as for onsets: only windows within 40 dB of the loudest are judged.
        const double soundingFloor = *std::max_element (levels.begin(), levels.end()) + soundingBelowLoudestDb;
        std::vector<double> notes;
        int sounding = 0;
        // One entry per window; 0 marks a window that is silent or has no clear pitch.
        result.pitchTrack.assign (levels.size(), 0.0);

        for (size_t w = 0; w < levels.size(); ++w)
        {
            if (levels[w] < soundingFloor)
                continue;
            ++sounding;

            const auto [hz, clarity] = windowPitch (mid.data() + w * hop, sampleRate);
            if (clarity >= clarityThreshold && hz > 0.0)
            {
                // Converts Hz to a fractional MIDI note: 440 Hz gives 69, 220 Hz gives 57.
                notes.push_back (69.0 + 12.0 * std::log2 (hz / 440.0));
                result.pitchTrack[w] = notes.back();
            }
        }

        // Share of the sounding windows that had a clear pitch.
        result.pitchedShare = sounding > 0 ? (double) notes.size() / sounding : 0.0;
        if (notes.empty())
            return;

        std::sort (notes.begin(), notes.end());
        // Quantile by rounded index into the sorted notes; pitchSpread is the interquartile range
        // in semitones.
        const auto quantile = [&notes] (double q) { return notes[(size_t) std::lround (q * (double) (notes.size() - 1))]; };
        result.pitch = quantile (0.5);
        result.pitchSpread = quantile (0.75) - quantile (0.25);
    }


    // How far the pitch moves about the notes it plays (vibrato, drift, sweeps): the median
    // distance of each pitched window from the median of the pitched windows around it, folded
    // into half an octave (a pitch taken an octave off is a fault of the measuring, not a
    // movement); only the windows where `use` holds take part.
    double movementDepth (const std::vector<double>& track, const std::vector<bool>& use)
    {
        // Each window's neighbourhood is up to four windows either side, nine windows at most, of
        // which only those in use count.
        constexpr int around = 4;
        std::vector<double> distances;
        for (size_t w = 0; w < track.size(); ++w)
        {
            if (! use[w])
                continue;
            std::vector<double> near;
            // near always holds at least track[w] itself, since use[w] holds here.
            for (size_t v = w > around ? w - around : 0; v < std::min (track.size(), w + around + 1); ++v)
                if (use[v])
                    near.push_back (track[v]);
            std::nth_element (near.begin(), near.begin() + (std::ptrdiff_t) (near.size() / 2), near.end());
            // Distances fold into at most six semitones: 12.3 gives 0.3, and 7 gives 5.
            const double distance = std::fmod (std::abs (track[w] - near[near.size() / 2]), 12.0);
            distances.push_back (std::min (distance, 12.0 - distance));

        }
        if (distances.empty())
            return 0.0;
        std::nth_element (distances.begin(), distances.begin() + (std::ptrdiff_t) (distances.size() / 2), distances.end());
        return distances[distances.size() / 2];
    }

    // The pitch tracks compared window by window, where both have a clear pitch: the same notes
    // (their median distance) moving as far.
    void compareTracks (const SoundFingerprint& expected, const SoundFingerprint& actual, const FingerprintTolerances& t,
                        const std::function<void (const juce::String&, double, double, double)>& differ)
    {
        // Tracks of different lengths are compared only over their common start.
        const auto windows = std::min (expected.pitchTrack.size(), actual.pitchTrack.size());
        std::vector<bool> both (windows);
        std::vector<double> apart;
        for (size_t w = 0; w < windows; ++w)
        {
            both[w] = expected.pitchTrack[w] > 0.0 && actual.pitchTrack[w] > 0.0;
            if (both[w])
                apart.push_back (std::abs (expected.pitchTrack[w] - actual.pitchTrack[w]));
        }

        constexpr size_t fewestWindows = 8;
        // With fewer than eight shared pitched windows nothing pitch-related is reported, and
        // differences does not fall back to the summary either.
        if (apart.size() < fewestWindows)
            return;

        std::nth_element (apart.begin(), apart.begin() + (std::ptrdiff_t) (apart.size() / 2), apart.end());
        // Passed as was 0 and now the median gap, so the median is checked against the pitch
        // tolerance.
        differ ("pitch track (median semitones apart)", 0.0, apart[apart.size() / 2], t.pitchSemitones);

        const double depth = movementDepth (expected.pitchTrack, both);
        // Both depths use the same windows, and the tolerance grows with the expected depth above
        // its absolute minimum.
        differ ("pitch movement depth (semitones)", depth, movementDepth (actual.pitchTrack, both),
                std::max (t.pitchSpreadSemitones, t.pitchSpreadShare * depth));
    }

    juce::var arrayOf (const std::array<double, SoundFingerprint::numBands>& values)

    {
        juce::Array<juce::var> list;
        for (double v : values)
            list.add (v);
        return list;
    }
}

// The seven inner edges between eight bands; the last band runs from 8 kHz up to the 20 kHz limit
// that bandsOf applies.
const std::array<double, SoundFingerprint::numBands - 1>& bandEdgesHz()
{
    static const std::array<double, SoundFingerprint::numBands - 1> edges { 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0 };
    return edges;
}

// Gives the audio at 48 kHz with nothing above 20 kHz, so fingerprints of renders at different
// rates can be compared.
juce::AudioBuffer<float> audibleAtReferenceRate (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // A steep low pass at the top of hearing first, so nothing above it folds down when the rate
    // comes down.
    juce::AudioBuffer<float> audible (audio);
    // The cutoff must lie below half of sampleRate for the filter design to hold.
    const auto stages = juce::dsp::FilterDesign<float>::designIIRLowpassHighOrderButterworthMethod (audibleTopHz, sampleRate, audibleFilterOrder);
    for (int ch = 0; ch < audible.getNumChannels(); ++ch)
    {
        for (const auto& coefficients : stages)
        {
            // A fresh stage per channel and per section, so no filter state carries from one
            // channel to the next.
            juce::dsp::IIR::Filter<float> stage (coefficients);
            auto* samples = audible.getWritePointer (ch);
            for (int i = 0; i < audible.getNumSamples(); ++i)
                samples[i] = stage.processSample (samples[i]);
        }
    }

    // The filter still runs at the reference rate; only the resampling is skipped.
    if (sampleRate == referenceRate)
        return audible;

    // A speed of 2 for 96 kHz input: two input samples per output sample, so the output is half as
    // long.
    const double speed = sampleRate / referenceRate;
    const int length = (int) std::floor (audible.getNumSamples() / speed);
    juce::AudioBuffer<float> resampled (audible.getNumChannels(), std::max (0, length));
    for (int ch = 0; ch < audible.getNumChannels(); ++ch)
    {
        juce::WindowedSincInterpolator interpolator;
        interpolator.process (speed, audible.getReadPointer (ch), resampled.getWritePointer (ch), resampled.getNumSamples(),
                              audible.getNumSamples(), 0);
    }
    return resampled;
}

SoundFingerprint fingerprintOf (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // Every measurement after this works on audio at 48 kHz, hence referenceRate below and not
    // sampleRate.
    const auto audible = audibleAtReferenceRate (audio, sampleRate);
    const auto mid = midOf (audible);

    SoundFingerprint result;
    result.loudnessDb = loudnessOf (audible);
    result.bandsDb = bandsOf (mid, referenceRate);
    measurePitch (mid, referenceRate, result);
    result.onsetsPerSecond = onsetsPerSecondOf (mid, referenceRate);
    result.envelopeDb = windowLevelsDb (mid, (int) (envelopeWindowSeconds * referenceRate));
    return result;
}

juce::StringArray differences (const SoundFingerprint& expected, const SoundFingerprint& actual, const FingerprintTolerances& t)
{
    juce::StringArray found;
    // Adds a line only when the gap is strictly greater than the tolerance, so a gap equal to it
    // passes.
    const auto differ = [&found] (const juce::String& what, double was, double now, double tolerance)
    {
        if (std::abs (now - was) > tolerance)
            found.add (what + " was " + juce::String (was, 2) + ", now " + juce::String (now, 2) + " (tolerance " + juce::String (tolerance, 2) + ")");
    };

    differ ("loudness dB", expected.loudnessDb, actual.loudnessDb, t.loudnessDb);

    for (int b = 0; b < SoundFingerprint::numBands; ++b)
    {
        const auto label = "band " + juce::String (b) + " (to " + (b < SoundFingerprint::numBands - 1 ? juce::String ((int) bandEdgesHz()[(size_t) b]) + " Hz" : juce::String ("the top")) + ") dB";
        // Both values are raised to the tolerance's band floor first, so two bands that are both
        // below it never differ.
        differ (label, std::max (expected.bandsDb[(size_t) b], t.bandFloorDb), std::max (actual.bandsDb[(size_t) b], t.bandFloorDb), t.bandDb);
    }

    differ ("pitched share", expected.pitchedShare, actual.pitchedShare, t.pitchedShare);

    // Two renders at hand compare their pitch tracks; a kept fingerprint, its summary.
    const bool pitched = expected.pitchedShare >= t.pitchedShareForPitch && actual.pitchedShare >= t.pitchedShareForPitch;
    // A fingerprint read from the file has an empty pitch track, so comparing with a kept one
    // takes the summary branch.
    const bool tracks = ! expected.pitchTrack.empty() && ! actual.pitchTrack.empty();
    if (pitched && tracks)
    {
        compareTracks (expected, actual, t, differ);
    }
    else if (pitched)
    {
        differ ("pitch (MIDI note)", expected.pitch, actual.pitch, t.pitchSemitones);
        differ ("pitch spread (semitones)", expected.pitchSpread, actual.pitchSpread,
                std::max (t.pitchSpreadSemitones, t.pitchSpreadShare * expected.pitchSpread));
    }


    // Tolerance is the larger of a share of the expected rate and an absolute rate.
    if (t.compareOnsets)
        differ ("onsets per second", expected.onsetsPerSecond, actual.onsetsPerSecond,
                std::max (t.onsetShare * expected.onsetsPerSecond, t.onsetsPerSecond));



    // The loudness over time, window by window where the sound is heard; only where both have it
    // (the file keeps no envelope).
    const auto windows = std::min (expected.envelopeDb.size(), actual.envelopeDb.size());
    // Zero when either side has no envelope, as with a fingerprint read from the file, and then
    // the envelope is not compared.
    if (windows > 0)
    {
        // Only windows where the expected sound is within envelopeFloorDb of its loudest window
        // are compared, so the silent tail does not weigh in.
        const double floor = *std::max_element (expected.envelopeDb.begin(), expected.envelopeDb.end()) + t.envelopeFloorDb;
        std::vector<double> apart;
        for (size_t w = 0; w < windows; ++w)
            if (expected.envelopeDb[w] > floor)
                apart.push_back (std::abs (actual.envelopeDb[w] - expected.envelopeDb[w]));
        if (! apart.empty())
        {
            std::nth_element (apart.begin(), apart.begin() + (std::ptrdiff_t) (apart.size() / 2), apart.end());
            differ ("level over time (median dB apart)", 0.0, apart[apart.size() / 2], t.envelopeDb);
        }
    }

    return found;
}

SoundFingerprint fingerprintFactoryPreset (int programNumber, double sampleRate)
{
    // Each preset gets its own processor, so no state from an earlier render carries into this
    // one.
    ZorvaneAudioProcessor processor;
    processor.getPresetManager().loadPreset (programNumber);

    // The factory phrase for this program; the assertion requires every factory preset to have
    // one.
    const auto* phrase = phrases::forFactoryPreset (programNumber);
    jassert (phrase != nullptr);
    const auto schedule = schedulePhrase (*phrase, sampleRate);

    RenderSettings settings;
    settings.sampleRate = sampleRate;
    settings.blockSize = fingerprintBlockSize;

    // The buffer is sized from the schedule and settings before rendering, and each block is
    // copied in at the running offset.
    juce::AudioBuffer<float> audio (settings.numChannels, (int) renderLength (schedule, settings));
    // written is the lambda's own counter of samples already copied, advanced by each block's
    // length.
    renderOffline (processor, schedule, settings, [&audio, written = 0] (const juce::AudioBuffer<float>& block, int start, int n) mutable
    {
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            audio.copyFrom (ch, written, block, ch, start, n);
        written += n;
        return true;
    });

    return fingerprintOf (audio, sampleRate);
}

std::vector<FactoryFingerprint> fingerprintFactoryLibrary()
{
    // A processor used only to read the factory list; each preset is rendered by a processor of
    // its own inside fingerprintFactoryPreset.
    ZorvaneAudioProcessor lister;
    const auto& manager = lister.getPresetManager();

    std::vector<FactoryFingerprint> all;
    for (int i = 0; i < manager.getNumFactoryPresets(); ++i)
        all.push_back ({ i, manager.getPresets()[(size_t) i].name, fingerprintFactoryPreset (i) });
    return all;
}

// Writes only the summary values; pitchTrack and envelopeDb are not stored.
juce::String fingerprintFileText (const std::vector<FactoryFingerprint>& fingerprints)
{
    juce::Array<juce::var> edges;
    for (double e : bandEdgesHz())
        edges.add (e);

    juce::Array<juce::var> entries;
    for (const auto& entry : fingerprints)
    {
        // Each DynamicObject is handed to a var, which holds it by reference count.
        auto* object = new juce::DynamicObject();
        object->setProperty ("program", entry.programNumber);
        object->setProperty ("name", entry.name);
        object->setProperty ("loudnessDb", entry.fingerprint.loudnessDb);
        object->setProperty ("bandsDb", arrayOf (entry.fingerprint.bandsDb));
        object->setProperty ("pitchedShare", entry.fingerprint.pitchedShare);
        object->setProperty ("pitch", entry.fingerprint.pitch);
        object->setProperty ("pitchSpread", entry.fingerprint.pitchSpread);
        object->setProperty ("onsetsPerSecond", entry.fingerprint.onsetsPerSecond);
        entries.add (juce::var (object));
    }

    auto* root = new juce::DynamicObject();
    root->setProperty ("note", fileNote);
    root->setProperty ("bandEdgesHz", edges);
    root->setProperty ("presets", entries);

    // Numbers are written with two decimals, so values read back differ from fresh ones by
    // rounding.
    return jsontext::write (juce::var (root), decimalPlaces) + juce::newLine;
}

juce::Result readFingerprintFile (const juce::File& file, std::vector<FactoryFingerprint>& fingerprints)
{
    juce::var root;
    // An unreadable file or invalid JSON fails with the parser's message.
    if (const auto parsed = juce::JSON::parse (file.loadFileAsString(), root); parsed.failed())
        return juce::Result::fail ("cannot read " + file.getFullPathName() + ": " + parsed.getErrorMessage());

    const auto* entries = root["presets"].getArray();
    if (entries == nullptr)
        return juce::Result::fail (file.getFullPathName() + " holds no \"presets\" list");

    // Cleared only once the file has a presets list; on a later failure the entries read so far
    // stay in the vector.
    fingerprints.clear();
    for (const auto& entry : *entries)
    {
        FactoryFingerprint f;
        f.programNumber = entry["program"];
        f.name = entry["name"].toString();
        f.fingerprint.loudnessDb = entry["loudnessDb"];
        f.fingerprint.pitchedShare = entry["pitchedShare"];
        f.fingerprint.pitch = entry["pitch"];
        f.fingerprint.pitchSpread = entry["pitchSpread"];
        f.fingerprint.onsetsPerSecond = entry["onsetsPerSecond"];


        // pitchTrack and envelopeDb are left empty here, which steers differences to the summary
        // comparisons.
        const auto* bands = entry["bandsDb"].getArray();
        // Every entry must hold exactly numBands band values, or the whole read fails.
        if (bands == nullptr || bands->size() != SoundFingerprint::numBands)
            return juce::Result::fail (file.getFullPathName() + ": preset " + juce::String (f.programNumber) + " has no " + juce::String (SoundFingerprint::numBands) + " bands");
        for (int b = 0; b < SoundFingerprint::numBands; ++b)
            f.fingerprint.bandsDb[(size_t) b] = bands->getReference (b);

        fingerprints.push_back (f);
    }
    return juce::Result::ok();
}
}
