#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "platform/FolderOpener.h"
#include "presets/PresetFavourites.h"
#include "presets/PresetManager.h"
#include "ui/PosterButton.h"
#include "ui/SectionPanel.h"

namespace ui
{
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

        // Called with the reason when a star could not be saved (the star then stays as it was).
        std::function<void (const juce::String&)> onFavouritesUnsaved;

        // The arrow keys choose a card, Return loads it, Escape closes the vault. The poster hands
        // on the keys the on-screen keyboard does not play; the search field hands on its own.
        bool handleKey (const juce::KeyPress& key);
        int getSelectedPresetIndex() const noexcept;

        bool isFavourite (int presetIndex) const;
        void toggleFavourite (int presetIndex);
        juce::TextEditor& getSearchField() noexcept { return searchField; }

        // The search field: up, down, Return and Escape choose and load cards as in the grid.
        class SearchField : public juce::TextEditor
        {
        public:
            std::function<bool (const juce::KeyPress&)> onKey;
            bool keyPressed (const juce::KeyPress& key) override;
        };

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

            // Where the favourite star sits; a click there stars or unstars the preset.
            juce::Rectangle<float> starArea() const;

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
        bool isShown (const PresetManager::Preset& preset) const;
        int columnCount() const;
        int positionOf (int presetIndex) const;
        void select (int cardPosition);
        void loadPreset (int presetIndex);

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
        SearchField searchField;
        PresetFavourites favourites;
        int selected = -1; // the chosen card's place among the shown ones

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetVault)
    };
}
