/*
 * Google Test checks of the preset bar and the Film Vault, built on the BrowserTest fixture and
 * its preset manager of factory and user presets. A test writes user preset JSON files into the
 * fixture's user folder and rescans. It then builds a bar, a vault or the fixture's poster (bar,
 * vault and prompt together) and drives it with clicks, mouse events, key presses and typed text.
 * After pumping the message loop, it checks the manager's current index, widget bounds, card order
 * or painted pixel colours. While no tab or search narrows the vault, cards follow preset index
 * order, so card i shows preset i.
 */
#include "ui/PresetBrowserFixture.h"

using namespace browsertest;

namespace
{
    namespace colours = theme::colours;

    // Counts the pixels in area that lie within 6 of colour. It is used to spot badges, stickers
    // and card faces in painted images.
    int countColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        return uitest::countPixels (image, area, [colour] (juce::Colour c) { return uitest::isCloseTo (c, colour, 6); });
    }

    // The preset index behind each shown card, in display order, for comparison with an expected
    // list.
    std::vector<int> cardIndexes (ui::PresetVault& vault)
    {
        std::vector<int> indexes;
        for (auto* card : vault.getCards())
            indexes.push_back (card->getPresetIndex());
        return indexes;
    }
}

//==============================================================================
TEST_F (BrowserTest, barLaysOutFromTheRight)
{
    using R = juce::Rectangle<int>;
    struct Case { int width, height; R previous, placard, next, undo, redo, a, b, copy, vault, save; };
    // At 504 wide the bar fills from the right. Save takes 52 (452–504) and vault 58, then come a
    // 4-pixel gap, copy at 36, slots A and B at 22 each, another 4-pixel gap, undo and redo at 26
    // each, a 4-pixel gap and next at 32 from 218. Previous takes 32 at x 0, and the placard gets
    // what is left, 6 pixels clear of both: 38 to 212.
    const Case cases[] = {
        { 504, 32, { 0, 0, 32, 32 }, { 38, 0, 174, 32 }, { 218, 0, 32, 32 }, { 254, 0, 26, 32 }, { 280, 0, 26, 32 },
          { 310, 0, 22, 32 }, { 332, 0, 22, 32 }, { 354, 0, 36, 32 }, { 394, 0, 58, 32 }, { 452, 0, 52, 32 } },
        // Too narrow: the right-hand buttons take what there is, nothing gets a negative size.
        { 100, 32, { 0, 0, 0, 32 }, { 6, 0, 0, 32 }, { 0, 0, 0, 32 }, { 0, 0, 0, 32 }, { 0, 0, 0, 32 },
          { 0, 0, 0, 32 }, { 0, 0, 0, 32 }, { 0, 0, 0, 32 }, { 0, 0, 48, 32 }, { 48, 0, 52, 32 } },
        { 150, 20, { 0, 0, 0, 20 }, { 6, 0, 0, 20 }, { 0, 0, 0, 20 }, { 0, 0, 0, 20 }, { 0, 0, 0, 20 },
          { 0, 0, 0, 20 }, { 0, 0, 0, 20 }, { 0, 0, 36, 20 }, { 40, 0, 58, 20 }, { 98, 0, 52, 20 } },
    };

    ui::PresetBar bar (manager(), processor->getEditHistory(), processor->getAbCompare());

    // One bar is resized through every case, so each setSize must redo the whole layout. At 100
    // wide, save still gets 52 (48–100), vault the 48 left, and everything else zero width. At 150
    // × 20, save sits at 98–150, vault at 40–98 and copy at 0–36, with every height following the
    // bar's.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        bar.setSize (c.width, c.height);
        EXPECT_EQ (bar.getPreviousButton().getBounds(), c.previous);
        EXPECT_EQ (bar.getPlacard().getBounds(), c.placard);
        EXPECT_EQ (bar.getNextButton().getBounds(), c.next);
        EXPECT_EQ (bar.getUndoButton().getBounds(), c.undo);
        EXPECT_EQ (bar.getRedoButton().getBounds(), c.redo);
        EXPECT_EQ (bar.getSlotButton (AbCompare::slotA).getBounds(), c.a);
        EXPECT_EQ (bar.getSlotButton (AbCompare::slotB).getBounds(), c.b);
        EXPECT_EQ (bar.getCopyButton().getBounds(), c.copy);
        EXPECT_EQ (bar.getVaultButton().getBounds(), c.vault);
        EXPECT_EQ (bar.getSaveButton().getBounds(), c.save);
    }
}

TEST_F (BrowserTest, previousAndNextWrapRound)
{
    // Three user presets join the list, and the last index belongs to Gamma.
    for (const char* name : { "Alpha", "Beta", "Gamma" })
        writeUserPreset (juce::String (name) + ".json", name);
    manager().rescanUserPresets();

    ui::PresetBar bar (manager(), processor->getEditHistory(), processor->getAbCompare());
    const int last = numPresets() - 1;

    manager().loadPreset (0);
    // Previous from the first preset wraps to the last, and next from the last wraps back to 0.
    bar.getPreviousButton().triggerClick();
    test::pumpMessages (20);
    EXPECT_EQ (manager().getCurrentIndex(), last);
    EXPECT_EQ (current().name, "Gamma");

    bar.getNextButton().triggerClick();
    test::pumpMessages (20);
    EXPECT_EQ (manager().getCurrentIndex(), 0);

    bar.getNextButton().triggerClick();
    test::pumpMessages (20);
    EXPECT_EQ (manager().getCurrentIndex(), 1);

    // With no valid current preset the steps still land on a real one.
    manager().setCurrent (-7);
    bar.step (+1);
    EXPECT_TRUE (manager().isValidIndex (manager().getCurrentIndex()));
}

TEST_F (BrowserTest, editedBadgeFollowsTheSound)
{
    // The preset stores a cutoff, and the bar compares the live parameters with the stored values
    // to decide whether to show EDITED.
    writeUserPreset ("Bright.json", "Bright", ", \"parameters\": {\"filterCutoff\": 5000}");
    manager().rescanUserPresets();
    const int bright = manager().findPreset ("Bright", true);

    ui::PresetBar bar (manager(), processor->getEditHistory(), processor->getAbCompare());
    bar.setSize (504, 32);
    manager().loadPreset (bright);
    test::pumpMessages (20);
    EXPECT_FALSE (bar.isShowingEdited());

    auto& cutoff = test::parameter (*processor, "filterCutoff");
    // The normalised cutoff value right after loading, which each move below is measured from.
    const float loaded = cutoff.getValue();

    // Rounding-sized moves are not edits.
    cutoff.setValueNotifyingHost (loaded + 0.0008f);
    // A move of 0.0008 stays inside the bar's tolerance, while the 0.01 move below goes past it.
    // The forced change message makes the bar refresh, so a stale badge cannot hide a wrong
    // result.
    EXPECT_FALSE (bar.soundDiffersFromPreset());
    manager().sendChangeMessage();
    test::pumpMessages (20);
    EXPECT_FALSE (bar.isShowingEdited());

    // Turning a knob sends no change message; the bar's own check shows EDITED...
    cutoff.setValueNotifyingHost (loaded + 0.01f);
    // pumpUntil keeps the message loop running until the bar's own check has caught up with the
    // new value.
    EXPECT_TRUE (test::pumpUntil ([&] { return bar.isShowingEdited(); }));

    // The EDITED badge is drawn in blood red in the rightmost 90 × 32 pixels of the placard.
    const auto badgeArea = juce::Rectangle<int> (bar.getPlacard().getWidth() - 90, 0, 90, 32);
    const auto withBadge = uitest::paintComponent (bar.getPlacard());
    EXPECT_GT (countColour (withBadge, badgeArea, colours::blood), 60);

    // ...and moving it back removes it.
    cutoff.setValueNotifyingHost (loaded);
    EXPECT_TRUE (test::pumpUntil ([&] { return ! bar.isShowingEdited(); }));
    EXPECT_EQ (countColour (uitest::paintComponent (bar.getPlacard()), badgeArea, colours::blood), 0);

    // Loading a preset clears it at once, on the manager's change message.
    cutoff.setValueNotifyingHost (loaded + 0.2f);
    ASSERT_TRUE (test::pumpUntil ([&] { return bar.isShowingEdited(); }));
    // Previous then next lands back on Bright, loading it afresh.
    bar.getPreviousButton().triggerClick();
    bar.getNextButton().triggerClick();
    test::pumpMessages (5);
    EXPECT_EQ (manager().getCurrentIndex(), bright);
    EXPECT_FALSE (bar.isShowingEdited());

    // No valid current preset: nothing to differ from.
    cutoff.setValueNotifyingHost (loaded + 0.2f);
    // numPresets() is one past the last index, so there is no current preset to differ from, even
    // with the cutoff moved.
    manager().setCurrent (numPresets());
    test::pumpMessages (20);
    EXPECT_FALSE (bar.isShowingEdited());
}

TEST_F (BrowserTest, barButtonsAndPlacardCallTheOwner)
{
    ui::PresetBar bar (manager(), processor->getEditHistory(), processor->getAbCompare());
    bar.setSize (504, 32);

    // Nothing set: clicks go nowhere and nothing breaks.
    bar.getVaultButton().triggerClick();
    bar.getSaveButton().triggerClick();
    bar.getPlacard().mouseUp (clickAt (bar.getPlacard(), leftClick));
    test::pumpMessages (20);

    int vaultClicks = 0, saveClicks = 0;
    // Handlers installed after construction are the ones the following clicks reach.
    bar.onVaultClicked = [&] { ++vaultClicks; };
    bar.onSaveClicked = [&] { ++saveClicks; };

    bar.getVaultButton().triggerClick();
    bar.getSaveButton().triggerClick();
    test::pumpMessages (20);
    bar.getPlacard().mouseUp (clickAt (bar.getPlacard(), leftClick));

    // The vault button and the placard click both call onVaultClicked, hence 2.
    EXPECT_EQ (vaultClicks, 2);
    EXPECT_EQ (saveClicks, 1);
    EXPECT_EQ (bar.getPreviousButton().getTooltip(), "Previous preset");
    EXPECT_EQ (bar.getNextButton().getTooltip(), "Next preset");
    EXPECT_EQ (bar.getPlacard().getTooltip(), "Click to open the Film Vault");
}

TEST_F (BrowserTest, noPresetWidgetTakesTheKeyboardFocus)
{
    writeUserPreset ("Mine.json", "Mine");
    manager().rescanUserPresets();
    auto& poster = makePoster();

    // Gathers the bar, its placard and buttons, the vault and its controls, and the prompt's
    // buttons; every filter tab and card is added below.
    std::vector<juce::Component*> widgets { &poster.bar, &poster.bar.getPlacard(), &poster.bar.getPreviousButton(),
                                            &poster.bar.getNextButton(), &poster.bar.getVaultButton(), &poster.bar.getSaveButton(),
                                            &poster.vault, &poster.vault.getOpenFolderButton(), &poster.vault.getCloseButton(),
                                            &poster.vault.getViewport(), &poster.vault.getCardHolder(),
                                            &poster.prompt.getOkButton(), &poster.prompt.getCancelButton() };
    for (int i = 0; i < poster.vault.getNumFilterButtons(); ++i)
        widgets.push_back (&poster.vault.getFilterButton (i));
    for (auto* card : poster.vault.getCards())
        widgets.push_back (card);

    for (auto* widget : widgets)
    {
        SCOPED_TRACE (typeid (*widget).name());
        // No widget may want focus or take it on a click, so the poster's on-screen keyboard keeps
        // the typing keys.
        EXPECT_FALSE (widget->getWantsKeyboardFocus());
        EXPECT_FALSE (widget->getMouseClickGrabsKeyboardFocus());
    }
}

//==============================================================================
TEST_F (BrowserTest, vaultTabsFilterByCategory)
{
    // A user preset that names itself a Theremin and carries a description, next to one with
    // neither.
    writeUserPreset ("a.json", "My Theremin", ", \"category\": \"Theremin\", \"description\": \"Wobbly\"");
    writeUserPreset ("b.json", "Plain");
    manager().rescanUserPresets();
    const int myTheremin = manager().findPreset ("My Theremin", true);
    const int plain = manager().findPreset ("Plain", true);

    ui::PresetVault vault (manager());
    vault.setSize (992, 314);

    // An empty filter shows every preset, and the sub-caption counts them in features.
    EXPECT_EQ (vault.getCurrentFilter(), "");
    EXPECT_EQ ((int) vault.getCards().size(), numPresets());
    EXPECT_EQ (vault.getSubCaption(), juce::String (numPresets()) + " features");

    selectTab (vault, "YOURS");
    EXPECT_EQ (vault.getCurrentFilter(), "User");
    // The YOURS tab sets the filter to "User" and lists only user presets, in index order.
    EXPECT_EQ (cardIndexes (vault), (std::vector<int> { myTheremin, plain }));
    EXPECT_EQ (vault.getSubCaption(), "2 features");
    EXPECT_EQ (vault.getCaption(), "THE FILM VAULT!");

    // A user preset that calls itself a theremin is still the user's own.
    selectTab (vault, "THEREMIN");
    EXPECT_EQ (vault.getCurrentFilter(), "Theremin");
    // Every card under THEREMIN is a factory preset; the user's own theremin appears only under
    // YOURS.
    for (auto* card : vault.getCards())
        EXPECT_TRUE (preset (card->getPresetIndex()).isFactory);

    // The factory library's own categories, whatever it holds.
    for (int i = 0; i < vault.getNumFilterButtons(); ++i)
    {
        auto& tab = vault.getFilterButton (i);
        tab.triggerClick();
        test::pumpMessages (10);
        EXPECT_TRUE (tab.getToggleState());

        for (auto* card : vault.getCards())
        {
            const auto& p = preset (card->getPresetIndex());
            // The rule for each tab: "User" shows only user presets, and any other named filter
            // shows only factory presets of that category. A tab whose filter is empty is not
            // checked.
            if (vault.getCurrentFilter().isNotEmpty())
                EXPECT_EQ (vault.getCurrentFilter() == "User" ? ! p.isFactory : p.isFactory && p.category == vault.getCurrentFilter(), true)
                    << tab.getButtonText() << " " << p.name;
        }
    }

    // Clicking the selected tab again keeps it selected.
    selectTab (vault, "YOURS");
    // A second click on the already selected tab must not deselect it.
    selectTab (vault, "YOURS");
    EXPECT_EQ (vault.getCurrentFilter(), "User");

    // The count follows the list: one preset left, then none.
    userFolder().getChildFile ("a.json").deleteFile();
    manager().rescanUserPresets();
    test::pumpMessages (20);
    // After a rescan and a message pump, the caption drops to the singular "1 feature", then to "0
    // features" with an empty card list.
    EXPECT_EQ (vault.getSubCaption(), "1 feature");
    userFolder().getChildFile ("b.json").deleteFile();
    manager().rescanUserPresets();
    test::pumpMessages (20);
    EXPECT_TRUE (vault.getCards().isEmpty());
    EXPECT_EQ (vault.getSubCaption(), "0 features");
}

TEST_F (BrowserTest, vaultTabsAndCardsLayOutInTheirGrid)
{
    for (int i = 0; i < 7; ++i)
        writeUserPreset ("p" + juce::String (i) + ".json", "Preset " + juce::String (i));
    manager().rescanUserPresets();

    ui::PresetVault vault (manager());
    vault.setSize (992, 314);

    // The poster's page area.
    EXPECT_EQ (vault.getCloseButton().getBounds(), juce::Rectangle<int> (906, 44, 70, 28));
    EXPECT_EQ (vault.getOpenFolderButton().getBounds(), juce::Rectangle<int> (802, 44, 104, 28));
    EXPECT_EQ (vault.getSearchField().getBounds(), juce::Rectangle<int> (650, 46, 146, 26));
    EXPECT_EQ (vault.getNumFilterButtons(), 10);
    EXPECT_EQ (vault.getFilterButton (0).getBounds(), juce::Rectangle<int> (14, 44, 63, 28));
    EXPECT_EQ (vault.getFilterButton (9).getBounds(), juce::Rectangle<int> (14 + 9 * 63, 44, 63, 28));
    EXPECT_EQ (vault.getFilterButton (9).getButtonText(), "FAVOURITES");
    EXPECT_EQ (vault.getViewport().getBounds(), juce::Rectangle<int> (14, 78, 962, 222));
    EXPECT_EQ (vault.getViewport().getScrollBarThickness(), 10);
    EXPECT_FALSE (vault.getViewport().isHorizontalScrollBarShown());

    selectTab (vault, "YOURS");
    ASSERT_EQ (vault.getCards().size(), 7);

    // Columns are the viewport width, less the 10-pixel scroll bar, divided by the card width and
    // rounded down. Each cell then gets that usable width divided by the column count. At 600
    // wide, 590 / 3 = 196.67 gives 196-pixel cells; at 962 wide, 952 / 6 = 158.67 gives 158.
    struct Case { int viewportWidth, columns, cellWidth; };
    const Case cases[] = { { 600, 3, 196 }, { 300, 1, 290 }, { 962, 6, 158 }, { 160, 1, 150 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.viewportWidth);
        vault.setSize (c.viewportWidth + 30, 314);
        ASSERT_EQ (vault.getViewport().getWidth(), c.viewportWidth);

        for (int j = 0; j < vault.getCards().size(); ++j)
            EXPECT_EQ (vault.getCards()[j]->getBounds(),
                       juce::Rectangle<int> (c.cellWidth * (j % c.columns), 70 * (j / c.columns), c.cellWidth, 70));

        // Rows round up: 7 cards in 3 columns need 3 rows, so the holder is 3 × 70 + 4 = 214 high
        // and as wide as the viewport less its scroll bar.
        const int rows = (7 + c.columns - 1) / c.columns;
        EXPECT_EQ (vault.getCardHolder().getWidth(), c.viewportWidth - 10);
        EXPECT_EQ (vault.getCardHolder().getHeight(), rows * 70 + 4);
    }

    // No room at all: nothing breaks and nothing is negative.
    vault.setSize (20, 20);
    EXPECT_GE (vault.getViewport().getHeight(), 0);
    EXPECT_GE (vault.getFilterButton (0).getWidth(), 0);
}

TEST_F (BrowserTest, clickingACardLoadsItAndClosesTheVault)
{
    writeUserPreset ("Warm.json", "Warm", ", \"parameters\": {\"morph\": 0.8}");
    manager().rescanUserPresets();
    const int warm = manager().findPreset ("Warm", true);

    auto vault = std::make_unique<ui::PresetVault> (manager());
    vault->setSize (992, 314);
    int closes = 0;
    vault->onClose = [&] { ++closes; };

    // With no filter, cards are in index order, so card number warm shows preset warm.
    auto* card = vault->getCards()[warm];
    ASSERT_EQ (card->getPresetIndex(), warm);
    card->mouseUp (clickAt (*card, leftClick));

    // Loading rebuilds the cards, so it waits until the click has been handled.
    EXPECT_EQ (manager().getCurrentIndex(), 0);
    test::pumpMessages (20);
    // Once pumped, the load applies the preset's morph value and calls onClose exactly once.
    EXPECT_EQ (manager().getCurrentIndex(), warm);
    EXPECT_NEAR (plainValue ("morph"), 0.8f, 1.0e-4f);
    EXPECT_EQ (closes, 1);

    // A vault gone before the load runs is skipped.
    vault->getCards()[0]->mouseUp (clickAt (*vault->getCards()[0], leftClick));
    // Destroying the vault before the pump drops the pending load, so the current preset stays at
    // Warm.
    vault.reset();
    test::pumpMessages (20);
    EXPECT_EQ (manager().getCurrentIndex(), warm);
}

TEST_F (BrowserTest, onlyUserCardsOfferDeletion)
{
    writeUserPreset ("Mine.json", "Mine", ", \"description\": \"Late night\"");
    writeUserPreset ("Quiet.json", "Quiet");
    manager().rescanUserPresets();
    const int mine = manager().findPreset ("Mine", true);
    const int quiet = manager().findPreset ("Quiet", true);

    ui::PresetVault vault (manager());
    vault.setSize (992, 314);

    // Only a user preset gets a delete menu: one item, id 1, with the name in quotes. The factory
    // preset 0 and the out-of-range index numPresets() get empty menus.
    const auto menu = vault.createDeleteMenu (mine);
    ASSERT_EQ (menu.getNumItems(), 1);
    juce::PopupMenu::MenuItemIterator items (menu);
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().itemID, 1);
    EXPECT_EQ (items.getItem().text, "Delete \"Mine\"...");

    EXPECT_EQ (vault.createDeleteMenu (0).getNumItems(), 0);
    EXPECT_EQ (vault.createDeleteMenu (numPresets()).getNumItems(), 0);

    // User cards add the deletion hint below any description they have; factory cards show only
    // their description.
    EXPECT_EQ (vault.getCards()[mine]->getTooltip(), "Late night\nRight-click to delete.");
    EXPECT_EQ (vault.getCards()[quiet]->getTooltip(), "Right-click to delete.");
    EXPECT_EQ (vault.getCards()[0]->getTooltip(), preset (0).description);

    // A popup click (right button or control-click) on a factory card opens nothing and loads nothing.
    manager().loadPreset (mine);
    for (const auto mods : { rightClick, controlClick })
    {
        auto* factoryCard = vault.getCards()[0];
        factoryCard->mouseUp (clickAt (*factoryCard, mods));
        test::pumpMessages (20);
        // dismissAllActiveMenus returns false when there was no open menu to close.
        EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
        EXPECT_EQ (manager().getCurrentIndex(), mine);
    }
}

TEST_F (BrowserTest, openingTheVaultRescansAndScrollsToTheCurrentCard)
{
    // 60 user presets make the grid tall enough to scroll.
    for (int i = 0; i < 60; ++i)
        writeUserPreset (juce::String::formatted ("p%02d.json", i), "Preset " + juce::String (i));
    manager().rescanUserPresets();

    ui::PresetVault vault (manager());
    vault.setSize (992, 314);
    // The vault is hidden so that making it visible again runs its opening steps: rescan and
    // scroll to the current card.
    vault.setVisible (false);

    // A card in the middle of the grid (6 columns) comes to the top of the view, less 8 pixels.
    const int middle = numPresets() / 2;
    manager().setCurrent (middle);

    // A file added while the vault was closed shows up once it opens.
    writeUserPreset ("zz.json", "Late Arrival");
    vault.setVisible (true);

    auto* currentCard = vault.getCards()[middle];
    ASSERT_EQ (currentCard->getPresetIndex(), middle);
    ASSERT_GT (currentCard->getY(), 70);
    // The scroll happens at once: the view's top sits 8 pixels above the current card. The
    // rescanned file shows up only after the pump.
    EXPECT_EQ (vault.getViewport().getViewPositionY(), currentCard->getY() - 8);

    test::pumpMessages (20);
    EXPECT_EQ (preset (vault.getCards().getLast()->getPresetIndex()).name, "Late Arrival");

    // A card in the top row scrolls the view right up.
    manager().setCurrent (1);
    vault.setVisible (false);
    vault.setVisible (true);
    // A top-row card sits at y 0, and 0 − 8 is clamped to the top of the view, 0.
    EXPECT_EQ (vault.getViewport().getViewPositionY(), 0);
}

TEST_F (BrowserTest, openFolderCreatesAndRevealsTheUserFolder)
{
    auto& poster = makePoster();
    // The user folder does not exist yet. Clicking open folder creates it and passes it to the
    // poster once to be revealed.
    ASSERT_FALSE (userFolder().exists());

    poster.vault.getOpenFolderButton().triggerClick();
    test::pumpMessages (20);

    EXPECT_TRUE (userFolder().isDirectory());
    ASSERT_EQ (poster.revealed.size(), 1);
    EXPECT_EQ (poster.revealed[0], userFolder());
}

TEST_F (BrowserTest, whenNothingCanOpenTheFolderThePromptShowsWhereItIs)
{
    auto& poster = makePoster();
    // This vault keeps its own folder opener, and its failure callback is routed into the poster's
    // prompt flow.
    ui::PresetVault vault (manager()); // with its own opener, not the stand-in's recorder
    vault.onFolderUnopened = [&poster] (const juce::File& folder) { poster.flows.showFolderPrompt (folder); };

    // No opener program can be found.
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    // With PATH pointing only at the data folder, no program can be found to open the user folder.
    // setenv is POSIX, and the old PATH goes back straight after the click.
    setenv ("PATH", dataHome().getFullPathName().toRawUTF8(), 1);
    vault.getOpenFolderButton().triggerClick();
    setenv ("PATH", path.toRawUTF8(), 1);

    EXPECT_TRUE (test::pumpUntil ([&poster] { return poster.prompt.isVisible(); }));
    EXPECT_EQ (poster.prompt.getTitle(), "YOUR PRESETS ARE HERE!");
    // The prompt shows the folder's full path, and the folder exists even though nothing could
    // open it.
    EXPECT_EQ (poster.prompt.getMessage(), userFolder().getFullPathName());
    EXPECT_TRUE (userFolder().isDirectory());

    poster.prompt.getOkButton().triggerClick();
    test::pumpMessages (20);
    EXPECT_FALSE (poster.prompt.isVisible());
    // Closing the prompt with OK hands focus back exactly once.
    EXPECT_EQ (poster.focusReturns, 1);
}

TEST_F (BrowserTest, cardsWearTheirCategoryAndMarkTheCurrentPreset)
{
    writeUserPreset ("a.json", "My Theremin", ", \"category\": \"Theremin\"");
    manager().rescanUserPresets();
    const int mine = manager().findPreset ("My Theremin", true);

    ui::PresetVault vault (manager());
    vault.setSize (992, 314);
    manager().setCurrent (mine);

    // Sample the face just inside its left edge, clear of the lettering and the halftone.
    const auto faceSample = juce::Rectangle<int> (11, 28, 2, 14);
    const auto stickerArea = juce::Rectangle<int> (80, 0, 78, 16);

    const auto userCard = uitest::paintComponent (*vault.getCards()[mine]);
    EXPECT_GT (countColour (userCard, faceSample, colours::paperDark), 20);
    // A user card has a darker paper face and a blood-red sticker at the top right. A factory card
    // has no sticker, and one in the Init category shows an ivory face.
    EXPECT_GT (countColour (userCard, stickerArea, colours::blood), 200);

    const auto initCard = uitest::paintComponent (*vault.getCards()[0]);
    if (preset (0).category == "Init")
        EXPECT_GT (countColour (initCard, faceSample, colours::ivory), 20);
    EXPECT_EQ (countColour (initCard, stickerArea, colours::blood), 0);
}

//==============================================================================
TEST_F (BrowserTest, searchFindsPresetsByNameCategoryAndDescriptionWhateverTheCaseAndAccents)
{
    // The user preset has an accented name and an accented description, written as UTF-8 bytes.
    writeUserPreset ("n.json", juce::String::fromUTF8 ("Nuit \xc3\xa0 l'Op\xc3\xa9ra"), juce::String::fromUTF8 (", \"description\": \"Un th\xc3\xa9r\xc3\xa9min\""));
    manager().rescanUserPresets();
    ui::PresetVault vault (manager());
    vault.setSize (992, 314);

    // Names of the shown cards, in display order.
    const auto shown = [&vault, this]
    {
        juce::StringArray names;
        for (auto* card : vault.getCards())
            names.add (preset (card->getPresetIndex()).name);
        return names;
    };

    struct Case { juce::String query; std::function<bool (const juce::StringArray&)> holds; const char* what; };
    // Each case types a query and checks the shown names with a predicate, and the what field
    // names the rule being checked. Matching ignores case and accents and looks at name, category
    // and description; an empty query shows every preset.
    const Case cases[] = {
        { "BRASS stab", [] (const auto& n) { return n.contains ("Brass Stab of Doom") && ! n.contains ("Theremin of Doom"); }, "words, any case" },
        { juce::String::fromUTF8 ("d\xc3\xb4\xc3\xb4m"), [] (const auto& n) { return n.contains ("Theremin of Doom") && n.contains ("Brass Stab of Doom"); }, "accents ignored" },
        { "atmospheres", [] (const auto& n) { return n.size() == 8; }, "category" },
        { "flying-saucer-movie", [] (const auto& n) { return n == juce::StringArray ({ "Theremin of Doom" }); }, "description" },
        { "OPERA", [] (const auto& n) { return n.contains (juce::String::fromUTF8 ("Nuit \xc3\xa0 l'Op\xc3\xa9ra")); }, "accented name, plain query" },
        { "theremin", [] (const auto& n) { return n.contains (juce::String::fromUTF8 ("Nuit \xc3\xa0 l'Op\xc3\xa9ra")) && n.contains ("Theremin of Doom"); }, "accented description" },
        { "zzzz", [] (const auto& n) { return n.isEmpty(); }, "nothing" },
        { "", [this] (const auto& n) { return n.size() == numPresets(); }, "empty query shows all" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // setText with notification fires the same change that typing would, and the pump lets the
        // filter apply.
        vault.getSearchField().setText (c.query, true); // as typed
        test::pumpMessages (20);
        EXPECT_TRUE (c.holds (shown())) << shown().joinIntoString (" | ");
    }

    // The search narrows the tab too.
    vault.getSearchField().setText ("doom", true);
    test::pumpMessages (20);
    selectTab (vault, "ORGAN");
    EXPECT_EQ (shown(), juce::StringArray ({ "Brass Stab of Doom" }));
}

TEST_F (BrowserTest, starsMarkFavouritesKeptInTheUserFolder)
{
    writeUserPreset ("mine.json", "Mine");
    manager().rescanUserPresets();
    auto vault = std::make_unique<ui::PresetVault> (manager());
    vault->setSize (992, 314);
    const int theremin = manager().findPreset ("Theremin of Doom", false);
    const int mine = manager().findPreset ("Mine", true);

    // A click on a card's star toggles it and does not load the preset.
    auto* card = vault->getCards()[theremin];
    // A mouse-up at the centre of a card's star toggles its favourite without loading the preset,
    // so the current index stays 0.
    card->mouseUp (uitest::mouseEventAt (*card, card->starArea().getCentre()));
    vault->toggleFavourite (mine);
    test::pumpMessages (20);
    EXPECT_TRUE (vault->isFavourite (theremin));
    EXPECT_TRUE (vault->isFavourite (mine));
    EXPECT_EQ (manager().getCurrentIndex(), 0);

    selectTab (*vault, "FAVOURITES");
    ASSERT_EQ (vault->getCards().size(), 2);

    // Kept in a small JSON file that the preset scan never takes for a preset.
    const auto store = userFolder().getChildFile ("vault.favourites");
    ASSERT_TRUE (store.existsAsFile());
    // The store is JSON holding a favourites array, here with two entries.
    const auto stored = juce::JSON::parse (store.loadFileAsString())["favourites"];
    ASSERT_TRUE (stored.isArray());
    EXPECT_EQ (stored.size(), 2);
    manager().rescanUserPresets();
    // A rescan still finds only the one user preset, so the favourites store is not listed as a
    // preset.
    EXPECT_EQ (numPresets(), numFactory() + 1);

    // A new vault (the next session) shows the same stars; unstarring takes the card off the tab.
    vault = std::make_unique<ui::PresetVault> (manager());
    vault->setSize (992, 314);
    EXPECT_TRUE (vault->isFavourite (theremin));
    selectTab (*vault, "FAVOURITES");
    vault->toggleFavourite (theremin);
    test::pumpMessages (20);
    ASSERT_EQ (vault->getCards().size(), 1);
    EXPECT_EQ (vault->getCards()[0]->getPresetIndex(), mine);

    // A store that cannot be written leaves the star as it was, and says so.
    juce::StringArray reasons;
    vault->onFavouritesUnsaved = [&reasons] (const juce::String& reason) { reasons.add (reason); };
    const auto before = store.loadFileAsString();
    store.deleteFile();
    store.createDirectory(); // a folder where the file goes: the replace fails
    vault->toggleFavourite (mine);
    // The failed write leaves Mine starred and calls onFavouritesUnsaved once, with a reason
    // naming the path.
    EXPECT_TRUE (vault->isFavourite (mine));
    ASSERT_EQ (reasons.size(), 1);
    EXPECT_TRUE (reasons[0].startsWith ("Couldn't write " + store.getFullPathName())) << reasons[0];
    // Removes the folder that blocked the write.
    store.deleteRecursively();
}

TEST_F (BrowserTest, arrowsChooseACardReturnLoadsItEscapeCloses)
{
    auto& poster = makePoster();
    auto& vault = poster.vault;
    vault.setVisible (true);
    manager().loadPreset (3);
    vault.setVisible (false);
    // Reopening selects the current preset's card, index 3.
    vault.setVisible (true); // opens on the current preset's card
    EXPECT_EQ (vault.getSelectedPresetIndex(), 3);

    const juce::KeyPress left (juce::KeyPress::leftKey), right (juce::KeyPress::rightKey);
    const juce::KeyPress up (juce::KeyPress::upKey), down (juce::KeyPress::downKey);
    // The same column count the grid layout uses, so up and down move by exactly one row.
    const int columns = (vault.getViewport().getWidth() - ui::PresetVault::scrollBarThickness) / ui::PresetVault::cardWidth;

    struct Step { juce::KeyPress key; int expected; };
    // Right moves 3 to 4, down adds one row and up takes it back, then left twice reaches 2. Up
    // from there gives 2 − columns, which is below zero, and the selection goes to 0.
    const Step steps[] = { { right, 4 }, { down, 4 + columns }, { up, 4 }, { left, 3 }, { left, 2 }, { up, 0 } };
    for (const auto& step : steps)
    {
        EXPECT_TRUE (vault.handleKey (step.key));
        EXPECT_EQ (vault.getSelectedPresetIndex(), step.expected);
    }

    // In the search field the up and down arrows choose too, and Return loads the choice.
    vault.getSearchField().setText ("doom", true);
    test::pumpMessages (20);
    ASSERT_EQ (vault.getCards().size(), 2);
    // Down arrows sent to the search field move the selection through the two matches, ending on
    // the second card.
    dispatchKey (vault.getSearchField(), down);
    dispatchKey (vault.getSearchField(), down);
    const int chosen = vault.getSelectedPresetIndex();
    EXPECT_EQ (chosen, vault.getCards()[1]->getPresetIndex());
    // Ctrl+A is left unhandled and returns false, so the search field can keep it for itself.
    EXPECT_FALSE (vault.handleKey (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 'a')));
    // Return loads the selected preset and hides the vault; Escape below hides it without loading.
    EXPECT_TRUE (vault.handleKey (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (manager().getCurrentIndex(), chosen);
    EXPECT_FALSE (vault.isVisible());

    vault.setVisible (true);
    EXPECT_TRUE (vault.handleKey (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (vault.isVisible());
}
