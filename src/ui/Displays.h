#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>

#include "ui/Theme.h"

// A green oscilloscope in a bakelite bezel. Fed once per frame with the processor's output ring;
// it shows 20 ms starting at a rising zero crossing, so a steady tone stands still.
class CrtScope : public juce::Component
{
public:
    static constexpr int ringSize = 4096;
    static constexpr int tracePoints = 220;

    CrtScope();

    // Copies the ring oldest first, finds the trigger, sets the flicker and repaints.
    void update (const std::atomic<float>* ring, int writePosition, double sampleRate);

    // The owner sets this from the editor's animation switch; off, the trace does not flicker.
    bool animated = true;

    // Samples shown for a sample rate: 20 ms, kept within 64 .. 2048.
    static int windowLength (double sampleRate);

    int getStart() const noexcept { return start; }
    int getCount() const noexcept { return count; }
    float getBrightness() const noexcept { return brightness; }
    const std::array<float, ringSize>& getSamples() const noexcept { return samples; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Rectangle<float> screenArea() const;
    juce::Rectangle<float> traceArea() const;
    void paintStatic (juce::Graphics&);
    void paintTrace (juce::Graphics&);

    std::array<float, ringSize> samples {};
    int start = 0;
    int count = 0;
    float brightness = 1.0f;
    juce::Random random;
    theme::ScaledImageCache cache;
    juce::Path trace; // kept so each frame reuses its storage

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CrtScope)
};

// A needle meter on an ivory face, scaled -20 .. +3 VU with 0 VU at -14 dBFS RMS. The needle is a
// damped spring, so it swings and settles like a real one.
class VuMeter : public juce::Component
{
public:
    VuMeter() = default;

    // Moves the needle towards the reading of `rms` over `dt` seconds and repaints.
    void update (float rms, float dt);

    // Needle position (0 is -20 VU, 1 is +3 VU) the meter heads for at an RMS level.
    static float targetPosition (float rms);
    // Position of a VU reading on the scale.
    static float positionOfReading (float vu);
    // Needle angle from straight up, clockwise, for a position.
    static float angleOf (float position);

    float getPosition() const noexcept { return position; }
    float getVelocity() const noexcept { return velocity; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Rectangle<float> faceArea() const;
    juce::Point<float> pivot() const;
    void paintStatic (juce::Graphics&);

    float position = 0.0f;
    float velocity = 0.0f;
    float paintedPosition = -1.0f;
    static constexpr float unseenMove = 0.0005f; // of the scale: well under a pixel
    theme::ScaledImageCache cache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuMeter)
};

// A labelled lamp ("DANGER!", "SIGNAL"). Lit and animated, it flickers a little.
class IndicatorBulb : public juce::Component
{
public:
    IndicatorBulb (const juce::String& label, juce::Colour colour);

    // Called every frame; repaints only when the level moves by more than 0.01.
    void setLit (bool lit);

    // The owner sets this from the editor's animation switch.
    bool animated = true;

    float getLevel() const noexcept { return level; }
    const juce::String& getLabel() const noexcept { return label; }

    void paint (juce::Graphics&) override;

private:
    juce::String label;
    juce::Colour colour;
    float level = 0.0f;
    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IndicatorBulb)
};
