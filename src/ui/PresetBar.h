#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "presets/PresetManager.h"
#include "ui/PosterButton.h"

namespace ui
{
    // The strip under the marquee: previous and next, the current preset's name with its EDITED
    // badge, VAULT and SAVE.
    class PresetBar : public juce::Component,
                      private juce::ChangeListener,
                      private juce::Timer
    {
    public:
        // How often the sound is compared with its preset.
        static constexpr int editedCheckIntervalMs = 250;

        explicit PresetBar (PresetManager& presets);
        ~PresetBar() override;

        std::function<void()> onVaultClicked;
        std::function<void()> onSaveClicked;

        // Loads the previous (-1) or next (+1) preset, wrapping round at the ends.
        void step (int direction);

        // True when the current preset is a real one and some parameter has moved away from it.
        bool soundDiffersFromPreset() const;
        bool isShowingEdited() const noexcept { return placard.edited; }

        PosterButton& getPreviousButton() noexcept { return previousButton; }
        PosterButton& getNextButton() noexcept { return nextButton; }
        PosterButton& getVaultButton() noexcept { return vaultButton; }
        PosterButton& getSaveButton() noexcept { return saveButton; }

        void resized() override;

        // The name plate: a small screen with the preset's name; a click opens or closes the vault.
        class Placard : public juce::Component,
                        public juce::SettableTooltipClient
        {
        public:
            explicit Placard (PresetBar& owner);

            void paint (juce::Graphics&) override;
            void mouseUp (const juce::MouseEvent&) override;
            void mouseEnter (const juce::MouseEvent&) override;
            void mouseExit (const juce::MouseEvent&) override;

        private:
            friend class PresetBar;

            PresetBar* owner;
            bool edited = false;

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Placard)
        };

        Placard& getPlacard() noexcept { return placard; }

    private:
        void changeListenerCallback (juce::ChangeBroadcaster*) override;
        void timerCallback() override;
        void showEdited (bool shouldShow);
        juce::String currentName() const;

        PresetManager& presets;
        PosterButton previousButton { "Previous preset", PosterButton::Kind::previous };
        PosterButton nextButton { "Next preset", PosterButton::Kind::next };
        PosterButton vaultButton { "VAULT", PosterButton::Kind::text };
        PosterButton saveButton { "SAVE", PosterButton::Kind::text };
        Placard placard { *this };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBar)
    };
}
