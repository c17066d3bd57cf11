#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <atomic>
#include <bitset>
#include <functional>

// The on-screen piano with yellowed ivory keys, and the computer-keyboard instrument: the letter
// rows play notes, Z / X shift the octave and C / V step the velocity. Keys also light for notes
// the host's MIDI input holds.
class RetroKeyboard : public juce::MidiKeyboardComponent
{
public:
    static constexpr std::array<float, 6> velocities { 0.25f, 0.40f, 0.55f, 0.70f, 0.85f, 1.00f };
    static constexpr int lowestOctave = 1;
    static constexpr int highestOctave = 9;
    static constexpr int startOctave = 5;
    static constexpr int startVelocityIndex = 4;

    // `hostNotes` points at two 64-bit words, bit n set while MIDI note n is held by the host;
    // null shows no host notes.
    RetroKeyboard (juce::MidiKeyboardState& state, const std::atomic<std::uint64_t>* hostNotes);

    // After an octave or velocity change.
    std::function<void()> onChange;

    // Mirrors the host's held notes; repaints only the keys that changed.
    void refreshHostNotes();

    int getOctave() const noexcept { return octave; }
    int getVelocityIndex() const noexcept { return velocityIndex; }
    float getVelocity() const noexcept { return velocities[(size_t) velocityIndex]; }
    bool isHeldByHost (int note) const noexcept { return note >= 0 && note < 128 && hostHeld[(size_t) note]; }

    // The lowest note shown for an octave: two octaves below the typing keys.
    static int lowestNoteFor (int octave);

    bool keyPressed (const juce::KeyPress&) override;

    void drawWhiteNote (int midiNoteNumber, juce::Graphics&, juce::Rectangle<float> area,
                        bool isDown, bool isOver, juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int midiNoteNumber, juce::Graphics&, juce::Rectangle<float> area,
                        bool isDown, bool isOver, juce::Colour noteFillColour) override;

private:
    void shiftOctave (int newOctave);
    void stepVelocity (int newIndex);

    const std::atomic<std::uint64_t>* hostNotes = nullptr;
    std::bitset<128> hostHeld;
    int octave = startOctave;
    int velocityIndex = startVelocityIndex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RetroKeyboard)
};

// Beside the keyboard: the octave and velocity on two little cards.
class KeyboardReadout : public juce::Component
{
public:
    explicit KeyboardReadout (const RetroKeyboard& keyboard);

    // What the two cards read now, e.g. "C4" and "108".
    juce::String octaveText() const;
    juce::String velocityText() const;

    void paint (juce::Graphics&) override;

private:
    const RetroKeyboard& keyboard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardReadout)
};
