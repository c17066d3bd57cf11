#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

#include "plugin/PluginProcessor.h"
#include "ui/Controls.h"
#include "ui/Displays.h"
#include "ui/Pages.h"
#include "ui/Poster.h"
#include "ui/PresetBar.h"
#include "ui/PresetFlows.h"
#include "ui/PresetVault.h"
#include "ui/PromptOverlay.h"
#include "ui/RetroKeyboard.h"
#include "ui/RetroLookAndFeel.h"
#include "ui/Theme.h"

// The editor window: holds the poster at its fixed design size and scales it as one picture,
// remembers its width and animation switch, drives the poster's animations and sends the
// on-screen keyboard's notes to the audio thread.
class ZorvaneAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                          private juce::MidiKeyboardState::Listener,
                                          private juce::FocusChangeListener,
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
    static constexpr int keyboardFocusDelayMs = 300;

    static const juce::Identifier widthSetting;
    static const juce::Identifier animationSetting;

    // A page tab shaped like a torn cinema ticket.
    class TicketTab : public juce::Button
    {
    public:
        explicit TicketTab (const juce::String& name);
        void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TicketTab)
    };

    // The whole visible editor: one component of the design size, scaled by the editor, in which
    // every widget has a fixed place like the print of a poster.
    class PosterView : public juce::Component
    {
    public:
        static inline const juce::Rectangle<int> marqueeArea  { 6, 4, 604, 124 };
        static inline const juce::Rectangle<int> scopeArea    { 614, 8, 194, 118 };
        static inline const juce::Rectangle<int> vuArea       { 812, 8, 130, 118 };
        static inline const juce::Rectangle<int> dangerArea   { 944, 8, 52, 58 };
        static inline const juce::Rectangle<int> signalArea   { 944, 68, 52, 58 };
        static inline const juce::Rectangle<int> tabsArea     { 14, 132, 470, 30 };
        static inline const juce::Rectangle<int> presetArea   { 490, 131, 504, 32 };
        static inline const juce::Rectangle<int> pageArea     { 4, 162, 992, 314 };
        static inline const juce::Rectangle<int> masterArea   { 10, 482, 82, 150 };
        static inline const juce::Rectangle<int> readoutArea  { 96, 482, 90, 150 };
        // Ends on a white key, clear of the deck's right-hand rivets.
        static inline const juce::Rectangle<int> keyboardArea { 192, 484, 782, 146 };

        static constexpr int numPages = 4;
        static constexpr int tabRadioGroup = 1957;
        static constexpr int visibleWhiteKeys = 31; // C2 to E6: no black key cut by the edge
        static constexpr int framesPerChaseStep = 5;
        static constexpr float dangerThreshold = 0.891f; // about -1 dBFS
        static constexpr float dangerHoldSeconds = 0.6f;

        PosterView (ZorvaneAudioProcessorEditor& editor, ZorvaneAudioProcessor& processor,
                    juce::MidiKeyboardState& keyboardState);
        ~PosterView() override;

        // Per-frame update of the live displays; dt in seconds, already clamped.
        void tick (float dt, bool animate, int frame);

        // Turns the animated displays on or off and shows it on the booth's switch.
        void setAnimated (bool shouldAnimate);
        bool isAnimated() const noexcept { return marquee.animated; }

        // Shows the current zoom level (an index into the booth's zoom levels) without reporting it.
        void showZoomIndex (int index);
        int getShownZoomIndex() const noexcept;

        // Shows one page (clamped to the four) and selects its tab.
        void showPage (int index);
        int getVisiblePageIndex() const noexcept;

        // Puts the computer keyboard on the on-screen keyboard, when it is showing.
        // Gives the keyboard focus back to the on-screen keyboard, or to the prompt while a
        // question is open (it holds the keys until it is answered).
        void focusKeyboard();

        // Loads a Scala scale (.scl) or keyboard mapping (.kbm) and plays it, or says why not;
        // and the file chooser LOAD... opens for it.
        void loadTuningFile (const juce::File& file);
        void chooseTuningFile();

        // The preset save and delete questions.
        void savePresetPrompt();
        void deletePresetPrompt (int presetIndex);

        // "1 voice playing", "N voices playing".
        static juce::String voiceCountCaption (int count);

        RetroKeyboard& getKeyboard() noexcept { return keyboard; }
        KeyboardReadout& getReadout() noexcept { return readout; }
        ui::BoothPage& getBoothPage() noexcept { return boothPage; }
        ui::SoundsPage& getSoundsPage() noexcept { return soundsPage; }
        ui::ShapePage& getShapePage() noexcept { return shapePage; }
        ui::EffectsPage& getEffectsPage() noexcept { return effectsPage; }
        juce::Component& getPage (int index) noexcept { return *pages.getUnchecked (index); }
        TicketTab& getTab (int index) noexcept { return *tabs.getUnchecked (index); }
        MarqueeHeader& getMarquee() noexcept { return marquee; }
        CrtScope& getScope() noexcept { return scope; }
        VuMeter& getVuMeter() noexcept { return vuMeter; }
        IndicatorBulb& getDangerLamp() noexcept { return dangerLamp; }
        IndicatorBulb& getSignalLamp() noexcept { return signalLamp; }
        ui::ParamSlider& getMasterSlider() noexcept { return masterSlider; }
        ui::PresetBar& getPresetBar() noexcept { return presetBar; }
        ui::PresetVault& getVault() noexcept { return vault; }
        ui::PromptOverlay& getPrompt() noexcept { return prompt; }

        void resized() override;
        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        // Keys the on-screen keyboard does not play: Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo,
        // Return types a value into the control under the mouse.
        bool keyPressed (const juce::KeyPress&) override;

        static bool isUndoKey (const juce::KeyPress&);
        static bool isRedoKey (const juce::KeyPress&);

        static const char* const tabNames[numPages];

    private:
        void addTabs();
        void tabClicked (int index);
        void paintBackground (juce::Graphics&);
        void updateDangerLamp (float dt);
        void updateVoiceCount();
        void updateLoadedTuningName();
        void advanceMarquee (bool animate, int frame);
        void addPresetBrowser();
        void toggleVault();
        bool handleHistoryKey (const juce::KeyPress&);
        void closeVault();

        RetroKeyboard keyboard;
        ui::BoothPage boothPage;
        ZorvaneAudioProcessor& processor;
        theme::ScaledImageCache backgroundCache;
        MarqueeHeader marquee;
        CrtScope scope;
        VuMeter vuMeter;
        IndicatorBulb dangerLamp;
        IndicatorBulb signalLamp;
        juce::OwnedArray<TicketTab> tabs;
        ui::SoundsPage soundsPage;
        ui::ShapePage shapePage;
        ui::EffectsPage effectsPage;
        juce::Array<juce::Component*> pages;
        ui::ParamSlider masterSlider;
        KeyboardReadout readout;
        ui::PresetBar presetBar;
        ui::PresetVault vault;
        ui::PromptOverlay prompt;
        ui::PresetFlows presetFlows; // refers to the prompt, so it goes first
        float dangerHold = 0.0f;
        std::int32_t lastVoiceCount = 0;
        std::unique_ptr<juce::FileChooser> tuningChooser;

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
    void globalFocusChanged (juce::Component* focusedComponent) override;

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
