/*
 * Covers the preset browsing and file handling: a preset strip, the Film Vault card grid, a modal
 * prompt card, and the save and delete dialogues that drive it. PresetVault turns the manager's
 * list into Card children filtered by the selected category tab, lays them in a scrolling grid,
 * and rebuilds them only when the list's generation number moves. PresetFlows chains PromptOverlay
 * questions through callbacks: save may lead to a replace question, delete to a move into the
 * Trash, and a failure opens another prompt on a later message-loop turn. On Linux and BSD the
 * Trash move follows the freedesktop.org home trash layout by hand; elsewhere it uses
 * juce::File::moveToTrash.
 */
#include "ui/PresetBrowser.h"

#include <cerrno>
#include <cmath>

#include "ui/Controls.h"
#include "ui/Theme.h"

#if JUCE_LINUX || JUCE_BSD
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace ui
{
namespace
{
    namespace colours = theme::colours;

    const juce::String& userCategory = PresetManager::userCategory;
    const juce::String& noPresetName = PresetManager::noPresetName;
    // The caption is reused by rebuildCards, which adds the card count beneath it.
    const juce::String vaultCaption { "THE FILM VAULT!" };
    constexpr float editedTolerance = 0.001f; // normalised; finer moves are rounding, not edits

    // A tab's key is compared with a preset's category string. An empty key means no filter at
    // all, and the user key selects non-factory presets instead.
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
        // Lookup is by exact, case-sensitive string match over the table, and the first hit wins.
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

        // Unlisted categories fall back to the dark paper face with ink lettering, and so does
        // "User", which has no row here.
        return { colours::paperDark, colours::ink };
    }

    // An empty std::function is skipped instead of called, so unset callbacks are harmless.
    void callIfSet (const std::function<void()>& callback)
    {
        if (callback)
            callback();
    }

    //==============================================================================
    void paintTextPlate (juce::Graphics& g, const juce::Button& button, float down, float plateWidth,
                         float plateHeight, bool isMouseOver)
    {
        constexpr float corner = 3.0f;
        const bool on = button.getToggleState();
        // The plate moves one pixel with a press while its shadow below stays put, so the plate
        // appears to sink.
        const juce::Rectangle<float> plate { 2.0f + down, 2.0f + down, plateWidth, plateHeight };

        g.setColour (colours::ink.withAlpha ((juce::uint8) 0x99));
        g.fillRoundedRectangle (4.0f, 4.5f, plateWidth, plateHeight, corner);

        g.setColour (on ? colours::alarm : (isMouseOver ? colours::paper : colours::paperDark));
        g.fillRoundedRectangle (plate, corner);
        g.setColour (colours::ink);
        g.drawRoundedRectangle (plate, corner, 1.2f);

        g.setColour (on ? colours::blood : colours::ink);
        // The font is 70% of the plate height, capped at 18, and the text is fitted to one line at
        // no less than 60% width.
        g.setFont (theme::posterFont (juce::jmin (18.0f, 0.7f * plateHeight)));
        const juce::Rectangle<float> textArea { plate.getX() + 3.0f, plate.getY(), juce::jmax (0.0f, plateWidth - 6.0f), plateHeight };
        g.drawFittedText (button.getButtonText(), textArea.toNearestInt(), juce::Justification::centred, 1, 0.6f);
    }

    void paintArrowButton (juce::Graphics& g, bool pointsRight, float down, float faceWidth, float faceHeight,
                           bool isMouseOver)
    {
        // The disc fills the face's smaller side and is centred in it, shifted by the press
        // offset.
        const float radius = 0.5f * juce::jmin (faceWidth, faceHeight);
        const juce::Point<float> centre { 2.0f + down + 0.5f * faceWidth, 2.0f + down + 0.5f * faceHeight };
        const auto circle = [radius] (juce::Point<float> c) { return juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (c); };

        g.setColour (colours::ink.withAlpha ((juce::uint8) 0x80));
        g.fillEllipse (circle (centre + juce::Point<float> { 1.5f, 2.0f }));

        g.setGradientFill (juce::ColourGradient (colours::chrome.brighter (0.3f), centre.x - radius, centre.y - radius,
                                                 colours::steel, centre.x + radius, centre.y + radius, false));
        g.fillEllipse (circle (centre));
        g.setColour (colours::ink);
        g.drawEllipse (circle (centre), 1.0f);

        // The tip is `a` ahead of the centre and the back 0.7a behind it; `s` flips the triangle
        // for the left-pointing button.
        const float a = 0.45f * radius;
        const float s = pointsRight ? 1.0f : -1.0f;
        juce::Path arrow;
        arrow.addTriangle (centre.x + s * a, centre.y,
                           centre.x - 0.7f * s * a, centre.y - a,
                           centre.x - 0.7f * s * a, centre.y + a);
        g.setColour (isMouseOver ? colours::blood.brighter (0.3f) : colours::blood);
        g.fillPath (arrow);
    }

    //==============================================================================
    void paintCardHalftone (juce::Graphics& g, juce::Rectangle<float> face)
    {
        // An empty face returns early. Otherwise the lambda below would divide by a zero width.
        if (face.getWidth() <= 0.0f || face.getHeight() <= 0.0f)
            return;

        // The save state restores the clip on return, so the dots cannot spill past the card face.
        juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (face.getSmallestIntegerContainer());
        g.setColour (colours::ink.withAlpha ((juce::uint8) 0x2E));

        // Dots over the right two fifths, growing towards the edge.
        theme::paintHalftone (g, face.withTrimmedLeft (0.6f * face.getWidth()), 5.0f, [face] (juce::Point<float> p)
        {
            // The value runs from 0.84·1.4 − 0.7 = 0.14 at the strip's left side to 0.7 at the
            // face's right edge.
            return (p.x - face.getX()) / face.getWidth() * 1.4f - 0.7f;
        });
    }

    // The card's tilt, a fixed one of nine small angles picked by the preset's name.
    float cardTilt (const juce::String& name)
    {
        constexpr float stepRadians = 0.012f;
        // hashCode may be negative, so the remainder runs from −4 to 4, and the step count runs
        // from −6 to 2. A hash of 17 gives 0 radians; a hash of −8 gives −5 steps, or −0.06
        // radians.
        return (float) (name.hashCode() % 5 - 2) * stepRadians;
    }

    //==============================================================================
   #if JUCE_LINUX || JUCE_BSD
    // The freedesktop.org home trash: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash.
    juce::File homeTrashFolder()
    {
        // The variable is read fresh on each call, with an empty default.
        const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});

        // A relative or empty XDG_DATA_HOME is ignored, as the freedesktop spec asks, and the code
        // falls back to the home directory's .local/share.
        const auto base = juce::File::isAbsolutePath (dataHome)
                              ? juce::File (dataHome)
                              : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");

        return base.getChildFile ("Trash");
    }

    // Trashed files are private to their owner.
    bool makePrivateFolder (const juce::File& folder)
    {
        // mkdir's result is not checked. Success is judged afterwards by isDirectory, so a folder
        // that another process made in the meantime also counts. Mode 0700 applies only to a
        // folder created here.
        if (! folder.isDirectory())
            ::mkdir (folder.getFullPathName().toRawUTF8(), 0700);

        return folder.isDirectory();
    }

    // The info file's Path: percent-encoded except for the separators.
    juce::String trashInfoPath (const juce::File& file)
    {
        // Each path component is percent-escaped on its own, and the components are then rejoined
        // with "/", so the separators survive unescaped.
        auto parts = juce::StringArray::fromTokens (file.getFullPathName(), "/", {});

        for (auto& part : parts)
            part = juce::URL::addEscapeChars (part, true, false);

        return parts.joinIntoString ("/");
    }

    enum class Reservation
    {
        made,
        nameTaken,
        failed
    };

    // Creating the info file exclusively reserves the name, so two programs trashing at once
    // never pick the same one.
    Reservation reserveTrashName (const juce::File& info, const juce::String& text)
    {
        // O_CREAT with O_EXCL fails with EEXIST when the file already exists, which tells a taken
        // name apart from other errors. The file is created readable by its owner only.
        const int fd = ::open (info.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);

        if (fd < 0)
            return errno == EEXIST ? Reservation::nameTaken : Reservation::failed;

        const auto utf8 = text.toStdString();
        // A short write counts as failure just as an error does. The close result is checked as
        // well.
        const bool written = ::write (fd, utf8.data(), utf8.size()) == (ssize_t) utf8.size();
        const bool closed = ::close (fd) == 0;

        if (written && closed)
            return Reservation::made;

        // A half-written info file is removed so that it does not hold the name or describe a file
        // that never arrives.
        info.deleteFile();
        return Reservation::failed;
    }

    bool moveToHomeTrash (const juce::File& file)
    {
        constexpr int maximumNameAttempts = 1000;

        const auto trash = homeTrashFolder();
        const auto files = trash.getChildFile ("files");
        const auto infos = trash.getChildFile ("info");

        // juce::File::createDirectory makes the missing parent levels of Trash. The mkdir calls
        // below make only the last level.
        trash.getParentDirectory().createDirectory();

        if (! (makePrivateFolder (trash) && makePrivateFolder (files) && makePrivateFolder (infos)))
            return false;

        // The info text is built once before the loop. Every name tried records the same original
        // path and the same local deletion time.
        const auto infoText = "[Trash Info]\nPath=" + trashInfoPath (file)
                            + "\nDeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";

        for (int attempt = 1; attempt <= maximumNameAttempts; ++attempt)
        {
            // A file Lead.ext tries Lead.ext, then Lead 2.ext, Lead 3.ext and so on, up to 1000
            // tries.
            const auto name = attempt == 1 ? file.getFileName()
                                           : file.getFileNameWithoutExtension() + " " + juce::String (attempt) + file.getFileExtension();
            const auto target = files.getChildFile (name);
            const auto info = infos.getChildFile (name + ".trashinfo");

            // A name already used in files is skipped even when it has no info file.
            if (target.exists())
                continue;

            const auto reservation = reserveTrashName (info, infoText);

            if (reservation == Reservation::nameTaken)
                continue;

            if (reservation == Reservation::failed)
                return false;

            // If the move fails, the reserved info file is removed so the trash does not list a
            // file it lacks.
            if (file.moveFileTo (target))
                return true;

            info.deleteFile();
            return false;
        }

        // When every one of the 1000 names is taken, the file stays where it is.
        return false;
    }

   #endif
}

//==============================================================================
bool moveFileToTrash (const juce::File& file)
{
    // A file that is already gone counts as moved, so the caller reports no failure.
    if (! file.exists())
        return true;

   #if JUCE_LINUX || JUCE_BSD
    return moveToHomeTrash (file);
   #else
    return file.moveToTrash();
   #endif
}

//==============================================================================
PosterButton::PosterButton (const juce::String& text, Kind kindToUse)
    : juce::Button (text), kind (kindToUse)
{
    neverTakeFocus (*this);
}

void PosterButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const float down = isButtonDown ? 1.0f : 0.0f;
    const float faceWidth = juce::jmax (0.0f, (float) getWidth() - 4.0f);
    const float faceHeight = juce::jmax (0.0f, (float) getHeight() - 4.0f);

    // Only the text kind gets a plate. Every other kind is drawn as the round arrow, pointing
    // right only for next.
    if (kind == Kind::text)
        paintTextPlate (g, *this, down, faceWidth, faceHeight, isMouseOver);
    else
        paintArrowButton (g, kind == Kind::next, down, faceWidth, faceHeight, isMouseOver);
}

//==============================================================================
PresetBar::PresetBar (PresetManager& presetsToUse)
    : presets (presetsToUse)
{
    neverTakeFocus (*this);
    previousButton.setTooltip (previousButton.getButtonText());
    nextButton.setTooltip (nextButton.getButtonText());

    // The placard is added between the arrows, but its bounds are set only in resized.
    for (auto* child : std::initializer_list<juce::Component*> { &previousButton, &placard, &nextButton, &vaultButton, &saveButton })
        addAndMakeVisible (child);

    previousButton.onClick = [this] { step (-1); };
    nextButton.onClick = [this] { step (+1); };
    vaultButton.onClick = [this] { callIfSet (onVaultClicked); };
    saveButton.onClick = [this] { callIfSet (onSaveClicked); };

    // The bar listens to the preset manager only, and the timer re-checks the badge at the fixed
    // interval.
    presets.addChangeListener (this);
    startTimer (editedCheckIntervalMs);
}

PresetBar::~PresetBar()
{
    // The timer is stopped and the listener removed before the members are destroyed, so no
    // callback reaches a half-destroyed bar.
    stopTimer();
    presets.removeChangeListener (this);
}

void PresetBar::step (int direction)
{
    const int count = (int) presets.getPresets().size();

    if (count == 0)
        return;

    // Wraps from either end; also lands on a real preset when no current one is recorded.
    const int target = ((presets.getCurrentIndex() + direction) % count + count) % count;
    presets.loadPreset (target);
}

bool PresetBar::soundDiffersFromPreset() const
{
    const int current = presets.getCurrentIndex();

    if (! presets.isValidIndex (current))
        return false;

    const auto& preset = presets.getPresets()[(size_t) current];

    // Only ranged parameters are compared, on the normalised scale, against the preset's target. A
    // gap above 0.001 counts as an edit.
    for (auto* p : presets.getParameters())
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (std::abs (parameter->getValue() - presets.targetValueFor (preset, *parameter)) > editedTolerance)
                return true;

    return false;
}

void PresetBar::showEdited (bool shouldShow)
{
    placard.edited = shouldShow;
    placard.repaint();
}

juce::String PresetBar::currentName() const
{
    const int current = presets.getCurrentIndex();
    return presets.isValidIndex (current) ? presets.getPresets()[(size_t) current].name : noPresetName;
}

void PresetBar::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Any change from the manager, whether a new list or a new current preset, re-checks the badge
    // at once.
    showEdited (soundDiffersFromPreset());
}

void PresetBar::timerCallback()
{
    const bool edited = soundDiffersFromPreset();

    // The timer repaints only when the answer flips.
    if (edited != placard.edited)
        showEdited (edited);
}

void PresetBar::resized()
{
    auto area = getLocalBounds();
    const int height = area.getHeight();

    // Fixed widths from the right: SAVE 64, VAULT 70, a 4-pixel gap, then next as a square as tall
    // as the bar, each clamped to the room left.
    saveButton.setBounds (area.removeFromRight (juce::jmin (area.getWidth(), 64)));
    vaultButton.setBounds (area.removeFromRight (juce::jmin (area.getWidth(), 70)));
    area.removeFromRight (juce::jmin (area.getWidth(), 4));
    nextButton.setBounds (area.removeFromRight (juce::jmin (area.getWidth(), height)));
    previousButton.setBounds (area.removeFromLeft (juce::jmin (area.getWidth(), height)));

    constexpr int gap = 6;
    const int left = previousButton.getRight() + gap;
    // The placard spans the space between the arrows with 6-pixel gaps, and its width never goes
    // below zero.
    placard.setBounds (left, 0, juce::jmax (0, nextButton.getX() - gap - left), height);
}

//==============================================================================
PresetBar::Placard::Placard (PresetBar& ownerToUse)
    : owner (&ownerToUse)
{
    neverTakeFocus (*this);
    setTooltip ("Click to open the Film Vault");
}

void PresetBar::Placard::paint (juce::Graphics& g)
{
    const float width = (float) getWidth();
    const float height = (float) getHeight();

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
    g.fillRoundedRectangle (2.0f, 2.5f, width, height, 4.0f);

    g.setGradientFill (juce::ColourGradient::vertical (colours::chrome, 0.0f, colours::steel, height));
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, 4.0f);

    const float screenWidth = juce::jmax (0.0f, width - 5.0f);
    const float screenHeight = juce::jmax (0.0f, height - 5.0f);
    g.setColour (isMouseOver() ? colours::ink.brighter (0.15f) : colours::ink);
    g.fillRoundedRectangle (2.5f, 2.5f, screenWidth, screenHeight, 3.0f);

    float textWidth = juce::jmax (0.0f, screenWidth - 24.0f);

    if (edited)
    {
        const juce::String badgeText { "EDITED" };
        const auto font = theme::typewriterFont (juce::jmin (0.42f * screenHeight, 12.0f));
        const float badgeWidth = font.getStringWidthFloat (badgeText) + 10.0f;
        const float badgeHeight = font.getHeight() + 4.0f;
        // The badge takes a slot at the right of the text area that is no wider than the area. The
        // name then loses that slot plus up to 8 pixels.
        const float slotWidth = juce::jmin (textWidth, badgeWidth);
        const juce::Rectangle<float> slot { 14.5f + textWidth - slotWidth, 2.5f, slotWidth, screenHeight };
        const auto badge = juce::Rectangle<float> (badgeWidth, badgeHeight).withCentre (slot.getCentre());

        g.setColour (colours::blood);
        g.fillRoundedRectangle (badge, 2.0f);
        g.setColour (colours::paper);
        g.setFont (font);
        g.drawText (badgeText, badge, juce::Justification::centred, false);

        textWidth -= slotWidth;
        textWidth -= juce::jmin (textWidth, 8.0f);
    }

    g.setColour (colours::alarm);
    g.setFont (theme::posterFont (0.86f * screenHeight));
    g.drawFittedText (owner->currentName(), juce::Rectangle<float> (14.0f, 2.0f, textWidth, screenHeight).toNearestInt(),
                      juce::Justification::centredLeft, 1, 0.6f);
}

void PresetBar::Placard::mouseUp (const juce::MouseEvent&)
{
    // Any mouse-up on the placard calls the owner's vault callback if one is set.
    callIfSet (owner->onVaultClicked);
}

void PresetBar::Placard::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void PresetBar::Placard::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

//==============================================================================
PresetVault::PresetVault (PresetManager& presetsToUse)
    : SectionPanel (vaultCaption, {}, SectionPanel::Style::alarm),
      presets (presetsToUse)
{
    neverTakeFocus (*this);
    // By default the folder goes to folderOpener. revealFolder is a replaceable function, so the
    // reveal can be swapped out.
    revealFolder = [this] (const juce::File& folder) { folderOpener.open (folder); };
    // A failed open is passed on to onFolderUnopened only when that callback is set.
    folderOpener.onFailure = [this] (const juce::File& folder)
    {
        if (onFolderUnopened)
            onFolderUnopened (folder);
    };

    for (const auto& label : filterLabels)
    {
        // There is one toggling text-plate tab per filterLabels row, in table order, all in one
        // radio group. filterButtons owns them.
        auto* tab = filterButtons.add (new PosterButton (label.tab, PosterButton::Kind::text));
        tab->setClickingTogglesState (true);
        tab->setRadioGroupId (filterRadioGroup);
        // The key is copied into a String for the lambda. The toggle check means only a tab that
        // ends up lit changes the filter and rebuilds the cards.
        tab->onClick = [this, tab, key = juce::String (label.key)]
        {
            if (! tab->getToggleState())
                return;

            currentFilter = key;
            rebuildCards();
        };
        addAndMakeVisible (tab);
    }

    // The ALL tab, first in the table, starts lit without running its click handler.
    filterButtons.getFirst()->setToggleState (true, juce::dontSendNotification);

    openFolderButton.onClick = [this] { openFolder(); };
    closeButton.onClick = [this] { callIfSet (onClose); };
    addAndMakeVisible (openFolderButton);
    addAndMakeVisible (closeButton);

    neverTakeFocus (viewport);
    neverTakeFocus (cardHolder);
    // The false argument keeps the viewport from deleting cardHolder, which is a member of the
    // vault.
    viewport.setViewedComponent (&cardHolder, false);
    // Only the vertical bar is shown, because layoutCards sizes the holder to the usable width.
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (scrollBarThickness);
    // The framework's own scroll bar is blue; this one matches the vault's banner.
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, colours::alarm);
    addAndMakeVisible (viewport);

    presets.addChangeListener (this);
    // This first build reads the list and records its generation before any change message
    // arrives.
    rebuildCards();
}

PresetVault::~PresetVault()
{
    presets.removeChangeListener (this);
    // The cards are deleted here, explicitly, while the vault they point back to is still whole.
    cards.clear();
}

void PresetVault::rebuildCards()
{
    // Clearing deletes the old cards. The generation recorded here is what changeListenerCallback
    // compares against.
    cards.clear();
    shownListGeneration = presets.getListGeneration();

    const auto& list = presets.getPresets();

    for (int i = 0; i < (int) list.size(); ++i)
    {
        const auto& preset = list[(size_t) i];
        // ALL takes every preset. YOURS takes only non-factory presets. Any other tab takes
        // factory presets of exactly that category, so a user preset never appears under a factory
        // tab.
        const bool included = currentFilter.isEmpty()
                           || (currentFilter == userCategory ? ! preset.isFactory
                                                             : preset.isFactory && preset.category == currentFilter);

        if (! included)
            continue;

        // A card stores its index into the list rather than a copy, so it paints from the live
        // entry.
        auto* card = cards.add (new Card (*this, i));
        auto tooltip = preset.description;

        // Only user presets can be deleted, so only they get the right-click hint, on a new line
        // after any description.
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
    // The subtitle pluralises the count: 1 gives "1 feature", 7 gives "7 features".
    setCaption (vaultCaption, juce::String (count) + (count == 1 ? " feature" : " features"));
    layoutCards();
}

void PresetVault::layoutCards()
{
    const int usable = viewport.getWidth() - scrollBarThickness;

    // Before the viewport has a width there is nothing to lay out; resized calls this again once
    // it has one.
    if (usable <= 0)
        return;

    // Columns are as many whole card widths as fit, at least one, and they share the usable width
    // equally. A width of three and a half cards gives three columns, each a sixth wider than a
    // card.
    const int columns = juce::jmax (1, usable / cardWidth);
    const int cellWidth = usable / columns;

    for (int j = 0; j < cards.size(); ++j)
        cards[j]->setBounds (cellWidth * (j % columns), cardHeight * (j / columns), cellWidth, cardHeight);

    // Rows round up, so 7 cards in 3 columns give 3 rows. The holder adds 4 pixels of room below
    // the last row.
    const int rows = (cards.size() + columns - 1) / columns;
    cardHolder.setSize (usable, rows * cardHeight + 4);
}

juce::PopupMenu PresetVault::createDeleteMenu (int presetIndex) const
{
    juce::PopupMenu menu;

    // Item 1 is added only for a valid user preset. A factory preset gets an empty menu.
    if (presets.isValidIndex (presetIndex) && ! presets.getPresets()[(size_t) presetIndex].isFactory)
        menu.addItem (1, "Delete \"" + presets.getPresets()[(size_t) presetIndex].name + "\"...");

    return menu;
}

void PresetVault::showDeleteMenu (Card& card)
{
    auto menu = createDeleteMenu (card.getPresetIndex());

    // An empty menu is never shown, so right-clicking a factory card does nothing.
    if (menu.getNumItems() == 0)
        return;

    // The lambda captures the index and a SafePointer rather than the card, because the vault or
    // its cards may be gone when the menu returns.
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
    // The folder is created first so there is a folder to reveal even before any preset has been
    // saved.
    folder.createDirectory();

    if (revealFolder)
        revealFolder (folder);
}

void PresetVault::resized()
{
    SectionPanel::resized();

    // The inner area starts at (14, 44), inside 30 pixels of horizontal and 58 of vertical border.
    const int innerWidth = juce::jmax (0, getWidth() - 30);
    const int innerHeight = juce::jmax (0, getHeight() - 58);
    const int left = 14;
    const int top = 44;
    const int buttonHeight = juce::jmin (innerHeight, 28);

    const int closeWidth = juce::jmin (innerWidth, 70);
    closeButton.setBounds (left + innerWidth - closeWidth, top, closeWidth, buttonHeight);

    // The folder button takes up to 110 pixels, left of close, from whatever close left over.
    const int openWidth = juce::jmin (innerWidth - closeWidth, 110);
    openFolderButton.setBounds (closeButton.getX() - openWidth, top, openWidth, buttonHeight);

    const int rest = innerWidth - closeWidth - openWidth;
    // Nine tabs share what remains after an 8-pixel gap. With an inner width of 600: 600 − 70 −
    // 110 = 420, and (420 − 8) / 9 = 45 pixels a tab.
    const int tabWidth = (rest - juce::jmin (rest, 8)) / filterButtons.size();

    for (int i = 0; i < filterButtons.size(); ++i)
        filterButtons[i]->setBounds (left + i * tabWidth, top, tabWidth, buttonHeight);

    // The viewport fills the rest below a gap of up to 6 pixels, and layoutCards then reflows the
    // grid to its new width.
    const int gap = juce::jmin (innerHeight - buttonHeight, 6);
    viewport.setBounds (left, top + buttonHeight + gap, innerWidth, innerHeight - buttonHeight - gap);

    layoutCards();
}

void PresetVault::visibilityChanged()
{
    // Hiding does nothing. Only the vault being shown triggers a rescan and a scroll.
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
        // The view stops 8 pixels above the current card, or at the very top when the card is
        // within 8 pixels of it. A card at y 120 gives a view position of 112.
        viewport.setViewPosition (0, y < 9 ? 0 : y - 8);
        return;
    }
}

// The generation number tells a changed list apart from a changed selection, and only a changed
// list needs new cards.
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

    // A stale index paints nothing instead of reading past the list.
    if (! manager.isValidIndex (presetIndex))
        return;

    const auto& preset = manager.getPresets()[(size_t) presetIndex];
    const bool isCurrent = manager.getCurrentIndex() == presetIndex;
    // User presets are styled as "User" whatever category their file names, which lands them on
    // the fallback colours.
    const auto style = cardColours (preset.isFactory ? preset.category : userCategory);

    const float width = (float) getWidth();
    const float height = (float) getHeight();
    // The face is inset 7 pixels at the sides and 6 at the top and bottom, leaving room for the
    // shadow and the sticker.
    const float faceWidth = juce::jmax (0.0f, width - 14.0f);
    const float faceHeight = juce::jmax (0.0f, height - 12.0f);
    const juce::Rectangle<float> face { 7.0f, 6.0f, faceWidth, faceHeight };

    // Each card turns about its own centre by its name's tilt, so the same name always leans the
    // same way.
    g.addTransform (juce::AffineTransform::rotation (cardTilt (preset.name), 0.5f * width, 0.5f * height));

    g.setColour (colours::ink.withAlpha ((juce::uint8) 0x99));
    g.fillRect (face.translated (3.0f, 3.5f));

    g.setColour (isMouseOver() ? style.face.brighter (0.15f) : style.face);
    g.fillRect (face);
    paintCardHalftone (g, face);

    g.setColour (isCurrent ? colours::alarm : colours::ink);
    // The current card gets a 3-pixel alarm border, and every other card a 1.5-pixel ink one.
    g.drawRect (face, isCurrent ? 3.0f : 1.5f);

    auto textArea = juce::Rectangle<float> (13.0f, 10.0f, faceWidth - 12.0f, juce::jmax (0.0f, faceHeight - 8.0f));
    // The bottom 12 pixels of the text area hold the category line, and the name fills the rest.
    const auto categoryLine = textArea.removeFromBottom (juce::jmin (12.0f, textArea.getHeight()));

    g.setColour (style.lettering);
    g.setFont (theme::posterFont (16.0f));
    // The name is upper-cased and fitted to at most two lines, squeezed to no less than 75% width.
    g.drawFittedText (preset.name.toUpperCase(), textArea.toNearestInt(), juce::Justification::centred, 2, 0.75f);

    g.setColour (style.lettering.withAlpha ((juce::uint8) 0xCC));
    g.setFont (theme::typewriterFont (10.0f));
    g.drawText (preset.isFactory ? preset.category : juce::String ("Your preset"), categoryLine,
                juce::Justification::centredLeft, true);

    if (isCurrent)
    {
        // Sticks out past the face's right edge, like a sticker slapped on the card.
        const juce::Rectangle<float> sticker { faceWidth + 7.0f - 68.0f, 1.5f, 76.0f, 13.0f };
        // The sticker starts at faceWidth − 61 and is 76 wide, so it ends 8 pixels past the face's
        // right edge at faceWidth + 7.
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
        // The delete menu handles the click, and the card is not loaded.
        vault->showDeleteMenu (*this);
        return;
    }

    // Loading rebuilds the cards, this one included, so it happens after this call returns.
    juce::MessageManager::callAsync ([safeVault = juce::Component::SafePointer<PresetVault> (vault), index = presetIndex]
    {
        // The vault may have been deleted before the queued call runs.
        if (safeVault == nullptr)
            return;

        safeVault->presets.loadPreset (index);
        // After loading, the vault asks to close through onClose, if that is set.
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

//==============================================================================
PromptOverlay::PromptOverlay()
{
    // The overlay itself can take focus, so a question without a name field still catches Return
    // and Escape.
    setWantsKeyboardFocus (true);
    // A click on the dimmed poster keeps the focus in the name field.
    setMouseClickGrabsKeyboardFocus (false);

    nameField.setMultiLine (false);
    nameField.setFont (theme::typewriterFont (18.0f));
    nameField.setJustification (juce::Justification::centredLeft);
    nameField.setColour (juce::TextEditor::backgroundColourId, colours::ivory);
    nameField.setColour (juce::TextEditor::textColourId, colours::ink);
    nameField.setColour (juce::TextEditor::outlineColourId, colours::ink);
    nameField.setColour (juce::TextEditor::focusedOutlineColourId, colours::blood);
    nameField.setColour (juce::TextEditor::highlightColourId, colours::alarm);
    // The highlight is alarm-coloured, so the selected name is drawn in ink instead of the default
    // highlighted text colour.
    nameField.setColour (juce::TextEditor::highlightedTextColourId, colours::ink); // the selected name stays readable
    nameField.setColour (juce::CaretComponent::caretColourId, colours::blood);
    // Return and Escape in the field answer the question the same way as the OK and Cancel
    // buttons.
    nameField.onReturnKey = [this] { finish (true); };
    nameField.onEscapeKey = [this] { finish (false); };

    okButton.setColour (juce::TextButton::buttonColourId, colours::blood);
    cancelButton.setColour (juce::TextButton::buttonColourId, colours::steel);

    for (auto* button : { &okButton, &cancelButton })
    {
        button->setColour (juce::TextButton::textColourOffId, colours::paper);
        button->setColour (juce::TextButton::textColourOnId, colours::paper);
        // The buttons never take focus, so clicking one leaves focus where it was, and keys keep
        // reaching the field or the overlay.
        neverTakeFocus (*button);
    }

    okButton.onClick = [this] { finish (true); };
    cancelButton.onClick = [this] { finish (false); };

    addAndMakeVisible (nameField);
    addAndMakeVisible (okButton);
    addAndMakeVisible (cancelButton);
}

void PromptOverlay::show (const juce::String& newTitle, const juce::String& newMessage, bool withTextField,
                          const juce::String& initialText, const juce::String& okText, Callback callback)
{
    title = newTitle;
    message = newMessage;
    onResult = std::move (callback);

    // The OK button is relabelled and repainted only when its text actually changes.
    if (okButton.getButtonText() != okText)
    {
        okButton.setButtonText (okText);
        okButton.repaint();
    }

    nameField.setVisible (withTextField);
    // The text is set without a change notification, so no field callback runs while the question
    // is set up.
    nameField.setText (initialText, false);

    setVisible (true);
    // toFront with true also asks for keyboard focus.
    toFront (true);
    // Children are laid out explicitly, because showing an overlay whose size is unchanged would
    // not run resized.
    resized();
    repaint();

    // Focus can only be grabbed once the overlay is on screen. Otherwise the suggested name is at
    // least pre-selected for when it appears.
    if (isShowing())
    {
        if (withTextField)
        {
            nameField.grabKeyboardFocus();
            nameField.selectAll(); // typing replaces the suggested name
        }
        else
        {
            grabKeyboardFocus();
        }
    }
    else if (withTextField)
    {
        nameField.selectAll();
    }
}

void PromptOverlay::finish (bool ok)
{
    // The overlay hides before the callback runs, so a callback that calls show again leaves the
    // new question visible.
    setVisible (false);

    // A finish with no pending question only hides the overlay.
    if (onResult == nullptr)
        return;

    // Moved out first: the answer may open the next question.
    auto callback = std::move (onResult);
    onResult = nullptr;
    // Prompts without a field pass back the initialText given to show.
    callback (ok, nameField.getText());
}

bool PromptOverlay::keyPressed (const juce::KeyPress& key)
{
    // Return or Escape with any modifier held is ignored, though still swallowed below.
    if (! key.getModifiers().isAnyModifierKeyDown())
    {
        if (key.getKeyCode() == juce::KeyPress::returnKey)
            finish (true);
        else if (key.getKeyCode() == juce::KeyPress::escapeKey)
            finish (false);
    }

    // Every key stops here, so typing into the prompt never plays notes.
    return true;
}

bool PromptOverlay::keyStateChanged (bool)
{
    // Key state changes are swallowed too, so held keys do not reach components behind the prompt.
    return true;
}

juce::Rectangle<int> PromptOverlay::cardBounds() const
{
    // The card is centred. On an overlay smaller than the card its position goes negative and the
    // card is clipped.
    return { (getWidth() - cardWidth) / 2, (getHeight() - cardHeight) / 2, cardWidth, cardHeight };
}

void PromptOverlay::resized()
{
    const auto card = cardBounds();
    const int x0 = card.getX();
    const int y0 = card.getY();

    // Children sit at fixed offsets inside the card, matching the title and message rectangles in
    // paint.
    nameField.setBounds (x0 + 18, y0 + 88, 364, 34);
    okButton.setBounds (x0 + 152, y0 + 138, 110, 34);
    cancelButton.setBounds (x0 + 272, y0 + 138, 110, 34);
}

void PromptOverlay::paint (juce::Graphics& g)
{
    // The whole overlay is dimmed, and the card is then drawn on top with a hard shadow offset by
    // 5 and 6 pixels.
    g.fillAll (colours::ink.withAlpha ((juce::uint8) 0x8C));

    const auto card = cardBounds().toFloat();
    const float x0 = card.getX();
    const float y0 = card.getY();

    g.setColour (colours::ink);
    g.fillRect (card.translated (5.0f, 6.0f));
    g.setColour (colours::paper);
    g.fillRect (card);
    g.setColour (colours::ink);
    g.drawRect (card, 2.0f);

    constexpr float rivetInset = 6.6f;
    theme::drawCornerRivets (g, card, rivetInset, 3.0f);

    theme::drawPosterText (g, title, theme::posterFont (28.0f), { x0 + 18.0f, y0 + 18.0f, 364.0f, 32.0f },
                           juce::Justification::centredLeft, colours::blood,
                           colours::radioactive.withAlpha ((juce::uint8) 0x99), 1.0f, { 1.5f, 1.5f });

    g.setColour (colours::ink);
    g.setFont (theme::typewriterFont (14.0f));
    // The message is fitted into two lines under the title, squeezed to no less than 80% width.
    g.drawFittedText (message, juce::Rectangle<float> (x0 + 18.0f, y0 + 50.0f, 364.0f, 34.0f).toNearestInt(),
                      juce::Justification::topLeft, 2, 0.8f);
}

//==============================================================================
PresetFlows::PresetFlows (PromptOverlay& promptToUse, PresetManager& presetsToUse, std::function<void()> focusKeyboard)
    : prompt (promptToUse), presets (presetsToUse), returnFocus (std::move (focusKeyboard))
{
}

juce::String PresetFlows::suggestedName() const
{
    const int current = presets.getCurrentIndex();
    // The list puts factory presets first; findUserPreset searches from their count on. An index
    // below that count therefore gets a suffix: a factory preset named Init suggests "Init (My
    // Cut)".
    auto name = presets.isValidIndex (current) ? presets.getPresets()[(size_t) current].name : noPresetName;

    // A user preset keeps its own name, so saving it again overwrites it.
    if (current < presets.getNumFactoryPresets())
        name << " (My Cut)";

    return name;
}

void PresetFlows::savePresetPrompt()
{
    // Answering the prompt goes through answerSave, which may open a second question.
    prompt.show ("SAVE THIS FEATURE!", "Name your preset. It's saved to your presets folder (Film Vault > YOURS).",
                 true, suggestedName(), "SAVE",
                 [this] (bool ok, const juce::String& typedName) { answerSave (ok, typedName); });
}

void PresetFlows::answerSave (bool ok, const juce::String& typedName)
{
    if (ok)
    {
        // Another preset in the file this name goes to is replaced only when the user says so.
        if (const auto replaced = presets.presetReplacedBySaving (typedName))
        {
            // Focus is not returned here, because the replace question takes over and returns
            // focus when it closes.
            askToReplace (typedName, *replaced);
            return;
        }

        save (typedName);
    }

    // Both cancel and a finished save return focus through the same callback.
    giveFocusBack();
}

void PresetFlows::askToReplace (const juce::String& typedName, const juce::String& replacedName)
{
    // typedName is captured by value, because the prompt's own text may change before the answer
    // arrives.
    prompt.show ("REPLACE " + replacedName.toUpperCase() + "?",
                 "\"" + replacedName + "\" is saved under that name. Saving replaces it.", false, {}, "REPLACE",
                 [this, typedName] (bool ok, const juce::String&)
                 {
                     if (ok)
                         save (typedName);
                     giveFocusBack();
                 });
}

void PresetFlows::save (const juce::String& typedName)
{
    const auto saved = presets.saveUserPreset (typedName);

    // A failed save is reported later, once this prompt has closed, so the failure prompt does not
    // replace it mid-callback.
    if (saved.failed())
        showFailureLater ("COULDN'T SAVE!", saved.getErrorMessage());
}

void PresetFlows::deletePresetPrompt (int presetIndex)
{
    // Factory presets live inside the program; there is no file to move to the trash.
    if (! presets.isValidIndex (presetIndex) || presets.getPresets()[(size_t) presetIndex].isFactory)
        return;

    // From here on the preset is a user preset with a file behind it.
    const auto& preset = presets.getPresets()[(size_t) presetIndex];

    prompt.show ("DELETE THIS FEATURE?", "\"" + preset.name + "\" will be moved to the Trash.", false, {}, "DELETE",
                 [this, file = preset.file] (bool ok, const juce::String&) { answerDelete (ok, file); });
}

void PresetFlows::answerDelete (bool ok, const juce::File& file)
{
    if (ok)
    {
        const auto deleted = deleteUserPreset (file);

        // A failed delete is reported after the question has closed.
        if (deleted.failed())
            showFailureLater ("COULDN'T DELETE!", deleted.getErrorMessage());
    }

    giveFocusBack();
}

int PresetFlows::findUserPreset (const juce::File& file) const
{
    const auto& list = presets.getPresets();

    // The search starts past the factory presets, which have no files to match.
    for (int i = presets.getNumFactoryPresets(); i < (int) list.size(); ++i)
        if (list[(size_t) i].file == file)
            return i;

    return -1;
}

juce::Result PresetFlows::deleteUserPreset (const juce::File& file)
{
    // The question names a file rather than a place in the list: a rescan while it was open
    // may have moved another preset to that place.
    const int index = findUserPreset (file);

    if (index < 0)
        return juce::Result::ok(); // gone already; the vault no longer shows it

    // The question promised the Trash: without one the file stays where it is.
    if (! moveFileToTrash (file))
        return juce::Result::fail ("Couldn't move " + file.getFullPathName() + " to the Trash. The file is kept.");

    // The sound stays as it is; it is simply no longer a saved preset.
    if (index == presets.getCurrentIndex())
        presets.setCurrentIndexDirectly (0);

    // The rescan rebuilds the user part of the list without the trashed file.
    presets.rescanUserPresets();
    // The current index is clamped to the last entry, in case the rescan shortened the list below
    // it.
    presets.setCurrent (juce::jmin (presets.getCurrentIndex(), (int) presets.getPresets().size() - 1));

    return juce::Result::ok();
}

void PresetFlows::showFolderPrompt (const juce::File& folder)
{
    // The folder's full path is shown as the message, and OK only returns focus.
    prompt.show ("YOUR PRESETS ARE HERE!", folder.getFullPathName(), false, {}, "OK",
                 [this] (bool, const juce::String&) { giveFocusBack(); });
}

void PresetFlows::showFailureLater (const juce::String& failureTitle, const juce::String& failureMessage)
{
    // Opens once the current question has closed; the poster may be gone by then.
    juce::MessageManager::callAsync ([safePrompt = juce::Component::SafePointer<PromptOverlay> (&prompt),
                                      failureTitle, failureMessage, focusKeyboard = returnFocus]
    {
        // The focus callback is copied into the lambda, so the later call never touches this
        // object. The SafePointer covers the prompt being deleted.
        if (safePrompt != nullptr)
            safePrompt->show (failureTitle, failureMessage, false, {}, "OK",
                              [focusKeyboard] (bool, const juce::String&) { callIfSet (focusKeyboard); });
    });
}

void PresetFlows::giveFocusBack()
{
    // Each path out of a question ends here, so keyboard focus goes back to wherever returnFocus
    // sends it.
    callIfSet (returnFocus);
}
}
