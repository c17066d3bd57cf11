#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

#include "plugin/PluginProcessor.h"
#include "ui/RetroLookAndFeel.h"
#include "ui/Theme.h"

// The editor window: holds the poster at its fixed design size and scales it as one picture,
// remembers its width and animation switch, drives the poster's animations and sends the
// on-screen keyboard's notes to the audio thread.
class ZorvaneAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                          private juce::MidiKeyboardState::Listener,
                                          private juce::Timer
{
public:
    static constexpr int designWidth = 1000;
    static constexpr int designHeight = 640;
    static constexpr double aspectRatio = (double) designWidth / (double) designHeight;
    static constexpr int minimumWidth = 720;
    static constexpr int maximumWidth = 1600;
    static constexpr int minimumHeight = 461; // 720 / 1.5625 = 460.8, rounded up
    static constexpr int maximumHeight = 1024;
    static constexpr int frameIntervalMs = 33;
    static constexpr int tooltipDelayMs = 700;
    static constexpr float maximumFrameSeconds = 0.2f;
    static constexpr std::array<float, 4> zoomLevels { 0.75f, 1.0f, 1.25f, 1.5f };

    static const juce::Identifier widthSetting;
    static const juce::Identifier animationSetting;

    // The whole visible editor: one component of the design size, scaled by the editor.
    class PosterView : public juce::Component
    {
    public:
        PosterView (ZorvaneAudioProcessorEditor& editor, ZorvaneAudioProcessor& processor,
                    juce::MidiKeyboardState& keyboardState);

        // Per-frame update of the live displays; dt in seconds, already clamped.
        void tick (float dt, bool animate, int frame);

        // Turns the animated displays on or off.
        void setAnimated (bool shouldAnimate);
        bool isAnimated() const noexcept { return animated; }

        // Shows the current zoom level (an index into zoomLevels) without reporting it.
        void showZoomIndex (int index);
        int getShownZoomIndex() const noexcept { return shownZoomIndex; }

        void paint (juce::Graphics&) override;

    private:
        ZorvaneAudioProcessor& processor;
        theme::ScaledImageCache backgroundCache;
        bool animated = true;
        int shownZoomIndex = 1;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PosterView)
    };

    explicit ZorvaneAudioProcessorEditor (ZorvaneAudioProcessor&);
    ~ZorvaneAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // A zoom level chosen on the poster: resizes the editor to that share of the design width.
    void requestZoom (int zoomIndex);
    // The animation switch on the poster: applies and remembers it.
    void setAnimationEnabled (bool shouldAnimate);
    bool isAnimationEnabled() const noexcept { return animationEnabled; }

    juce::MidiKeyboardState& getKeyboardState() noexcept { return keyboardState; }
    PosterView& getPoster() noexcept { return *poster; }

    // The zoom level nearest to a scale; ties keep the smaller level.
    static int nearestZoomIndex (float scale);
    // The time step handed to the poster for a gap between frames, never more than 0.2 s.
    static float frameSeconds (double elapsedMs);
    // The 3-byte note message the keyboard sends, with channel, note and velocity made valid.
    static juce::MidiMessage keyboardNoteMessage (bool isNoteOn, int midiChannel, int midiNoteNumber, float velocity);

private:
    void handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void timerCallback() override;

    ZorvaneAudioProcessor& processorRef;
    RetroLookAndFeel lookAndFeel;
    juce::MidiKeyboardState keyboardState;
    std::unique_ptr<PosterView> poster;
    juce::TooltipWindow tooltipWindow { this, tooltipDelayMs };
    bool animationEnabled = true;
    bool sizeRestored = false;
    std::int32_t frameCounter = 0;
    double lastTickMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZorvaneAudioProcessorEditor)
};
