/*
 * Declares the look-and-feel that replaces LookAndFeel_V4's drawing of rotary and linear sliders,
 * popup-menu backgrounds and items, and tooltips. It also replaces the popup-menu, label and
 * text-button fonts.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's one look-and-feel: bakelite knobs, steel faders, paper menus and tooltips.
class RetroLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // The constructor only registers the menu and tooltip colours; the class has no data members.
    RetroLookAndFeel();

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    // The fader is drawn vertically only for LinearVertical; every other style comes out
    // horizontal.
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;

    // Separators draw just a thin rule. Disabled items are drawn in faded ink and never
    // highlighted.
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator,
                            bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;

    juce::Font getPopupMenuFont() override;
    juce::Font getLabelFont (juce::Label&) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
};
