#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "ui/Controls.h"
#include "ui/SectionPanel.h"

namespace ui
{
    // One line of a control table: which parameter, which widget, which words on it.
    struct ControlSpec
    {
        enum Kind : int
        {
            knob = 0,
            verticalFader = 1,
            horizontalFader = 2,
            rocker = 3,
            bat = 4,
            choice = 5
        };

        Kind kind;
        const char* paramID;
        const char* label;           // UTF-8
        const char* offText = nullptr; // bat switch legends
        const char* onText = nullptr;
    };

    using ControlTable = std::vector<ControlSpec>;

    // A framed section that turns a control table into widgets bound to their parameters and lays
    // them out in a grid below its banner.
    class ControlPanel : public SectionPanel
    {
    public:
        ControlPanel (juce::AudioProcessorValueTreeState& state, const juce::String& caption,
                      const juce::String& subCaption, Style style);
        ControlPanel (juce::AudioProcessorValueTreeState& state, const juce::String& caption,
                      const juce::String& subCaption, Style style, const ControlTable& specs, int columns);
        ~ControlPanel() override;

        // Replaces every control with widgets built from `specs`.
        void setControls (const ControlTable& specs, int numColumns);

        int getColumns() const noexcept { return columns; }
        int getNumControls() const noexcept { return controls.size(); }
        juce::Component* getControl (int index) const noexcept { return controls[index]; }
        // The widget bound to a parameter, or null.
        juce::Component* findControl (const juce::String& paramID) const noexcept { return controls[controlIDs.indexOf (paramID)]; }

        void resized() override;

        // Where the controls' grid lies in a panel of a size, below the banner.
        static juce::Rectangle<int> gridArea (int width, int height);

    private:
        juce::AudioProcessorValueTreeState& state;
        juce::OwnedArray<juce::Component> controls;
        juce::StringArray controlIDs; // the parameter of each control
        int columns = 4;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlPanel)
    };

    // A control panel that follows a sound-source choice and shows that source's controls, from
    // any cause of change: the selector, a preset, automation or undo.
    class SourcePanel : public ControlPanel
    {
    public:
        static constexpr int numSources = 6;

        SourcePanel (juce::AudioProcessorValueTreeState& state, const juce::String& sourceParamID, const juce::String& subtitle);
        ~SourcePanel() override;

        // The source whose controls are shown.
        int getSourceIndex() const noexcept { return sourceIndex; }

        // Every parameter some source layout binds, for checking that all can be reached.
        static juce::StringArray allParameterIDs();

    private:
        void showSource (float value);

        juce::String subtitle;
        std::unique_ptr<juce::ParameterAttachment> sourceAttachment;
        int sourceIndex = -1;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SourcePanel)
    };

    // The tape echo's panel: while Echo Sync is on, a note selector takes the Time knob's place,
    // from any cause of change (the switch, a preset, automation or undo).
    class TapeEchoPanel : public ControlPanel
    {
    public:
        static constexpr int timeControl = 2; // the Time knob's place in the table

        TapeEchoPanel (juce::AudioProcessorValueTreeState& state, const juce::String& caption, const juce::String& subCaption,
                       Style style, const ControlTable& specs, int columns);
        ~TapeEchoPanel() override;

        ChoiceSelector& getNoteSelector() noexcept { return noteSelector; }
        bool isShowingNote() const noexcept { return noteSelector.isVisible(); }

        void resized() override;

        static constexpr const char* noteParameterID = "echoNote";
        static constexpr const char* syncParameterID = "echoSync";

    private:
        void showSync (float value);

        ChoiceSelector noteSelector;
        std::unique_ptr<juce::ParameterAttachment> syncAttachment;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapeEchoPanel)
    };

    // SOUNDS: the source choice and morph, and one panel per sound.
    class SoundsPage : public juce::Component
    {
    public:
        explicit SoundsPage (juce::AudioProcessorValueTreeState& state);

        ControlPanel& getSoundTypePanel() noexcept { return *soundType; }
        SourcePanel& getSourcePanelA() noexcept { return sourceA; }
        SourcePanel& getSourcePanelB() noexcept { return sourceB; }

        void resized() override;

    private:
        std::unique_ptr<ControlPanel> soundType;
        SourcePanel sourceA;
        SourcePanel sourceB;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundsPage)
    };

    // SHAPE: pitch movement, the filter and both envelopes.
    class ShapePage : public juce::Component
    {
    public:
        explicit ShapePage (juce::AudioProcessorValueTreeState& state);

        static constexpr int numPanels = 4;

        // Pitch, filter, filter envelope, amp envelope.
        ControlPanel& getPanel (int index) noexcept { return *panels[index]; }

        void resized() override;

    private:
        juce::OwnedArray<ControlPanel> panels;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShapePage)
    };

    // EFFECTS: the six devices of the master rack, two rows of three.
    class EffectsPage : public juce::Component
    {
    public:
        static constexpr int numPanels = 6;

        explicit EffectsPage (juce::AudioProcessorValueTreeState& state);

        // Saturation, AM radio, tape echo; spring reverb, wow and flutter, film aging.
        ControlPanel& getPanel (int index) noexcept { return *panels[index]; }
        TapeEchoPanel& getTapeEchoPanel() noexcept { return *tapeEcho; }

        void resized() override;

    private:
        juce::OwnedArray<ControlPanel> panels;
        TapeEchoPanel* tapeEcho = nullptr;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectsPage)
    };

    // THE BOOTH: playing style, controller routing and the editor's own settings.
    class BoothPage : public juce::Component
    {
    public:
        static constexpr std::array<float, 4> zoomLevels { 0.75f, 1.0f, 1.25f, 1.5f };
        // The zoom selector's texts, "75%" and so on, one per level.
        static juce::StringArray zoomLabels();

        // The typing-keyboard crib card.
        class HelpCard : public juce::Component
        {
        public:
            HelpCard();
            void paint (juce::Graphics&) override;

            static const char* const title;
            static const char* const body;
        };

        BoothPage (juce::AudioProcessorValueTreeState& state, bool animated, int zoomIndex);

        std::function<void (bool)> onAnimationChanged;
        std::function<void (int)> onZoomChanged;
        // The tuning selector's LOAD... entry: the owner asks for a scale or mapping file.
        std::function<void()> onLoadTuning;

        // The name the loaded tuning goes by on the tuning selector; empty when none is loaded.
        void showLoadedTuning (const juce::String& name);
        ChoiceSelector& getTuningSelector() noexcept;
        static const char* const loadTuningText;

        ControlPanel& getPlayingStylePanel() noexcept { return *playingStyle; }
        ControlPanel& getControlsPanel() noexcept { return *controlsPanel; }
        SectionPanel& getBoothPanel() noexcept { return booth; }
        RockerSwitch& getAnimationSwitch() noexcept { return animationSwitch; }
        ChoiceSelector& getZoomSelector() noexcept { return zoomSelector; }
        const ChoiceSelector& getZoomSelector() const noexcept { return zoomSelector; }
        HelpCard& getHelpCard() noexcept { return helpCard; }

        void resized() override;

    private:
        std::unique_ptr<ControlPanel> playingStyle;
        std::unique_ptr<ControlPanel> controlsPanel;
        SectionPanel booth;
        RockerSwitch animationSwitch;
        ChoiceSelector zoomSelector;
        HelpCard helpCard;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoothPage)
    };

    // Every parameter the page tables bind (source layouts included), for checking reach.
    juce::StringArray allPageParameterIDs();
}
