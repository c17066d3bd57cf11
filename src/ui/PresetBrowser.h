#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "platform/FolderOpener.h"
#include "presets/PresetManager.h"
#include "ui/SectionPanel.h"

// The preset bar, the film vault, the prompt card and the preset save and delete questions.
namespace ui
{
    //==============================================================================
    // The push button of the preset bar and the vault: a round arrow or a paper plate with text.
    // It never takes keyboard focus, so the computer keyboard keeps playing notes.
    class PosterButton : public juce::Button
    {
    public:
        enum class Kind
        {
            previous = 0,
            next = 1,
            text = 2
        };

        PosterButton (const juce::String& text, Kind kind);

        Kind getKind() const noexcept { return kind; }

        void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

    private:
        Kind kind;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PosterButton)
    };

    //==============================================================================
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

    //==============================================================================
    // "THE FILM VAULT!": category tabs and a scrolling grid of cards, one per preset. A click
    // on a card loads it; a popup click on a user preset's card offers to delete it.
    class PresetVault : public SectionPanel,
                        private juce::ChangeListener
    {
    public:
        static constexpr int filterRadioGroup = 4242;
        static constexpr int scrollBarThickness = 10;
        static constexpr int cardWidth = 152;  // the narrowest a column may get
        static constexpr int cardHeight = 70;

        class Card;

        explicit PresetVault (PresetManager& presets);
        ~PresetVault() override;

        std::function<void()> onClose;
        std::function<void (int)> onDeleteRequest;

        // Shows the folder in the system's file browser. Replaceable, so that checks can see
        // which folder would be shown without launching anything.
        std::function<void (const juce::File&)> revealFolder;

        // Called when nothing could show the folder, so the user can be told where it is.
        std::function<void (const juce::File&)> onFolderUnopened;

        // Rebuilds the cards of the selected category from the manager's list as it is now.
        void rebuildCards();

        // The menu a popup click on a preset's card shows: empty for a factory preset.
        juce::PopupMenu createDeleteMenu (int presetIndex) const;

        const juce::String& getCurrentFilter() const noexcept { return currentFilter; }
        const juce::OwnedArray<Card>& getCards() const noexcept { return cards; }
        PosterButton& getFilterButton (int index) { return *filterButtons[index]; }
        int getNumFilterButtons() const noexcept { return filterButtons.size(); }
        PosterButton& getOpenFolderButton() noexcept { return openFolderButton; }
        PosterButton& getCloseButton() noexcept { return closeButton; }
        juce::Viewport& getViewport() noexcept { return viewport; }
        juce::Component& getCardHolder() noexcept { return cardHolder; }

        void resized() override;
        void visibilityChanged() override;

        class Card : public juce::Component,
                     public juce::SettableTooltipClient
        {
        public:
            Card (PresetVault& vault, int presetIndex);

            int getPresetIndex() const noexcept { return presetIndex; }

            void paint (juce::Graphics&) override;
            void mouseUp (const juce::MouseEvent&) override;
            void mouseEnter (const juce::MouseEvent&) override;
            void mouseExit (const juce::MouseEvent&) override;

        private:
            int presetIndex;
            PresetVault* vault;

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Card)
        };

    private:
        void changeListenerCallback (juce::ChangeBroadcaster*) override;
        void layoutCards();
        void openFolder();
        void showDeleteMenu (Card& card);
        void scrollToCurrentCard();

        PresetManager& presets;
        juce::OwnedArray<PosterButton> filterButtons;
        PosterButton openFolderButton { "OPEN FOLDER", PosterButton::Kind::text };
        PosterButton closeButton { "CLOSE", PosterButton::Kind::text };
        juce::Viewport viewport;
        juce::Component cardHolder;
        juce::OwnedArray<Card> cards;
        juce::String currentFilter;
        int shownListGeneration = -1;
        platform::FolderOpener folderOpener;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetVault)
    };

    //==============================================================================
    // A modal question card over the whole poster: a title, a message, an optional one-line
    // text field and two buttons. While it shows it takes every key, so typing never plays.
    class PromptOverlay : public juce::Component
    {
    public:
        using Callback = std::function<void (bool ok, const juce::String& text)>;

        static constexpr int cardWidth = 400;
        static constexpr int cardHeight = 190;

        PromptOverlay();

        // Opens a question; a question still open is replaced without being answered.
        void show (const juce::String& title, const juce::String& message, bool withTextField,
                   const juce::String& initialText, const juce::String& okText, Callback onResult);

        // Closes the card and answers the open question, if any.
        void finish (bool ok);

        bool isAwaitingAnswer() const noexcept { return onResult != nullptr; }
        const juce::String& getTitle() const noexcept { return title; }
        const juce::String& getMessage() const noexcept { return message; }
        juce::TextEditor& getNameField() noexcept { return nameField; }
        juce::TextButton& getOkButton() noexcept { return okButton; }
        juce::TextButton& getCancelButton() noexcept { return cancelButton; }

        bool keyPressed (const juce::KeyPress&) override;
        bool keyStateChanged (bool isKeyDown) override;
        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        juce::Rectangle<int> cardBounds() const;

        juce::String title;
        juce::String message;
        juce::TextEditor nameField;
        juce::TextButton okButton;
        juce::TextButton cancelButton { "CANCEL" };
        Callback onResult;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PromptOverlay)
    };

    //==============================================================================
    // The save and delete questions and what their answers do to the user presets folder.
    // The poster owns one next to its prompt and calls it from the SAVE button and from a
    // vault card's delete menu.
    class PresetFlows
    {
    public:
        // returnFocus gives the keyboard focus back to the on-screen keyboard after an answer.
        PresetFlows (PromptOverlay& prompt, PresetManager& presets, std::function<void()> returnFocus);

        // Asks for a name and saves the current sound under it as a user preset.
        void savePresetPrompt();

        // Asks whether to move a user preset's file to the trash; factory presets are not asked about.
        void deletePresetPrompt (int presetIndex);

        // Tells the user where the presets folder is, when no file browser could show it.
        void showFolderPrompt (const juce::File& folder);

        // The name the save question suggests for the current preset.
        juce::String suggestedName() const;

    private:
        void answerSave (bool ok, const juce::String& typedName);
        void askToReplace (const juce::String& typedName, const juce::String& replacedName);
        void save (const juce::String& typedName);
        void answerDelete (bool ok, const juce::File& file);
        int findUserPreset (const juce::File& file) const;
        juce::Result deleteUserPreset (const juce::File& file);
        void showFailureLater (const juce::String& title, const juce::String& message);
        void giveFocusBack();

        PromptOverlay& prompt;
        PresetManager& presets;
        std::function<void()> returnFocus;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetFlows)
    };

    //==============================================================================
    // Moves a file to the desktop's trash, so the user can still get it back. On Linux this
    // follows the freedesktop.org layout (files/ plus info/*.trashinfo in the home trash).
    // True when the file is in the trash, or did not exist; false when no trash took it.
    bool moveFileToTrash (const juce::File& file);
}
