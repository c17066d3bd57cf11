#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The pitch of every MIDI key, as the voices play it: a plain record the engine owns by value.
struct TuningTable
{
    static constexpr int numKeys = 128;

    // In MIDI note units (69 is 440 Hz); glide, bend and the pitch envelope add to it.
    std::array<float, numKeys> pitches {};
    // 0 for a key the keyboard mapping leaves out: it plays nothing.
    std::array<std::uint8_t, numKeys> playable {};

    // Twelve-tone equal temperament, A4 at 440 Hz: every key's pitch is its note number.
    static TuningTable standard() noexcept;

    bool operator== (const TuningTable& other) const noexcept { return pitches == other.pitches && playable == other.playable; }
};

// Scala scales (.scl) and keyboard mappings (.kbm): read, checked and turned into a TuningTable.
// All of it runs on the message thread; the audio thread only ever sees finished tables.
namespace tuning
{
    // The pitches of a scale's degrees 1..N in cents above degree 0 (1/1); the last is the
    // period the scale repeats at.
    struct Scale
    {
        std::string description;
        std::vector<double> cents;
    };

    // Which scale degree each key plays, and the frequency that anchors them.
    struct Mapping
    {
        int size = 0;          // keys in the repeating pattern; 0 maps every key to the next degree
        int firstKey = 0;
        int lastKey = 127;
        int middleKey = 60;    // the key that plays degree 0
        int referenceKey = 60; // the key tuned to referenceHz
        double referenceHz = 261.6255653005986;
        int octaveDegree = 0;  // the degree a pattern repeats at; 0 means the scale's period
        std::vector<int> degrees; // one per pattern key; unmappedKey leaves the key silent
    };

    inline constexpr int unmappedKey = -1;
    inline constexpr int maxScaleSize = 4096;
    inline constexpr int maxMappingSize = 4096;

    // Empty when the text is a scale or mapping; otherwise the message to show, naming the line.
    std::string parseScale (std::string_view text, Scale& out);
    std::string parseMapping (std::string_view text, Mapping& out);

    // Every key's pitch under a scale and a mapping; fails (with a message) when the mapping's
    // reference key plays no degree. Pitches far outside hearing are held at its edges.
    std::string buildTable (const Scale& scale, const Mapping& mapping, TuningTable& out);

    // The scales offered besides a loaded file, in the order of the "Tuning" choices; each plays
    // with the plain mapping (degree 0 on middle C, which keeps its usual pitch).
    enum Choice : int
    {
        standardChoice, edo19Choice, edo31Choice, bohlenPierceChoice, justChoice, loadedChoice,
        numChoices
    };
    const std::vector<std::string>& choiceNames();
    Scale builtInScale (int choice);

    // Lowest and highest pitch a table holds, in MIDI note units (about 1 Hz and 27 kHz).
    inline constexpr float lowestPitch = -36.0f;
    inline constexpr float highestPitch = 141.0f;
}
