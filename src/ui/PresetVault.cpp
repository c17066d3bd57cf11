#include "ui/PresetVault.h"

#include "ui/Controls.h"
#include "ui/Theme.h"

namespace ui
{
namespace
{
    namespace colours = theme::colours;

    const juce::String& userCategory = PresetManager::userCategory;
    const juce::String vaultCaption { "THE FILM VAULT!" };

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

        for (const auto& entry : table)
            if (category == entry.category)
                return entry.colours;

        return { colours::paperDark, colours::ink };
    }

    void paintCardHalftone (juce::Graphics& g, juce::Rectangle<float> face)
    {
        if (face.getWidth() <= 0.0f || face.getHeight() <= 0.0f)
            return;

        juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (face.getSmallestIntegerContainer());
        g.setColour (colours::ink.withAlpha ((juce::uint8) 0x2E));

        // Dots over the right two fifths, growing towards the edge.
        theme::paintHalftone (g, face.withTrimmedLeft (0.6f * face.getWidth()), 5.0f, [face] (juce::Point<float> p)
        {
            return (p.x - face.getX()) / face.getWidth() * 1.4f - 0.7f;
        });
    }

    // The card's tilt, a fixed one of nine small angles picked by the preset's name.
    float cardTilt (const juce::String& name)
    {
        constexpr float stepRadians = 0.012f;
        return (float) (name.hashCode() % 5 - 2) * stepRadians;
    }
}

//==============================================================================
PresetVault::PresetVault (PresetManager& presetsToUse)
    : SectionPanel (vaultCaption, {}, SectionPanel::Style::alarm),
      presets (presetsToUse)
{
    neverTakeFocus (*this);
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
            if (! tab->getToggleState())
                return;

            currentFilter = key;
            rebuildCards();
        };
        addAndMakeVisible (tab);
    }

    filterButtons.getFirst()->setToggleState (true, juce::dontSendNotification);

    openFolderButton.onClick = [this] { openFolder(); };
    closeButton.onClick = [this] { callIfSet (onClose); };
    addAndMakeVisible (openFolderButton);
    addAndMakeVisible (closeButton);

    neverTakeFocus (viewport);
    neverTakeFocus (cardHolder);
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
    presets.removeChangeListener (this);
    cards.clear();
}

void PresetVault::rebuildCards()
{
    cards.clear();
    shownListGeneration = presets.getListGeneration();

    const auto& list = presets.getPresets();

    for (int i = 0; i < (int) list.size(); ++i)
    {
        const auto& preset = list[(size_t) i];
        const bool included = currentFilter.isEmpty()
                           || (currentFilter == userCategory ? ! preset.isFactory
                                                             : preset.isFactory && preset.category == currentFilter);

        if (! included)
            continue;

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
    setCaption (vaultCaption, juce::String (count) + (count == 1 ? " feature" : " features"));
    layoutCards();
}

void PresetVault::layoutCards()
{
    const int usable = viewport.getWidth() - scrollBarThickness;

    if (usable <= 0)
        return;

    const int columns = juce::jmax (1, usable / cardWidth);
    const int cellWidth = usable / columns;

    for (int j = 0; j < cards.size(); ++j)
        cards[j]->setBounds (cellWidth * (j % columns), cardHeight * (j / columns), cellWidth, cardHeight);

    const int rows = (cards.size() + columns - 1) / columns;
    cardHolder.setSize (usable, rows * cardHeight + 4);
}

juce::PopupMenu PresetVault::createDeleteMenu (int presetIndex) const
{
    juce::PopupMenu menu;

    if (presets.isValidIndex (presetIndex) && ! presets.getPresets()[(size_t) presetIndex].isFactory)
        menu.addItem (1, "Delete \"" + presets.getPresets()[(size_t) presetIndex].name + "\"...");

    return menu;
}

void PresetVault::showDeleteMenu (Card& card)
{
    auto menu = createDeleteMenu (card.getPresetIndex());

    if (menu.getNumItems() == 0)
        return;

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&card),
                        [safeVault = juce::Component::SafePointer<PresetVault> (this), index = card.getPresetIndex()] (int chosen)
                        {
                            if (chosen == 1 && safeVault != nullptr && safeVault->onDeleteRequest)
                                safeVault->onDeleteRequest (index);
                        });
}

void PresetVault::openFolder()
{
    const auto folder = presets.getUserPresetFolder();
    folder.createDirectory();

    if (revealFolder)
        revealFolder (folder);
}

void PresetVault::resized()
{
    SectionPanel::resized();

    const int innerWidth = juce::jmax (0, getWidth() - 30);
    const int innerHeight = juce::jmax (0, getHeight() - 58);
    const int left = 14;
    const int top = 44;
    const int buttonHeight = juce::jmin (innerHeight, 28);

    const int closeWidth = juce::jmin (innerWidth, 70);
    closeButton.setBounds (left + innerWidth - closeWidth, top, closeWidth, buttonHeight);

    const int openWidth = juce::jmin (innerWidth - closeWidth, 110);
    openFolderButton.setBounds (closeButton.getX() - openWidth, top, openWidth, buttonHeight);

    const int rest = innerWidth - closeWidth - openWidth;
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
    for (auto* card : cards)
    {
        if (card->getPresetIndex() != presets.getCurrentIndex())
            continue;

        const int y = card->getY();
        viewport.setViewPosition (0, y < 9 ? 0 : y - 8);
        return;
    }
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

    if (! manager.isValidIndex (presetIndex))
        return;

    const auto& preset = manager.getPresets()[(size_t) presetIndex];
    const bool isCurrent = manager.getCurrentIndex() == presetIndex;
    const auto style = cardColours (preset.isFactory ? preset.category : userCategory);

    const float width = (float) getWidth();
    const float height = (float) getHeight();
    const float faceWidth = juce::jmax (0.0f, width - 14.0f);
    const float faceHeight = juce::jmax (0.0f, height - 12.0f);
    const juce::Rectangle<float> face { 7.0f, 6.0f, faceWidth, faceHeight };

    g.addTransform (juce::AffineTransform::rotation (cardTilt (preset.name), 0.5f * width, 0.5f * height));

    g.setColour (colours::ink.withAlpha ((juce::uint8) 0x99));
    g.fillRect (face.translated (3.0f, 3.5f));

    g.setColour (isMouseOver() ? style.face.brighter (0.15f) : style.face);
    g.fillRect (face);
    paintCardHalftone (g, face);

    g.setColour (isCurrent ? colours::alarm : colours::ink);
    g.drawRect (face, isCurrent ? 3.0f : 1.5f);

    auto textArea = juce::Rectangle<float> (13.0f, 10.0f, faceWidth - 12.0f, juce::jmax (0.0f, faceHeight - 8.0f));
    const auto categoryLine = textArea.removeFromBottom (juce::jmin (12.0f, textArea.getHeight()));

    g.setColour (style.lettering);
    g.setFont (theme::posterFont (16.0f));
    g.drawFittedText (preset.name.toUpperCase(), textArea.toNearestInt(), juce::Justification::centred, 2, 0.75f);

    g.setColour (style.lettering.withAlpha ((juce::uint8) 0xCC));
    g.setFont (theme::typewriterFont (10.0f));
    g.drawText (preset.isFactory ? preset.category : juce::String ("Your preset"), categoryLine,
                juce::Justification::centredLeft, true);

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

void PresetVault::Card::mouseUp (const juce::MouseEvent& e)
{
    // Control-click counts as a right-click everywhere, not only where the system says so.
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown())
    {
        vault->showDeleteMenu (*this);
        return;
    }

    // Loading rebuilds the cards, this one included, so it happens after this call returns.
    juce::MessageManager::callAsync ([safeVault = juce::Component::SafePointer<PresetVault> (vault), index = presetIndex]
    {
        if (safeVault == nullptr)
            return;

        safeVault->presets.loadPreset (index);
        callIfSet (safeVault->onClose);
    });
}

void PresetVault::Card::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void PresetVault::Card::mouseExit (const juce::MouseEvent&)
{
    repaint();
}
}
