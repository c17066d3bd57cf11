#include "render/SoundFingerprint.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

#include "plugin/PluginProcessor.h"
#include "presets/JsonText.h"
#include "presets/PresetPhrases.h"
#include "render/NoteSchedule.h"
#include "render/OfflineRender.h"

namespace render
{
namespace
{
    constexpr double fingerprintSampleRate = 48000.0;
    constexpr int fingerprintBlockSize = 512;
    constexpr int fftOrder = 12;
    constexpr int fftSize = 1 << fftOrder;
    constexpr int pitchWindow = 2048;
    constexpr double bandFloorDb = -60.0;
    // Windows more than this far below the loudest one are silence, not sound.
    constexpr double soundingBelowLoudestDb = -40.0;
    // A window has a clear pitch when its normalised self-similarity peaks this high.
    constexpr float clarityThreshold = 0.8f;
    constexpr double lowestPitchHz = 30.0;
    constexpr double highestPitchHz = 2000.0;
    constexpr int decimalPlaces = 2;
    constexpr const char* fileNote = "Factory preset fingerprints: each preset playing its own phrase. "
                                     "Refresh deliberately with 'make fingerprints' after a change that is meant to alter factory sounds.";

    double toDb (double power) { return 10.0 * std::log10 (std::max (power, 1.0e-30)); }

    std::vector<float> midOf (const juce::AudioBuffer<float>& audio)
    {
        std::vector<float> mid ((size_t) audio.getNumSamples(), 0.0f);
        const float share = 1.0f / (float) std::max (1, audio.getNumChannels());
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            juce::FloatVectorOperations::addWithMultiply (mid.data(), audio.getReadPointer (ch), share, audio.getNumSamples());
        return mid;
    }

    double loudnessOf (const juce::AudioBuffer<float>& audio)
    {
        double sum = 0.0;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                sum += (double) audio.getSample (ch, i) * audio.getSample (ch, i);
        return toDb (sum / std::max (1.0, (double) audio.getNumChannels() * audio.getNumSamples()));
    }

    std::array<double, SoundFingerprint::numBands> bandsOf (const std::vector<float>& mid, double sampleRate)
    {
        juce::dsp::FFT fft (fftOrder);
        juce::dsp::WindowingFunction<float> window (fftSize, juce::dsp::WindowingFunction<float>::hann, false);
        std::vector<float> frame (2 * fftSize);
        std::array<double, SoundFingerprint::numBands> energy {};

        for (size_t start = 0; start + fftSize <= mid.size(); start += fftSize / 2)
        {
            std::fill (frame.begin(), frame.end(), 0.0f);
            std::copy_n (mid.begin() + (std::ptrdiff_t) start, fftSize, frame.begin());
            window.multiplyWithWindowingTable (frame.data(), fftSize);
            fft.performFrequencyOnlyForwardTransform (frame.data(), true);

            for (int bin = 1; bin < fftSize / 2; ++bin)
            {
                const double hz = bin * sampleRate / fftSize;
                const auto& edges = bandEdgesHz();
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
        const int minLag = (int) (sampleRate / highestPitchHz);
        const int maxLag = std::min (pitchWindow / 2, (int) (sampleRate / lowestPitchHz));
        std::vector<float> nsdf ((size_t) maxLag + 1, 0.0f);

        for (int lag = minLag; lag <= maxLag; ++lag)
        {
            double r = 0.0, m = 0.0;
            for (int j = 0; j + lag < pitchWindow; ++j)
            {
                r += (double) x[j] * x[j + lag];
                m += (double) x[j] * x[j] + (double) x[j + lag] * x[j + lag];
            }
            nsdf[(size_t) lag] = m > 0.0 ? (float) (2.0 * r / m) : 0.0f;
        }

        // Peaks of the positive lobes after the first fall below zero.
        std::vector<int> peaks;
        int lag = minLag;
        while (lag <= maxLag && nsdf[(size_t) lag] > 0.0f)
            ++lag;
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

        const int chosen = *std::find_if (peaks.begin(), peaks.end(), [&] (int p) { return nsdf[(size_t) p] >= 0.9f * highest; });

        // Between samples by the parabola through the peak and its neighbours.
        double period = chosen;
        if (chosen > minLag && chosen < maxLag)
        {
            const double a = nsdf[(size_t) chosen - 1], b = nsdf[(size_t) chosen], c = nsdf[(size_t) chosen + 1];
            const double curve = a - 2.0 * b + c;
            if (curve < 0.0)
                period += 0.5 * (a - c) / curve;
        }

        return { sampleRate / period, nsdf[(size_t) chosen] };
    }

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

        const double soundingFloor = *std::max_element (levels.begin(), levels.end()) + soundingBelowLoudestDb;
        std::vector<double> notes;
        int sounding = 0;

        for (size_t w = 0; w < levels.size(); ++w)
        {
            if (levels[w] < soundingFloor)
                continue;
            ++sounding;

            const auto [hz, clarity] = windowPitch (mid.data() + w * hop, sampleRate);
            if (clarity >= clarityThreshold && hz > 0.0)
                notes.push_back (69.0 + 12.0 * std::log2 (hz / 440.0));
        }

        result.pitchedShare = sounding > 0 ? (double) notes.size() / sounding : 0.0;
        if (notes.empty())
            return;

        std::nth_element (notes.begin(), notes.begin() + (std::ptrdiff_t) (notes.size() / 2), notes.end());
        result.pitch = notes[notes.size() / 2];
    }

    juce::var arrayOf (const std::array<double, SoundFingerprint::numBands>& values)
    {
        juce::Array<juce::var> list;
        for (double v : values)
            list.add (v);
        return list;
    }
}

const std::array<double, SoundFingerprint::numBands - 1>& bandEdgesHz()
{
    static const std::array<double, SoundFingerprint::numBands - 1> edges { 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0 };
    return edges;
}

SoundFingerprint fingerprintOf (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    SoundFingerprint result;
    const auto mid = midOf (audio);
    result.loudnessDb = loudnessOf (audio);
    result.bandsDb = bandsOf (mid, sampleRate);
    measurePitch (mid, sampleRate, result);
    return result;
}

juce::StringArray differences (const SoundFingerprint& expected, const SoundFingerprint& actual, const FingerprintTolerances& t)
{
    juce::StringArray found;
    const auto differ = [&found] (const juce::String& what, double was, double now, double tolerance)
    {
        if (std::abs (now - was) > tolerance)
            found.add (what + " was " + juce::String (was, 2) + ", now " + juce::String (now, 2) + " (tolerance " + juce::String (tolerance, 2) + ")");
    };

    differ ("loudness dB", expected.loudnessDb, actual.loudnessDb, t.loudnessDb);

    for (int b = 0; b < SoundFingerprint::numBands; ++b)
    {
        const auto label = "band " + juce::String (b) + " (to " + (b < SoundFingerprint::numBands - 1 ? juce::String ((int) bandEdgesHz()[(size_t) b]) + " Hz" : juce::String ("the top")) + ") dB";
        differ (label, std::max (expected.bandsDb[(size_t) b], t.bandFloorDb), std::max (actual.bandsDb[(size_t) b], t.bandFloorDb), t.bandDb);
    }

    differ ("pitched share", expected.pitchedShare, actual.pitchedShare, t.pitchedShare);

    if (expected.pitchedShare >= t.pitchedShareForPitch && actual.pitchedShare >= t.pitchedShareForPitch)
        differ ("pitch (MIDI note)", expected.pitch, actual.pitch, t.pitchSemitones);

    return found;
}

SoundFingerprint fingerprintFactoryPreset (int programNumber)
{
    ZorvaneAudioProcessor processor;
    processor.getPresetManager().loadPreset (programNumber);

    const auto* phrase = phrases::forFactoryPreset (programNumber);
    jassert (phrase != nullptr);
    const auto schedule = schedulePhrase (*phrase, fingerprintSampleRate);

    RenderSettings settings;
    settings.sampleRate = fingerprintSampleRate;
    settings.blockSize = fingerprintBlockSize;

    juce::AudioBuffer<float> audio (settings.numChannels, (int) renderLength (schedule, settings));
    renderOffline (processor, schedule, settings, [&audio, written = 0] (const juce::AudioBuffer<float>& block, int start, int n) mutable
    {
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            audio.copyFrom (ch, written, block, ch, start, n);
        written += n;
        return true;
    });

    return fingerprintOf (audio, fingerprintSampleRate);
}

std::vector<FactoryFingerprint> fingerprintFactoryLibrary()
{
    ZorvaneAudioProcessor lister;
    const auto& manager = lister.getPresetManager();

    std::vector<FactoryFingerprint> all;
    for (int i = 0; i < manager.getNumFactoryPresets(); ++i)
        all.push_back ({ i, manager.getPresets()[(size_t) i].name, fingerprintFactoryPreset (i) });
    return all;
}

juce::String fingerprintFileText (const std::vector<FactoryFingerprint>& fingerprints)
{
    juce::Array<juce::var> edges;
    for (double e : bandEdgesHz())
        edges.add (e);

    juce::Array<juce::var> entries;
    for (const auto& entry : fingerprints)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("program", entry.programNumber);
        object->setProperty ("name", entry.name);
        object->setProperty ("loudnessDb", entry.fingerprint.loudnessDb);
        object->setProperty ("bandsDb", arrayOf (entry.fingerprint.bandsDb));
        object->setProperty ("pitchedShare", entry.fingerprint.pitchedShare);
        object->setProperty ("pitch", entry.fingerprint.pitch);
        entries.add (juce::var (object));
    }

    auto* root = new juce::DynamicObject();
    root->setProperty ("note", fileNote);
    root->setProperty ("bandEdgesHz", edges);
    root->setProperty ("presets", entries);

    return jsontext::write (juce::var (root), decimalPlaces) + juce::newLine;
}

juce::Result readFingerprintFile (const juce::File& file, std::vector<FactoryFingerprint>& fingerprints)
{
    juce::var root;
    if (const auto parsed = juce::JSON::parse (file.loadFileAsString(), root); parsed.failed())
        return juce::Result::fail ("cannot read " + file.getFullPathName() + ": " + parsed.getErrorMessage());

    const auto* entries = root["presets"].getArray();
    if (entries == nullptr)
        return juce::Result::fail (file.getFullPathName() + " holds no \"presets\" list");

    fingerprints.clear();
    for (const auto& entry : *entries)
    {
        FactoryFingerprint f;
        f.programNumber = entry["program"];
        f.name = entry["name"].toString();
        f.fingerprint.loudnessDb = entry["loudnessDb"];
        f.fingerprint.pitchedShare = entry["pitchedShare"];
        f.fingerprint.pitch = entry["pitch"];

        const auto* bands = entry["bandsDb"].getArray();
        if (bands == nullptr || bands->size() != SoundFingerprint::numBands)
            return juce::Result::fail (file.getFullPathName() + ": preset " + juce::String (f.programNumber) + " has no " + juce::String (SoundFingerprint::numBands) + " bands");
        for (int b = 0; b < SoundFingerprint::numBands; ++b)
            f.fingerprint.bandsDb[(size_t) b] = bands->getReference (b);

        fingerprints.push_back (f);
    }
    return juce::Result::ok();
}
}
