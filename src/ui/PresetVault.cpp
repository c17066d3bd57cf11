/*
 * Shows the presets as a grid of cards that can be filtered by category tab, by favourite star and
 * by search text, and loads, stars or offers to delete them. Each card stores only its index into
 * the manager's preset list. rebuildCards recreates every card whenever the tab, the search text
 * or the list itself changes, so a card can be destroyed during its own click; clicks that rebuild
 * are therefore deferred through the message loop. Keyboard choice uses a position in the shown
 * cards and is mapped back to a list index before every rebuild.
 */
#include "ui/PresetVault.h"

#include "presets/PresetFavourites.h"
#include "ui/Controls.h"
#include "ui/Theme.h"

namespace ui
{
namespace
{
    namespace colours = theme::colours;

    const juce::String& userCategory = PresetManager::userCategory;

    // The star in a card's lower right corner, and the share of the card's width it answers to.
    constexpr float starSize = 16.0f;
    constexpr float starHitWidth = 26.0f;
    const juce::String vaultCaption { "THE FILM VAULT!" };
    // The tab of the starred presets: no factory category is named so.
    constexpr const char* favouritesFilter = "<favourites>";
    const juce::String searchHint { "SEARCH..." };

    struct FilterLabel
    {
        const char* key;
        const char* tab;
    };

    // The vault's category tabs, in order: category key and tab text.
    constexpr FilterLabel filterLabels[] = {
        { "", "ALL" },
        { "Theremin", "THEREMIN" },
        { "Flying Saucers", "SAUCERS" },
        { "Radiophonic Lab", "LAB" },
        { "Vozavivs", "VOZAVIVS" },
        { "Organ & Brass", "ORGAN" },
        { "Atmospheres", "ATMOS" },
        { "Double Features", "DOUBLE" },
        { "User", "YOURS" },
        { favouritesFilter, "FAVOURITES" },
    };

    struct CardColours
    {
        juce::Colour face, lettering;
    };

    // Every user preset counts as "User", whatever its file says.
    CardColours cardColours (const juce::String& category)
    {
        struct Entry
        {
            const char* category;
            CardColours colours;
        };

        const Entry table[] = {
            { "Theremin", { colours::radioactive, colours::alarm } },
            { "Flying Saucers", { colours::ink, colours::alarm } },
            { "Radiophonic Lab", { colours::alarm, colours::ink } },
            { "Vozavivs", { colours::blood, colours::alarm } },
            { "Organ & Brass", { colours::bloodDark, colours::paper } },
            { "Atmospheres", { colours::steel, colours::paper } },
            { "Double Features", { colours::paper, colours::blood } },
            { "Init", { colours::ivory, colours::ink } },
        };

        // Any category not in the table gets the paper-dark face with ink lettering.
        for (const auto& entry : table)
            if (category == entry.category)
                return entry.colours;

        return { colours::paperDark, colours::ink };
    }

    void paintCardHalftone (juce::Graphics& g, juce::Rectangle<float> face)
    {
        // An empty face would also make the lambda below divide by a zero width.
        if (face.getWidth() <= 0.0f || face.getHeight() <= 0.0f)
            return;

        juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (face.getSmallestIntegerContainer());
        g.setColour (colours::ink.withAlpha ((juce::uint8) 0x2E));

        // Dots over the right two fifths, growing towards the edge.
        theme::paintHalftone (g, face.withTrimmedLeft (0.6f * face.getWidth()), 5.0f, [face] (juce::Point<float> p)
        {
            // The returned value rises from 0.14 at the trimmed area's left edge (0.6 × 1.4 − 0.7)
            // to 0.7 at the face's right edge.
            return (p.x - face.getX()) / face.getWidth() * 1.4f - 0.7f;
        });
    }

    // The card's tilt, a fixed one of nine small angles picked by the preset's name.
    float cardTilt (const juce::String& name)
    {
        constexpr float stepRadians = 0.012f;
        // hashCode can be negative, and C++ % keeps the sign, so the remainder runs from −4 to 4.
        // The step count then runs from −6 to 2 and the angle from −0.072 to 0.024 radians. For
        // example, a hash of 7 gives 7 % 5 − 2 = 0, an upright card.
        return (float) (name.hashCode() % 5 - 2) * stepRadians;
    }
}

//==============================================================================
PresetVault::PresetVault (PresetManager& presetsToUse)
    : SectionPanel (vaultCaption, {}, SectionPanel::Style::alarm),
      presets (presetsToUse),
      favourites (PresetFavourites::storeIn (presetsToUse.getUserPresetFolder()))
{
    neverTakeFocus (*this);
    // By default the folder goes to the opener, and a failure to open it is passed on to
    // onFolderUnopened when that is set.
    revealFolder = [this] (const juce::File& folder) { folderOpener.open (folder); };
    folderOpener.onFailure = [this] (const juce::File& folder)
    {
        if (onFolderUnopened)
            onFolderUnopened (folder);
    };

    for (const auto& label : filterLabels)
    {
        auto* tab = filterButtons.add (new PosterButton (label.tab, PosterButton::Kind::text));
        tab->setClickingTogglesState (true);
        tab->setRadioGroupId (filterRadioGroup);
        tab->onClick = [this, tab, key = juce::String (label.key)]
        {
            // Only the tab that ends up on changes the filter; a tab being switched off does
            // nothing.
            if (! tab->getToggleState())
                return;

            currentFilter = key;
            rebuildCards();
        };
        addAndMakeVisible (tab);
    }

    // Marks ALL as chosen without running its click handler; the rebuildCards call at the end of
    // the constructor draws the first cards.
    filterButtons.getFirst()->setToggleState (true, juce::dontSendNotification);

    searchField.setMultiLine (false);
    searchField.setFont (theme::typewriterFont (15.0f));
    searchField.setJustification (juce::Justification::centredLeft);
    searchField.setTextToShowWhenEmpty (searchHint, colours::ink.withAlpha ((juce::uint8) 0x80));
    searchField.setColour (juce::TextEditor::backgroundColourId, colours::ivory);
    searchField.setColour (juce::TextEditor::textColourId, colours::ink);
    searchField.setColour (juce::TextEditor::outlineColourId, colours::ink);
    searchField.setColour (juce::TextEditor::focusedOutlineColourId, colours::blood);
    searchField.setColour (juce::TextEditor::highlightColourId, colours::alarm);
    searchField.setColour (juce::TextEditor::highlightedTextColourId, colours::ink);
    searchField.setColour (juce::CaretComponent::caretColourId, colours::blood);
    searchField.setTooltip ("Find a preset by name, category or description. Arrows choose, Return loads, Escape closes.");
    searchField.onTextChange = [this] { rebuildCards(); };
    searchField.onKey = [this] (const juce::KeyPress& key)
    {
        // Left and right move the caret in the text; the other arrows choose cards.
        const int code = key.getKeyCode();
        // A modified key makes handleKey return false, so the text editor still gets shortcuts
        // such as copy and paste. Return, Escape and the up and down arrows are consumed here and
        // never reach the editor.
        return code != juce::KeyPress::leftKey && code != juce::KeyPress::rightKey && handleKey (key);
    };
    addAndMakeVisible (searchField);

    openFolderButton.onClick = [this] { openFolder(); };
    closeButton.onClick = [this] { callIfSet (onClose); };
    addAndMakeVisible (openFolderButton);
    addAndMakeVisible (closeButton);

    neverTakeFocus (viewport);
    neverTakeFocus (cardHolder);
    // false leaves ownership of cardHolder with the vault, where it is a member.
    viewport.setViewedComponent (&cardHolder, false);
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (scrollBarThickness);
    // The framework's own scroll bar is blue; this one matches the vault's banner.
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, colours::alarm);
    addAndMakeVisible (viewport);

    presets.addChangeListener (this);
    rebuildCards();
}

PresetVault::~PresetVault()
{
    // Stops change messages before the cards, which point back at this vault, are destroyed.
    presets.removeChangeListener (this);
    cards.clear();
}

bool PresetVault::isShown (const PresetManager::Preset& preset) const
{
    // An empty filter is the ALL tab. The user tab takes every non-factory preset whatever
    // category its file names. A factory tab matches only factory presets of exactly that
    // category.
    const bool inTab = currentFilter.isEmpty()
                    || (currentFilter == favouritesFilter ? favourites.contains (preset)
                        : currentFilter == userCategory   ? ! preset.isFactory
                                                          : preset.isFactory && preset.category == currentFilter);

    return inTab && presetsearch::matches (preset, searchField.getText());
}

void PresetVault::rebuildCards()
{
    // selected is a position among the old cards, so it is turned into a list index before they
    // are cleared.
    const int selectedPreset = getSelectedPresetIndex();
    cards.clear();
    // Recording the generation lets changeListenerCallback tell a changed list from a mere change
    // of the current preset.
    shownListGeneration = presets.getListGeneration();

    const auto& list = presets.getPresets();

    for (int i = 0; i < (int) list.size(); ++i)
    {
        const auto& preset = list[(size_t) i];

        if (! isShown (preset))
            continue;

        // The card keeps its list index i, not its position in the grid, because hidden presets
        // leave gaps.
        auto* card = cards.add (new Card (*this, i));
        auto tooltip = preset.description;

        if (! preset.isFactory)
        {
            if (tooltip.isNotEmpty())
                tooltip << "\n";
            tooltip << "Right-click to delete.";
        }

        card->setTooltip (tooltip);
        cardHolder.addAndMakeVisible (card);
    }

    const int count = cards.size();
    // Gives, for example, "1 feature" but "0 features" and "12 features".
    setCaption (vaultCaption, juce::String (count) + (count == 1 ? " feature" : " features"));
    layoutCards();

    // The chosen card stays chosen while it is shown; otherwise the current preset's, or the first.
    selected = positionOf (selectedPreset);
    // The selection falls back in order: the previously chosen preset, then the current preset,
    // then the first shown card. It stays −1 only when no card is shown.
    if (selected < 0)
        selected = positionOf (presets.getCurrentIndex());
    if (selected < 0 && ! cards.isEmpty())
        selected = 0;
}

int PresetVault::positionOf (int presetIndex) const
{
    for (int j = 0; j < cards.size(); ++j)
        if (cards[j]->getPresetIndex() == presetIndex)
            return j;
    return -1;
}

int PresetVault::getSelectedPresetIndex() const noexcept
{
    // Returns −1 when nothing is chosen, including after cards were removed past the old position.
    return juce::isPositiveAndBelow (selected, cards.size()) ? cards[selected]->getPresetIndex() : -1;
}

int PresetVault::columnCount() const
{
    // Must use the same formula as layoutCards, so that up and down move by exactly one grid row.
    return juce::jmax (1, (viewport.getWidth() - scrollBarThickness) / cardWidth);
}

void PresetVault::select (int cardPosition)
{
    if (cards.isEmpty())
        return;

    // Out-of-range moves stop at the ends. On the first row, for example, up gives a negative
    // position and lands on card 0.
    selected = juce::jlimit (0, cards.size() - 1, cardPosition);
    const auto bounds = cards[selected]->getBounds();
    const int top = viewport.getViewPositionY();

    // Scrolls only as far as needed to bring the whole card into view, aligning it with whichever
    // edge it crossed.
    if (bounds.getY() < top)
        viewport.setViewPosition (0, bounds.getY());
    else if (bounds.getBottom() > top + viewport.getHeight())
        viewport.setViewPosition (0, bounds.getBottom() - viewport.getHeight());

    cardHolder.repaint();
}

void PresetVault::loadPreset (int presetIndex)
{
    presets.loadPreset (presetIndex);
    callIfSet (onClose);
}

bool PresetVault::handleKey (const juce::KeyPress& key)
{
    // Any modifier leaves the key to the search editor.
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    const int code = key.getKeyCode();
    const int columns = columnCount();

    if (code == juce::KeyPress::leftKey)   { select (selected - 1); return true; }
    if (code == juce::KeyPress::rightKey)  { select (selected + 1); return true; }
    if (code == juce::KeyPress::upKey)     { select (selected - columns); return true; }
    if (code == juce::KeyPress::downKey)   { select (selected + columns); return true; }

    if (code == juce::KeyPress::returnKey)
    {
        // Return is consumed even when no card is chosen.
        if (const int index = getSelectedPresetIndex(); index >= 0)
            loadPreset (index);
        return true;
    }

    if (code == juce::KeyPress::escapeKey)
    {
        callIfSet (onClose);
        return true;
    }

    return false;
}

bool PresetVault::SearchField::keyPressed (const juce::KeyPress& key)
{
    return (onKey && onKey (key)) || juce::TextEditor::keyPressed (key);
}

bool PresetVault::isFavourite (int presetIndex) const
{
    return presets.isValidIndex (presetIndex) && favourites.contains (presets.getPresets()[(size_t) presetIndex]);
}

void PresetVault::toggleFavourite (int presetIndex)
{
    if (! presets.isValidIndex (presetIndex))
        return;

    const auto toggled = favourites.toggle (presets.getPresets()[(size_t) presetIndex]);

    // A failed save is reported, but the display below is still updated from the favourites as
    // they now stand.
    if (toggled.failed() && onFavouritesUnsaved)
        onFavouritesUnsaved (toggled.getErrorMessage());

    if (currentFilter != favouritesFilter)
    {
        cardHolder.repaint();
        return;
    }

    // The card clicked may leave the tab: it goes once its click has been handled.
    juce::MessageManager::callAsync ([safeVault = juce::Component::SafePointer<PresetVault> (this)]
    {
        if (safeVault != nullptr)
            safeVault->rebuildCards();
    });
}

void PresetVault::layoutCards()
{
    const int usable = viewport.getWidth() - scrollBarThickness;

    // Before the first layout the cards keep no bounds; resized calls this again once the viewport
    // has a width.
    if (usable <= 0)
        return;

    const int columns = juce::jmax (1, usable / cardWidth);
    // Spreads the leftover width over the cells. For example, three columns in 500 pixels give
    // cells 166 wide.
    const int cellWidth = usable / columns;

    for (int j = 0; j < cards.size(); ++j)
        cards[j]->setBounds (cellWidth * (j % columns), cardHeight * (j / columns), cellWidth, cardHeight);

    // Rounds up, so 7 cards in 3 columns need 3 rows; the extra 4 pixels leave room below the last
    // row.
    const int rows = (cards.size() + columns - 1) / columns;
    cardHolder.setSize (usable, rows * cardHeight + 4);
}

juce::PopupMenu PresetVault::createDeleteMenu (int presetIndex) const
{
    juce::PopupMenu menu;

    // Factory presets get an empty menu, which showDeleteMenu treats as nothing to show.
    if (presets.isValidIndex (presetIndex) && ! presets.getPresets()[(size_t) presetIndex].isFactory)
        menu.addItem (1, "Delete \"" + presets.getPresets()[(size_t) presetIndex].name + "\"...");

    return menu;
}

void PresetVault::showDeleteMenu (Card& card)
{
    auto menu = createDeleteMenu (card.getPresetIndex());

    if (menu.getNumItems() == 0)
        return;

    // The callback captures the index and a SafePointer rather than the card, because a rebuild
    // while the menu is open can destroy the card or the vault.
    showPosterMenu (menu, card,
                        [safeVault = juce::Component::SafePointer<PresetVault> (this), index = card.getPresetIndex()] (int chosen)
                        {
                            if (chosen == 1 && safeVault != nullptr && safeVault->onDeleteRequest)
                                safeVault->onDeleteRequest (index);
                        });
}

void PresetVault::openFolder()
{
    const auto folder = presets.getUserPresetFolder();
    // Makes sure there is a folder to reveal even before any preset has been saved; its result is
    // not checked.
    folder.createDirectory();

    if (revealFolder)
        revealFolder (folder);
}

void PresetVault::resized()
{
    SectionPanel::resized();

    // The 30 and 58 pixels are the panel's margins around the controls, which start at (14, 44).
    const int innerWidth = juce::jmax (0, getWidth() - 30);
    const int innerHeight = juce::jmax (0, getHeight() - 58);
    const int left = 14;
    const int top = 44;
    const int buttonHeight = juce::jmin (innerHeight, 28);

    const int closeWidth = juce::jmin (innerWidth, 70);
    // Controls are placed from the right: close, open folder, then search. The tabs share what is
    // left.
    closeButton.setBounds (left + innerWidth - closeWidth, top, closeWidth, buttonHeight);

    const int openWidth = juce::jmin (innerWidth - closeWidth, 104);
    openFolderButton.setBounds (closeButton.getX() - openWidth, top, openWidth, buttonHeight);

    const int searchWidth = juce::jmin (innerWidth - closeWidth - openWidth, 150);
    // The search field sits 2 pixels in from its slot on each side and 2 pixels below the buttons'
    // top.
    searchField.setBounds (openFolderButton.getX() - searchWidth - 2, top + 2, searchWidth - 4, juce::jmax (0, buttonHeight - 2));

    const int rest = innerWidth - closeWidth - openWidth - searchWidth;
    // Keeps up to 8 pixels spare. For example, an 830-wide panel gives innerWidth 800 and rest 800
    // − 70 − 104 − 150 = 476, so each of the ten tabs is (476 − 8) / 10 = 46 wide. The constructor
    // always adds the tabs, so the divisor is never zero.
    const int tabWidth = (rest - juce::jmin (rest, 8)) / filterButtons.size();

    for (int i = 0; i < filterButtons.size(); ++i)
        filterButtons[i]->setBounds (left + i * tabWidth, top, tabWidth, buttonHeight);

    const int gap = juce::jmin (innerHeight - buttonHeight, 6);
    viewport.setBounds (left, top + buttonHeight + gap, innerWidth, innerHeight - buttonHeight - gap);

    layoutCards();
}

void PresetVault::visibilityChanged()
{
    if (! isVisible())
        return;

    // Picks up preset files added or removed outside; its change message rebuilds the cards.
    presets.rescanUserPresets();
    scrollToCurrentCard();
}

void PresetVault::scrollToCurrentCard()
{
    const int current = positionOf (presets.getCurrentIndex());

    if (current < 0)
        return;

    selected = current;
    const int y = cards[current]->getY();
    // Leaves an 8-pixel margin above the card. For example, y = 100 scrolls to 92, and any y below
    // 9 scrolls to the very top.
    viewport.setViewPosition (0, y < 9 ? 0 : y - 8);
}

void PresetVault::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A new current preset only moves the NOW SHOWING sticker.
    if (presets.getListGeneration() != shownListGeneration)
        rebuildCards();
    else
        cardHolder.repaint();
}

//==============================================================================
PresetVault::Card::Card (PresetVault& owner, int index)
    : presetIndex (index), vault (&owner)
{
    neverTakeFocus (*this);
}

void PresetVault::Card::paint (juce::Graphics& g)
{
    const auto& manager = vault->presets;

    // The list can shrink before the cards are rebuilt, leaving this card with a stale index.
    if (! manager.isValidIndex (presetIndex))
        return;

    const auto& preset = manager.getPresets()[(size_t) presetIndex];
    const bool isCurrent = manager.getCurrentIndex() == presetIndex;
    const auto style = cardColours (preset.isFactory ? preset.category : userCategory);

    const float width = (float) getWidth();
    const float height = (float) getHeight();
    const float faceWidth = juce::jmax (0.0f, width - 14.0f);
    const float faceHeight = juce::jmax (0.0f, height - 12.0f);
    // The insets leave room inside the card for the shadow's 3 to 3.5 pixel offset, the tilt and
    // the sticker.
    const juce::Rectangle<float> face { 7.0f, 6.0f, faceWidth, faceHeight };

    // Rotates about the card's centre, so the tilt does not move the card sideways.
    g.addTransform (juce::AffineTransform::rotation (cardTilt (preset.name), 0.5f * width, 0.5f * height));

    g.setColour (colours::ink.withAlpha ((juce::uint8) 0x99));
    g.fillRect (face.translated (3.0f, 3.5f));

    g.setColour (isMouseOver() ? style.face.brighter (0.15f) : style.face);
    g.fillRect (face);
    paintCardHalftone (g, face);

    g.setColour (isCurrent ? colours::alarm : colours::ink);
    g.drawRect (face, isCurrent ? 3.0f : 1.5f);

    auto textArea = juce::Rectangle<float> (13.0f, 10.0f, faceWidth - 12.0f, juce::jmax (0.0f, faceHeight - 8.0f));
    // Takes the bottom 12 pixels of the text area for the category line, or all of it on a very
    // short card.
    const auto categoryLine = textArea.removeFromBottom (juce::jmin (12.0f, textArea.getHeight()));

    g.setColour (style.lettering);
    g.setFont (theme::posterFont (16.0f));
    // Allows up to two lines and squeezes letters horizontally to 75% before shortening the text.
    g.drawFittedText (preset.name.toUpperCase(), textArea.toNearestInt(), juce::Justification::centred, 2, 0.75f);

    g.setColour (style.lettering.withAlpha ((juce::uint8) 0xCC));
    g.setFont (theme::typewriterFont (10.0f));
    g.drawText (preset.isFactory ? preset.category : juce::String ("Your preset"), categoryLine,
                juce::Justification::centredLeft, true);

    // The star: filled for a favourite, an outline for the others; a click on it toggles it.
    const auto star = starArea();
    const bool favourite = vault->isFavourite (presetIndex);
    juce::Path starShape;
    // The five-pointed star's inner radius is 3.2 and its outer radius is 8 pixels, centred in the
    // hit area.
    starShape.addStar (star.getCentre(), 5, 0.2f * starSize, 0.5f * starSize, 0.0f);
    if (favourite)
    {
        g.setColour (colours::alarm);
        g.fillPath (starShape);
        g.setColour (colours::ink);
        g.strokePath (starShape, juce::PathStrokeType (1.0f));
    }
    else
    {
        g.setColour (style.lettering.withAlpha ((juce::uint8) 0x73));
        g.strokePath (starShape, juce::PathStrokeType (1.2f));
    }

    if (vault->getSelectedPresetIndex() == presetIndex)
    {
        // The card the arrow keys have reached, outlined like a marquee light.
        const float dashes[] = { 5.0f, 3.0f };
        juce::Path outline;
        outline.addRectangle (face.expanded (2.0f));
        juce::Path dashed;
        juce::PathStrokeType (2.0f).createDashedStroke (dashed, outline, dashes, 2);
        g.setColour (colours::radioactive);
        g.fillPath (dashed);
    }

    if (isCurrent)
    {
        // Sticks out past the face's right edge, like a sticker slapped on the card.
        const juce::Rectangle<float> sticker { faceWidth + 7.0f - 68.0f, 1.5f, 76.0f, 13.0f };
        g.setColour (colours::blood);
        g.fillRect (sticker);
        g.setColour (colours::alarm);
        g.setFont (theme::posterFont (12.0f));
        g.drawText ("NOW SHOWING", sticker, juce::Justification::centred, false);
    }
}

juce::Rectangle<float> PresetVault::Card::starArea() const
{
    const float width = (float) getWidth();
    const float height = (float) getHeight();
    // The area is 26 pixels wide and 20 tall. Its right edge lines up with the face's right edge
    // and its bottom with the face's bottom.
    return { width - 7.0f - starHitWidth, height - 6.0f - starSize - 4.0f, starHitWidth, starSize + 4.0f };
}

void PresetVault::Card::mouseUp (const juce::MouseEvent& e)
{
    // Only a plain click on the star toggles it; a right-click or control-click there opens the
    // menu instead.
    if (! e.mods.isPopupMenu() && ! e.mods.isCtrlDown() && starArea().contains (e.position))
    {
        vault->toggleFavourite (presetIndex);
        return;
    }

    // Control-click counts as a right-click everywhere, not only where the system says so.
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown())
    {
        vault->showDeleteMenu (*this);
        return;
    }

    // Loading rebuilds the cards, this one included, so it happens after this call returns.
    juce::MessageManager::callAsync ([safeVault = juce::Component::SafePointer<PresetVault> (vault), index = presetIndex]
    {
        if (safeVault != nullptr)
            safeVault->loadPreset (index);
    });
}

void PresetVault::Card::mouseEnter (const juce::MouseEvent&)
{
    // Repaints so the face can brighten under the mouse, and again when the mouse leaves.
    repaint();
}

void PresetVault::Card::mouseExit (const juce::MouseEvent&)
{
    repaint();
}
}
