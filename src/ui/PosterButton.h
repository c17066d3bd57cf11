#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
    // The push button of the preset bar and the vault: a round arrow or a paper plate with text.
    // It never takes keyboard focus, so the computer keyboard keeps playing notes. Disabled, it
    // fades into the paper.
    class PosterButton : public juce::Button
    {
    public:
        enum class Kind
        {
            previous = 0,
            next = 1,
            text = 2,
            undo = 3, // round, an arrow curling back to the left
            redo = 4  // round, an arrow curling on to the right
        };

        PosterButton (const juce::String& text, Kind kind);

        Kind getKind() const noexcept { return kind; }

        void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

    private:
        Kind kind;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PosterButton)
    };
}
