#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ui
{
    // Widgets leave the keyboard focus where it is, on the on-screen keyboard.
    void neverTakeFocus (juce::Component& c);

    // Shows a pop-up menu by a control in the poster's look (the framework would draw it in its
    // own grey default); callback gets the chosen item's ID, 0 when dismissed.
    void showPosterMenu (juce::PopupMenu& menu, juce::Component& target, std::function<void (int)> callback);

    // Owners' callbacks are optional: an unset one is skipped.
    inline void callIfSet (const std::function<void()>& callback)
    {
        if (callback)
            callback();
    }

    // The paper name strip along the bottom of every control.
    void drawLabelTape (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, bool highlighted);

    // A knob or fader bound to one parameter. Its tape shows the name, or the value while touched.
    class ParamSlider : public juce::Component
    {
    public:
        enum class Style
        {
            knob = 0,
            verticalFader = 1,
            horizontalFader = 2
        };

        ParamSlider (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                     const juce::String& label, Style style);
        ~ParamSlider() override;

        bool isHovered() const;
        // What the tape reads now.
        juce::String getTapeText() const;

        juce::Slider& getSlider() noexcept { return slider; }
        Style getStyle() const noexcept { return style; }

        void paint (juce::Graphics&) override;
        void resized() override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        // A shift-click (on the control or its tape) opens the value entry.
        void mouseDown (const juce::MouseEvent&) override;

        // A field over the tape where a value is typed as the host shows it ("1.5k", "-3 dB");
        // Return sets it, Escape or a click elsewhere closes it unchanged.
        void openValueEntry();
        bool isEnteringValue() const noexcept;
        juce::TextEditor* getValueEntry() noexcept { return valueEntry.get(); }

    private:
        void closeValueEntry (bool apply);

        juce::RangedAudioParameter* param = nullptr;
        juce::String label;
        Style style;
        juce::Slider slider;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
        std::unique_ptr<juce::TextEditor> valueEntry;

        bool pointerInside = false;
        bool dragging = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamSlider)
    };

    // An on/off switch drawn as a red rocker with a lamp.
    class RockerSwitch : public juce::Button
    {
    public:
        RockerSwitch (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, const juce::String& label);
        // Unbound: the owner sets the state and listens through onClick.
        explicit RockerSwitch (const juce::String& label);
        ~RockerSwitch() override;

        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    private:
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RockerSwitch)
    };

    // An on/off switch drawn as a bat-handle toggle with a legend on each side.
    class BatSwitch : public juce::Button
    {
    public:
        BatSwitch (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, const juce::String& label,
                   const juce::String& offText, const juce::String& onText);
        ~BatSwitch() override;

        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    private:
        juce::String offText;
        juce::String onText;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BatSwitch)
    };

    // Steps through a list with arrows at its ends, or picks from a menu in the middle.
    class ChoiceSelector : public juce::Component,
                           public juce::SettableTooltipClient
    {
    public:
        // Bound to a choice parameter, whose choices become the items.
        ChoiceSelector (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, const juce::String& title);
        // Unbound: the owner reads choices through onChange.
        ChoiceSelector (const juce::String& title, const juce::StringArray& items);
        ~ChoiceSelector() override;

        std::function<void (int)> onChange;

        // Shows a choice without reporting it.
        void setIndex (int newIndex);
        // Shows another text for an item (such as a loaded file's name); the choice is unchanged.
        void setItemText (int itemIndex, const juce::String& text);
        // An entry below the choices in the menu that runs an action instead of choosing.
        void addMenuAction (const juce::String& text, std::function<void()> action);
        int getIndex() const noexcept { return index; }
        const juce::StringArray& getItems() const noexcept { return items; }

        // Steps back (-1) or forward (+1), wrapping at the ends.
        void step (int direction);

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;

    private:
        juce::Rectangle<float> boxBounds() const;
        float arrowWidth() const;
        void choose (int newIndex);
        void showMenu();

        juce::StringArray items;
        std::vector<std::pair<juce::String, std::function<void()>>> menuActions;
        juce::String title;
        int index = 0;
        std::unique_ptr<juce::ParameterAttachment> attachment;

        bool pointerInside = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceSelector)
    };
}
