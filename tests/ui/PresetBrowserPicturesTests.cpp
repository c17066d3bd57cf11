// The preset bar, the vault and the prompt painted headless on the poster's coordinates.
// Setting ZORVANE_UI_GALLERY_DIR writes the pictures there as PNG files for looking at.

#include "ui/EditorSnapshot.h"
#include "ui/PresetBrowserFixture.h"
#include "ui/RetroLookAndFeel.h"

using namespace browsertest;

namespace
{
    namespace colours = theme::colours;

    // The picture is written only when the gallery variable is set, so normal runs write no files.
    // Once the variable is set, a failed write fails the test.
    void writeForViewing (const juce::Image& image, const juce::String& name)
    {
        const auto folder = juce::SystemStats::getEnvironmentVariable ("ZORVANE_UI_GALLERY_DIR", {});
        if (folder.isNotEmpty())
            EXPECT_TRUE (ui::writePng (image, juce::File (folder).getChildFile (name)));
    }

    // Points are given in poster coordinates and scaled to the rendered image, e.g. (534, 147) at
    // 2x reads the pixel at (1068, 294).
    juce::Colour pixel (const juce::Image& image, juce::Point<int> p, float scale)
    {
        return image.getPixelAt (juce::roundToInt ((float) p.x * scale), juce::roundToInt ((float) p.y * scale));
    }
}

TEST_F (BrowserTest, barVaultAndPromptPaintOnThePoster)
{
    // Four presets: one with a description and a parameter, a bare name, a custom category, and a
    // name long enough to wrap onto two lines. The rescan makes them known to the manager.
    writeUserPreset ("a.json", "Night of the Long Reverb", ", \"description\": \"Echoes down the hall\", \"parameters\": {\"morph\": 0.4}");
    writeUserPreset ("b.json", "Saucer Sunday");
    writeUserPreset ("c.json", "My Theremin", ", \"category\": \"Theremin\"");
    writeUserPreset ("d.json", "A Name So Long It Has To Squeeze Onto Two Lines Of The Card");
    manager().rescanUserPresets();
    // Loading this preset sets morph to its stored 0.4, which is the baseline that the later
    // setParameter moves away from.
    manager().loadPreset (manager().findPreset ("Night of the Long Reverb", true));

    RetroLookAndFeel lookAndFeel;
    auto& poster = makePoster();
    // The look and feel is a local, so it must be detached from the poster before it goes out of
    // scope at the end of the test.
    poster.setLookAndFeel (&lookAndFeel);
    poster.vault.setVisible (true);
    test::pumpMessages (20);

    // Each pass ends by restoring the tab, closing the prompt and reloading the preset, so the 2x
    // pass starts from the same state as the 1x pass.
    for (const float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        // For example, a scale of 2.0f gives the suffix "@2x.png".
        const auto suffix = "@" + juce::String (juce::roundToInt (scale)) + "x.png";

        const auto vaultOpen = uitest::paintComponent (poster, scale);
        writeForViewing (vaultOpen, "browser-vault" + suffix);

        // The placard's screen and the vault's banner.
        EXPECT_TRUE (uitest::isCloseTo (pixel (vaultOpen, { 490 + 38 + 6, 131 + 16 }, scale), colours::ink, 20));
        // This point is 200 px in from the vault's left edge at 4 and 8 px below its top at 162,
        // inside the banner.
        EXPECT_TRUE (uitest::isCloseTo (pixel (vaultOpen, { 4 + 200, 162 + 8 }, scale), colours::alarm, 20));

        // Edited: the badge shows on the placard.
        test::setParameter (*processor, "morph", 0.9f);
        // The badge is waited for rather than assumed, and the bar alone is painted once it shows.
        ASSERT_TRUE (test::pumpUntil ([&] { return poster.bar.isShowingEdited(); }));
        writeForViewing (uitest::paintComponent (poster.bar, scale), "browser-bar-edited" + suffix);

        selectTab (poster.vault, "YOURS");
        writeForViewing (uitest::paintComponent (poster, scale), "browser-vault-yours" + suffix);
        // Going back to ALL means the next scale starts on the same tab.
        selectTab (poster.vault, "ALL");

        poster.flows.savePresetPrompt();
        const auto saving = uitest::paintComponent (poster, scale);
        writeForViewing (saving, "browser-prompt-save" + suffix);

        // The poster shows dimmed round the paper card.
        const auto dimmed = pixel (saving, { 20, 20 }, scale);
        // Point (20, 20) lies outside the card, so the overlay's dimming must bring it under 70%
        // of the paper's brightness.
        EXPECT_LT (dimmed.getBrightness(), colours::paper.getBrightness() * 0.7f);
        EXPECT_TRUE (uitest::isCloseTo (pixel (saving, { 310, 240 }, scale), colours::paper, 20));

        // The suggested name, selected, stays dark on the highlight.
        const auto field = poster.prompt.getNameField().getBounds().reduced (4);
        const auto inked = uitest::countPixels (saving, (field.toFloat() * scale).toNearestInt(),
                                                [] (juce::Colour c) { return c.getBrightness() < 0.3f; });
        // The pixel area grows with the square of the scale: the threshold is more than 150 dark
        // pixels at 1x and more than 600 at 2x, inside the field shrunk by 4 px.
        EXPECT_GT (inked, 150.0f * scale * scale);
        // Cancelling closes the save prompt before the delete question opens in the same overlay.
        poster.prompt.finish (false);

        poster.flows.deletePresetPrompt (manager().findPreset ("Saucer Sunday", true));
        writeForViewing (uitest::paintComponent (poster, scale), "browser-prompt-delete" + suffix);
        poster.prompt.finish (false);

        // Reloading puts morph back to 0.4, so setting it to 0.9 in the next pass is again an edit
        // that the bar must pick up.
        manager().loadPreset (manager().findPreset ("Night of the Long Reverb", true));
        test::pumpMessages (20);
    }

    // The look and feel is detached before it is destroyed at the end of the scope.
    poster.setLookAndFeel (nullptr);
}

TEST_F (BrowserTest, aFullVaultScrollsInsideItsPlate)
{
    // Forty presets, p00.json to p39.json, enough to need a scroll bar in the vault's plate.
    for (int i = 0; i < 40; ++i)
        writeUserPreset (juce::String::formatted ("p%02d.json", i), "Double Bill No. " + juce::String (i + 1));
    manager().rescanUserPresets();

    RetroLookAndFeel lookAndFeel;
    auto& poster = makePoster();
    poster.setLookAndFeel (&lookAndFeel);
    // The current preset is set before the vault opens, three from the end, so the test can check
    // that opening scrolls towards it: the view position ends above 0.
    manager().setCurrent (numPresets() - 3);
    poster.vault.setVisible (true);
    test::pumpMessages (20);

    auto& viewport = poster.vault.getViewport();
    EXPECT_TRUE (viewport.isVerticalScrollBarShown());
    EXPECT_GT (viewport.getViewPositionY(), 0);

    const auto image = uitest::paintComponent (poster, 2.0f);
    writeForViewing (image, "browser-vault-scrolled@2x.png");

    // The cards stay inside the viewport: nothing of them below the plate's inner edge.
    const auto belowViewport = juce::Rectangle<int> (18, 162 + viewport.getBottom() + 2, 900, 8) * 2;
    EXPECT_EQ (uitest::countPixels (image, belowViewport, [] (juce::Colour c) { return c.getBrightness() > 0.6f; }), 0);

    // Its scroll bar wears the banner's yellow rather than the framework's blue.
    const auto scrollBar = (viewport.getVerticalScrollBar().getBounds() + viewport.getPosition() + poster.vault.getPosition()) * 2;
    EXPECT_GT (uitest::countPixels (image, scrollBar, [] (juce::Colour c) { return uitest::isCloseTo (c, colours::alarm, 30); }), 200);

    poster.setLookAndFeel (nullptr);
}

TEST_F (BrowserTest, searchStarsAndNoticePaintOnThePoster)
{
    writeUserPreset ("a.json", "Night of the Long Reverb");
    manager().rescanUserPresets();

    RetroLookAndFeel lookAndFeel;
    auto& poster = makePoster();
    poster.setLookAndFeel (&lookAndFeel);
    poster.vault.setVisible (true);
    // The only user preset is starred, then the search text is set with notification so the vault
    // filters. The pump lets that settle before the right arrow is passed to the vault.
    poster.vault.toggleFavourite (manager().findPreset ("Night of the Long Reverb", true));
    poster.vault.getSearchField().setText ("night", true);
    test::pumpMessages (20);
    poster.vault.handleKey (juce::KeyPress (juce::KeyPress::rightKey));

    const auto searched = uitest::paintComponent (poster, 2.0f);
    writeForViewing (searched, "browser-vault-search@2x.png");

    // The starred card's star is filled in the banner's yellow.
    const auto& cards = poster.vault.getCards();
    ui::PresetVault::Card* starred = nullptr;
    // The last card whose preset is a favourite is kept; the assertion only needs one to exist.
    for (auto* card : cards)
        if (poster.vault.isFavourite (card->getPresetIndex()))
            starred = card;
    ASSERT_NE (starred, nullptr);
    // The star's centre is in card coordinates, so the card's origin on the poster is added to get
    // the point to sample.
    const auto onPoster = (starred->starArea().getCentre() + poster.getLocalPoint (starred, juce::Point<float>())).toInt();
    EXPECT_TRUE (uitest::isCloseTo (pixel (searched, onPoster, 2.0f), colours::alarm, 40));

    selectTab (poster.vault, "FAVOURITES");
    writeForViewing (uitest::paintComponent (poster, 2.0f), "browser-vault-favourites@2x.png");

    poster.vault.setVisible (false);
    // The vault is hidden first, so the notice paints over the bare poster.
    poster.prompt.showNotice ("COULDN'T SAVE!", "Couldn't write /home/someone/presets/Bass.json: No space left on device", {});
    writeForViewing (uitest::paintComponent (poster, 2.0f), "browser-prompt-notice@2x.png");
    poster.prompt.finish (false);

    poster.setLookAndFeel (nullptr);
}
