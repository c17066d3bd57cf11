#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

#include "ui/Theme.h"

// The theatre marquee in the poster's top-left corner: a red panel with the title lettering in a
// black frame, a ring of chasing bulbs and a starburst callout. It takes no clicks, so a click on
// it reaches the poster beneath.
class MarqueeHeader : public juce::Component
{
public:
    static constexpr int numChasePhases = 3;

    MarqueeHeader();

    // Advanced by the poster's frame tick, always 0 .. numChasePhases - 1.
    int chasePhase = 0;
    // With animation off every bulb burns at full level.
    bool animated = true;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool hitTest (int x, int y) override;

    // The frame, panel, halftone and lettering; painted only when the cache is rebuilt.
    void paintStatic (juce::Graphics&);

    // The bulbs, starburst and callout over the static art.
    void paintLiveParts (juce::Graphics&);

    // Where the ring's bulbs sit, clockwise from the top-left one.
    std::vector<juce::Point<float>> bulbCentres() const;
    // The level bulb `index` burns at for the current phase and animation flag.
    float bulbLevel (int index) const noexcept;

private:
    theme::ScaledImageCache cache;
    // The chase has only four looks (three phases, or every bulb lit), so each is painted once
    // and a chase step costs one blit.
    std::array<theme::ScaledImageCache, numChasePhases + 1> looks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarqueeHeader)
};

// The marquee's starburst callout, about 130 pixels across: a jagged yellow star with a red rim
// on an ink shadow, and its lettering, tilted, inside. The application icon wears it too.
void paintStarburstCallout (juce::Graphics& g, juce::Point<float> centre, const juce::String& text, float textHeight);

// The aged poster paper behind the whole editor: tint, stains, halftone fields, specks, fold
// creases, scratches and a vignette. Its randomness is seeded afresh on every call, so the
// picture never changes between rebuilds.
void paintPosterPaper (juce::Graphics& g, juce::Rectangle<float> area);
