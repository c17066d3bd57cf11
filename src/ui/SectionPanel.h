#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/Theme.h"

// The riveted steel plate that frames a group of controls, with an optional swallowtail banner.
// Everything on it is static, so it is painted once into a cache and blitted.
class SectionPanel : public juce::Component
{
public:
    enum class Style
    {
        blood = 0,
        alarm = 1,
        radio = 2
    };

    SectionPanel (const juce::String& caption, const juce::String& subCaption, Style style);

    // Repaints only when a text actually changes.
    void setCaption (const juce::String& newCaption, const juce::String& newSubCaption);

    // Recolours the banner; the plate is repainted.
    void setStyle (Style newStyle);

    const juce::String& getCaption() const noexcept { return caption; }
    Style getStyle() const noexcept { return style; }
    const juce::String& getSubCaption() const noexcept { return subCaption; }
    // The cached plate, for checks that it survives unchanged texts.
    const juce::Image& getCachedImage() const noexcept { return cache.image; }

    void paint (juce::Graphics&) override;
    void resized() override;

    static void paintPlate (juce::Graphics&, float width, float height, const juce::String& caption,
                            const juce::String& subCaption, Style style);

private:
    juce::String caption;
    juce::String subCaption;
    Style style;
    theme::ScaledImageCache cache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionPanel)
};
