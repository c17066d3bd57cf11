/*
 * Builds the plugin's automatable parameter layout and the value texts its floats and switches
 * show and read. Small helpers wrap each JUCE parameter type with the shared version hint,
 * formatValue and parseValue, and an optional skew. createLayout adds the groups in a fixed order,
 * which is the order hosts see. The groups added in later versions come last and carry their own
 * version numbers. The source and tuning name lists are function statics, built on first use and
 * returned by reference after that.
 */
#include "plugin/Parameters.h"

#include <cmath>

#include "effects/NoteValues.h"
#include "engine/Tuning.h"

//==============================================================================
juce::String formatValue (float value, int)
{
    const double v = value;
    const double a = std::abs (v);

    // Values of four or more digits show in thousands, keeping the sign: 1500 gives "1.50k", 12000
    // gives "12.0k" and -2500 gives "-2.50k".
    if (a >= 1000.0)
        return juce::String (v / 1000.0, a >= 10000.0 ? 1 : 2) + "k";

    // From 100 up to below 1000 the value shows as a whole number, so 101.5 gives "102" and 100.5
    // gives "100".
    if (a >= 100.0)
        return juce::String (static_cast<juce::int64> (std::nearbyint (v))); // ties to even

    // Below 100, values from 10 up keep one decimal and smaller ones keep two: 42.37 gives "42.4"
    // and 3.14159 gives "3.14".
    return juce::String (v, a >= 10.0 ? 1 : 2);
}

float parseValue (const juce::String& text)
{
    const auto trimmed = text.trim();
    // getDoubleValue reads the leading number and ignores what follows, such as a unit; text with
    // no leading number reads as 0.
    auto number = trimmed.getDoubleValue();

    // A "k" anywhere in the text multiplies the number, so "1.5k" gives 1500 and "2 kHz" gives
    // 2000. The result is returned without clamping to any range.
    if (trimmed.containsIgnoreCase ("k"))
        number *= 1000.0;

    return static_cast<float> (number);
}

//==============================================================================
SwitchParameter::SwitchParameter (const juce::ParameterID& parameterID, const juce::String& name, bool defaultOn)
    : juce::AudioParameterFloat (parameterID,
                                 name,
                                 juce::NormalisableRange<float> (0.0f, 1.0f),
                                 defaultOn ? 1.0f : 0.0f,
                                 juce::AudioParameterFloatAttributes()
                                     .withStringFromValueFunction ([] (float v, int) { return toText (v); })
                                     .withValueFromStringFunction ([] (const juce::String& t) { return fromText (t); }))
{
}

juce::String SwitchParameter::toText (float value)
{
    // The threshold is inclusive, so exactly 0.5 reads "On".
    return value >= 0.5f ? "On" : "Off";
}

float SwitchParameter::fromText (const juce::String& text)
{
    // The text is trimmed and lowercased first, so " ON " and "Yes" both match.
    const auto word = text.trim().toLowerCase();

    if (word == "on" || word == "true" || word == "yes")
        return 1.0f;

    // Any other word is read as a number: "1" and "0.7" give on, while "off", "no" and "" read as
    // 0 and give off.
    return word.getDoubleValue() >= 0.5 ? 1.0f : 0.0f;
}

//==============================================================================
namespace
{
    using Group = juce::AudioProcessorParameterGroup;

    // A range given by its centre value sits that value at the middle of the control's travel.
    struct Range
    {
        // A step of 0 makes the range continuous; a centre of 0 (or below) leaves it linear.
        float start, end, step = 0.0f, centre = 0.0f;
    };

    juce::NormalisableRange<float> makeRange (const Range& r)
    {
        juce::NormalisableRange<float> range (r.start, r.end, r.step);

        // setSkewForCentre chooses the skew that puts the centre at normalised 0.5. For glideTime
        // (0..2000 ms, centre 200) the first half of the travel covers 0..200 ms and the second
        // half 200..2000 ms.
        if (r.centre > 0.0f)
            range.setSkewForCentre (r.centre);

        return range;
    }

    std::unique_ptr<Group> makeGroup (const char* id, const char* name)
    {
        // The third argument is the separator JUCE puts between group names when it builds a
        // parameter's group path.
        return std::make_unique<Group> (id, name, " | ");
    }

    // Every float parameter gets the first version hint and the shared value text functions; the
    // label holds the unit, which formatValue never adds.
    void addFloat (Group& group, const char* id, const char* name, Range range, float defaultValue, const char* label = "")
    {
        group.addChild (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { id, Parameters::versionHint },
            name,
            makeRange (range),
            defaultValue,
            juce::AudioParameterFloatAttributes()
                .withLabel (label)
                .withStringFromValueFunction (formatValue)
                .withValueFromStringFunction (parseValue)));
    }

    // The version defaults to the first release; the groups added later pass their own.
    void addChoice (Group& group, const char* id, const char* name, const juce::StringArray& choices, int defaultIndex,
                    int version = Parameters::versionHint)
    {
        group.addChild (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, version }, name, choices, defaultIndex));
    }

    // Integer parameters keep JUCE's own value text; only the label is set.
    void addInt (Group& group, const char* id, const char* name, int min, int max, int defaultValue, const char* label)
    {
        group.addChild (std::make_unique<juce::AudioParameterInt> (
            juce::ParameterID { id, Parameters::versionHint },
            name,
            min,
            max,
            defaultValue,
            juce::AudioParameterIntAttributes().withLabel (label)));
    }

    // On/off parameters are SwitchParameters, so they read as booleans and use On/Off text.
    void addBool (Group& group, const char* id, const char* name, bool defaultOn, int version = Parameters::versionHint)
    {
        group.addChild (std::make_unique<SwitchParameter> (juce::ParameterID { id, version }, name, defaultOn));
    }

    juce::StringArray echoNoteNames()
    {
        juce::StringArray names;
        // The names follow fx::notes::values, so a choice index is an index into that table, and
        // the default fx::notes::quarterNote picks the matching entry.
        for (const auto& note : fx::notes::values)
            names.add (note.name);
        return names;
    }

    // Skew centres shared by several envelope-time parameters.
    constexpr float envTimeCentre = 300.0f;
}

const juce::StringArray& Parameters::sourceNames()
{
    // The index of each name is the value sourceA and sourceB store; the processor clamps it into
    // 0..numSourceTypes-1.
    static const juce::StringArray names { "Theremin",
                                           "Flying Saucer",
                                           "Bleeps & Radiophonics",
                                           "Vozaviv Roar",
                                           "Horror Organ & Brass",
                                           "Atmosphere" };
    return names;
}

const juce::StringArray& Parameters::tuningNames()
{
    // The lambda runs once, on the first call. C++ makes that initialisation of a local static
    // thread-safe.
    static const juce::StringArray names = []
    {
        juce::StringArray list;
        for (const auto& name : tuning::choiceNames())
            list.add (name);
        return list;
    }();
    return names;
}

juce::AudioProcessorValueTreeState::ParameterLayout Parameters::createLayout()
{
    // Each layout.add places a group after the previous one, and this order is the parameter order
    // hosts see.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    auto global = makeGroup ("global", "Global");
    // The range runs from -60 to +6 dB in 0.1 dB steps; the processor treats -60 dB as silence.
    addFloat (*global, "masterLevel", "Master Level", { -60.0f, 6.0f, 0.1f }, -6.0f, "dB");
    // The default, index 1, is Mono; the processor reads index 1 as mono mode.
    addChoice (*global, "voiceMode", "Voice Mode", { "Poly", "Mono" }, 1);
    addInt (*global, "polyphony", "Polyphony", 1, 16, 8, "voices");
    addBool (*global, "legato", "Legato", true);
    addFloat (*global, "glideTime", "Glide Time", { 0.0f, 2000.0f, 0.0f, 200.0f }, 120.0f, "ms");
    addInt (*global, "pitchBendRange", "Pitch Bend Range", 0, 24, 2, "st");
    addChoice (*global, "modWheelTarget", "Mod Wheel", { "Vibrato Depth", "Sweep Amount" }, 0);
    addChoice (*global, "aftertouchTarget", "Aftertouch", { "Off", "Vibrato Depth", "Filter Cutoff", "Sweep Amount", "Volume" }, 1);
    layout.add (std::move (global));

    auto source = makeGroup ("source", "Sound Type");
    addChoice (*source, "sourceA", "Sound Type A", sourceNames(), 0);
    addChoice (*source, "sourceB", "Sound Type B", sourceNames(), 1);
    // Morph has no centre, so its travel is linear from A (0) to B (1).
    addFloat (*source, "morph", "Morph A-B", { 0.0f, 1.0f }, 0.0f);
    layout.add (std::move (source));

    auto pitch = makeGroup ("pitch", "Pitch");
    addFloat (*pitch, "vibratoRate", "Vibrato Rate", { 0.1f, 12.0f, 0.0f, 5.0f }, 5.5f, "Hz");
    addFloat (*pitch, "vibratoDepth", "Vibrato Depth", { 0.0f, 200.0f, 0.0f, 40.0f }, 30.0f, "ct");
    addFloat (*pitch, "vibratoDelay", "Vibrato Delay", { 0.0f, 2000.0f, 0.0f, 400.0f }, 300.0f, "ms");
    addFloat (*pitch, "pitchDrift", "Pitch Drift", { 0.0f, 50.0f, 0.0f, 10.0f }, 6.0f, "ct");
    // A symmetric range with a default of 0, which puts no pitch envelope at the middle of the
    // control.
    addFloat (*pitch, "pitchEnvAmount", "Pitch Env Amount", { -48.0f, 48.0f }, 0.0f, "st");
    addFloat (*pitch, "pitchEnvTime", "Pitch Env Time", { 1.0f, 5000.0f, 0.0f, envTimeCentre }, 200.0f, "ms");
    layout.add (std::move (pitch));

    auto theremin = makeGroup ("theremin", "Theremin");
    addFloat (*theremin, "thereminTone", "Theremin Tone", { 0.0f, 1.0f }, 0.25f);
    layout.add (std::move (theremin));

    auto saucer = makeGroup ("saucer", "Flying Saucer");
    addFloat (*saucer, "saucerRatio", "Saucer Ratio", { 0.25f, 8.0f, 0.0f, 1.5f }, 1.5f);
    addFloat (*saucer, "saucerFm", "Saucer FM", { 0.0f, 1.0f }, 0.4f);
    addFloat (*saucer, "saucerRing", "Saucer Ring Mod", { 0.0f, 1.0f }, 0.3f);
    addFloat (*saucer, "saucerSweepRate", "Saucer Sweep Rate", { 0.05f, 12.0f, 0.0f, 1.0f }, 0.6f, "Hz");
    addFloat (*saucer, "saucerSweepDepth", "Saucer Sweep Depth", { 0.0f, 24.0f }, 7.0f, "st");
    layout.add (std::move (saucer));

    auto bleeps = makeGroup ("bleeps", "Bleeps & Radiophonics");
    addFloat (*bleeps, "bleepRate", "Bleep Rate", { 0.5f, 40.0f, 0.0f, 8.0f }, 8.0f, "Hz");
    addFloat (*bleeps, "bleepRange", "Bleep Range", { 0.0f, 48.0f }, 24.0f, "st");
    // A 0.001 step makes the bleep length move in thousandths.
    addFloat (*bleeps, "bleepGate", "Bleep Length", { 0.05f, 1.0f, 0.001f }, 0.5f);
    addFloat (*bleeps, "bleepNoise", "Lab Noise", { 0.0f, 1.0f }, 0.2f);
    layout.add (std::move (bleeps));

    auto vozaviv = makeGroup ("vozaviv", "Vozaviv");
    addFloat (*vozaviv, "vozavivVowel", "Vozaviv Mouth", { 0.0f, 1.0f }, 0.3f);
    addFloat (*vozaviv, "vozavivGrit", "Vozaviv Grit", { 0.0f, 1.0f }, 0.5f);
    addFloat (*vozaviv, "vozavivSub", "Vozaviv Sub", { 0.0f, 1.0f }, 0.6f);
    addFloat (*vozaviv, "vozavivDrop", "Vozaviv Drop", { 0.0f, 24.0f }, 5.0f, "st");
    addFloat (*vozaviv, "vozavivDropTime", "Vozaviv Drop Time", { 10.0f, 5000.0f, 0.0f, 600.0f }, 800.0f, "ms");
    layout.add (std::move (vozaviv));

    auto organ = makeGroup ("organ", "Horror Organ & Brass");
    addFloat (*organ, "organ16", "Drawbar 16'", { 0.0f, 1.0f }, 0.6f);
    addFloat (*organ, "organ8", "Drawbar 8'", { 0.0f, 1.0f }, 1.0f);
    addFloat (*organ, "organ4", "Drawbar 4'", { 0.0f, 1.0f }, 0.5f);
    addFloat (*organ, "organ2", "Drawbar 2 2/3'", { 0.0f, 1.0f }, 0.3f);
    addFloat (*organ, "organBrass", "Organ/Brass Mix", { 0.0f, 1.0f }, 0.0f);
    addFloat (*organ, "organTremRate", "Tremolo Rate", { 0.5f, 12.0f, 0.0f, 5.0f }, 6.0f, "Hz");
    addFloat (*organ, "organTremDepth", "Tremolo Depth", { 0.0f, 1.0f }, 0.3f);
    layout.add (std::move (organ));

    auto atmosphere = makeGroup ("atmosphere", "Atmosphere");
    addFloat (*atmosphere, "atmoDrone", "Drone", { 0.0f, 1.0f }, 0.6f);
    addFloat (*atmosphere, "atmoWind", "Wind", { 0.0f, 1.0f }, 0.4f);
    addFloat (*atmosphere, "atmoStatic", "Radio Static", { 0.0f, 1.0f }, 0.15f);
    addFloat (*atmosphere, "atmoGeiger", "Geiger Level", { 0.0f, 1.0f }, 0.3f);
    addFloat (*atmosphere, "atmoGeigerRate", "Geiger Rate", { 0.2f, 60.0f, 0.0f, 6.0f }, 4.0f, "Hz");
    addBool (*atmosphere, "atmoGeigerVel", "Geiger Follows Velocity", false);
    addFloat (*atmosphere, "atmoRadar", "Radar Ping", { 0.0f, 1.0f }, 0.3f);
    addFloat (*atmosphere, "atmoRadarRate", "Radar Rate", { 0.1f, 4.0f, 0.0f, 0.8f }, 0.5f, "Hz");
    layout.add (std::move (atmosphere));

    auto filter = makeGroup ("filter", "Filter");
    addChoice (*filter, "filterMode", "Filter Mode", { "Low Pass", "Band Pass", "High Pass" }, 0);
    // With its centre at 1000 Hz, half of the cutoff travel covers 20..1000 Hz. The default of
    // 18000 Hz sits near the top.
    addFloat (*filter, "filterCutoff", "Cutoff", { 20.0f, 20000.0f, 0.0f, 1000.0f }, 18000.0f, "Hz");
    addFloat (*filter, "filterResonance", "Resonance", { 0.0f, 1.0f }, 0.1f);
    addFloat (*filter, "filterKeyTrack", "Key Track", { 0.0f, 1.0f }, 0.0f);
    addFloat (*filter, "filterEnvAmount", "Filter Env Amount", { -1.0f, 1.0f }, 0.0f);
    addFloat (*filter, "filterVelocity", "Velocity > Cutoff", { 0.0f, 1.0f }, 0.0f);
    addFloat (*filter, "filtAttack", "Filter Attack", { 1.0f, 5000.0f, 0.0f, 200.0f }, 10.0f, "ms");
    addFloat (*filter, "filtDecay", "Filter Decay", { 1.0f, 5000.0f, 0.0f, envTimeCentre }, 400.0f, "ms");
    addFloat (*filter, "filtSustain", "Filter Sustain", { 0.0f, 1.0f }, 0.5f);
    addFloat (*filter, "filtRelease", "Filter Release", { 1.0f, 10000.0f, 0.0f, 500.0f }, 400.0f, "ms");
    layout.add (std::move (filter));

    auto amp = makeGroup ("amp", "Amp Envelope");
    // Unlike the other envelope times, the amp attack combines a 0.1 ms step with its skew.
    addFloat (*amp, "ampAttack", "Amp Attack", { 1.0f, 5000.0f, 0.1f, 200.0f }, 40.0f, "ms");
    addFloat (*amp, "ampDecay", "Amp Decay", { 1.0f, 5000.0f, 0.0f, envTimeCentre }, 300.0f, "ms");
    addFloat (*amp, "ampSustain", "Amp Sustain", { 0.0f, 1.0f }, 0.9f);
    addFloat (*amp, "ampRelease", "Amp Release", { 1.0f, 10000.0f, 0.0f, 500.0f }, 400.0f, "ms");
    layout.add (std::move (amp));

    auto saturation = makeGroup ("saturation", "Saturation");
    addBool (*saturation, "satOn", "Saturation On", true);
    addChoice (*saturation, "satType", "Saturation Type", { "Tube", "Transistor" }, 0);
    addFloat (*saturation, "satDrive", "Drive", { 0.0f, 36.0f }, 6.0f, "dB");
    addFloat (*saturation, "satTone", "Saturation Tone", { 0.0f, 1.0f }, 0.6f);
    addFloat (*saturation, "satMix", "Saturation Mix", { 0.0f, 1.0f }, 1.0f);
    layout.add (std::move (saturation));

    auto amradio = makeGroup ("amradio", "AM Radio");
    addBool (*amradio, "amOn", "AM Radio On", false);
    addFloat (*amradio, "amLowCut", "Radio Low Cut", { 60.0f, 1200.0f, 0.0f, 300.0f }, 300.0f, "Hz");
    addFloat (*amradio, "amHighCut", "Radio High Cut", { 1000.0f, 8000.0f, 0.0f, 3000.0f }, 3000.0f, "Hz");
    addFloat (*amradio, "amHonk", "Speaker Honk", { 0.0f, 1.0f }, 0.4f);
    addFloat (*amradio, "amMix", "Radio Mix", { 0.0f, 1.0f }, 1.0f);
    layout.add (std::move (amradio));

    auto echo = makeGroup ("echo", "Tape Echo");
    addBool (*echo, "echoOn", "Echo On", false);
    addFloat (*echo, "echoTime", "Echo Time", { 20.0f, 2000.0f, 0.0f, 400.0f }, 380.0f, "ms");
    // Feedback stops at 0.95, below 1.
    addFloat (*echo, "echoFeedback", "Echo Feedback", { 0.0f, 0.95f }, 0.4f);
    addFloat (*echo, "echoDegrade", "Tape Degrade", { 0.0f, 1.0f }, 0.4f);
    addFloat (*echo, "echoMix", "Echo Mix", { 0.0f, 1.0f }, 0.3f);
    layout.add (std::move (echo));

    auto spring = makeGroup ("spring", "Spring Reverb");
    addBool (*spring, "springOn", "Spring On", true);
    addFloat (*spring, "springDecay", "Spring Decay", { 0.3f, 6.0f, 0.0f, 2.0f }, 2.0f, "s");
    addFloat (*spring, "springTone", "Spring Tone", { 0.0f, 1.0f }, 0.5f);
    addFloat (*spring, "springBoing", "Boing", { 0.0f, 1.0f }, 0.5f);
    addFloat (*spring, "springMix", "Spring Mix", { 0.0f, 1.0f }, 0.2f);
    layout.add (std::move (spring));

    auto wow = makeGroup ("wowflutter", "Wow & Flutter");
    addBool (*wow, "wowOn", "Wow & Flutter On", true);
    addFloat (*wow, "wowAmount", "Wow Amount", { 0.0f, 1.0f }, 0.15f);
    addFloat (*wow, "wowSpeed", "Wow Speed", { 0.25f, 4.0f, 0.0f, 1.0f }, 1.0f, "x");
    layout.add (std::move (wow));

    auto film = makeGroup ("film", "Film Aging");
    addBool (*film, "filmOn", "Film Aging On", false);
    addFloat (*film, "filmCrackle", "Crackle", { 0.0f, 1.0f }, 0.3f);
    addFloat (*film, "filmHum", "Projector Hum", { 0.0f, 1.0f }, 0.2f);
    addChoice (*film, "filmHumFreq", "Hum Frequency", { "50 Hz", "60 Hz" }, 1);
    addFloat (*film, "filmHiss", "Optical Hiss", { 0.0f, 1.0f }, 0.3f);
    layout.add (std::move (film));

    // Added after the first release: they follow its parameters, so hosts keep every place.
    auto echoSync = makeGroup ("echosync", "Tape Echo Sync");
    // Both echo sync parameters carry the tempo-sync version, not the first hint.
    addBool (*echoSync, "echoSync", "Echo Sync", false, Parameters::tempoSyncVersion);
    addChoice (*echoSync, "echoNote", "Echo Note", echoNoteNames(), fx::notes::quarterNote, Parameters::tempoSyncVersion);
    layout.add (std::move (echoSync));

    auto expression = makeGroup ("expression", "MPE & Tuning");
    addBool (*expression, "mpe", "MPE", false, Parameters::expressionVersion);
    // The default tuning is tuning::standardChoice, an index into tuningNames().
    addChoice (*expression, "tuning", "Tuning", tuningNames(), tuning::standardChoice, Parameters::expressionVersion);
    layout.add (std::move (expression));

    // The layout is returned by value; the value tree state takes ownership of its parameters.
    return layout;
}
