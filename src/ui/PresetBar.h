#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "plugin/AbCompare.h"
#include "plugin/EditHistory.h"
#include "presets/PresetManager.h"
#include "ui/PosterButton.h"

namespace ui
{
    // The strip under the marquee: previous and next, the current preset's name with its EDITED
    // badge, undo and redo, the A and B slots with a copy from A to B, VAULT and SAVE.
    class PresetBar : public juce::Component,
                      private juce::ChangeListener,
                      private juce::Timer
    {
    public:
        // How often the sound is compared with its preset.
        static constexpr int editedCheckIntervalMs = 250;

        PresetBar (PresetManager& presets, EditHistory& history, AbCompare& abCompare);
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
        PosterButton& getUndoButton() noexcept { return undoButton; }
        PosterButton& getRedoButton() noexcept { return redoButton; }
        PosterButton& getSlotButton (int slot) noexcept { return slot == AbCompare::slotB ? slotBButton : slotAButton; }
        PosterButton& getCopyButton() noexcept { return copyButton; }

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
        // Undo and redo lit when there is something to walk to, the shown slot's button on.
        void showHistoryAndSlot();

        PresetManager& presets;
        EditHistory& history;
        AbCompare& abCompare;
        PosterButton previousButton { "Previous preset", PosterButton::Kind::previous };
        PosterButton nextButton { "Next preset", PosterButton::Kind::next };
        PosterButton vaultButton { "VAULT", PosterButton::Kind::text };
        PosterButton saveButton { "SAVE", PosterButton::Kind::text };
        PosterButton undoButton { "Undo", PosterButton::Kind::undo };
        PosterButton redoButton { "Redo", PosterButton::Kind::redo };
        PosterButton slotAButton { "A", PosterButton::Kind::text };
        PosterButton slotBButton { "B", PosterButton::Kind::text };
        PosterButton copyButton { juce::String::fromUTF8 ("A\xc2\xbb" "B"), PosterButton::Kind::text };
        Placard placard { *this };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBar)
    };
}
