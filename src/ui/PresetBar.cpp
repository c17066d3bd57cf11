/*
 * Builds the preset strip and wires each button to the preset manager, the edit history or the A/B
 * compare. The bar listens to all three. Any change message re-checks the EDITED badge and
 * refreshes the undo, redo and slot buttons, while a repeating timer re-checks only the badge, so
 * the badge follows parameter moves between messages. soundDiffersFromPreset compares each ranged
 * parameter's normalised value with the current preset's target within a small tolerance. The
 * nested Placard paints the name and badge from its owner's state and calls the owner's vault
 * callback when clicked.
 */
#include "ui/PresetBar.h"

#include <cmath>

#include "ui/Controls.h"
#include "ui/Theme.h"

namespace ui
{
namespace
{
    namespace colours = theme::colours;

    const juce::String& noPresetName = PresetManager::noPresetName;
    constexpr float editedTolerance = 0.001f; // normalised; finer moves are rounding, not edits

    // Widths of the bar's buttons and the gaps between their groups, from the right.
    constexpr int saveWidth = 52;
    constexpr int vaultWidth = 58;
    constexpr int copyWidth = 36;
    constexpr int slotWidth = 22;
    constexpr int historyWidth = 26;
    constexpr int groupGap = 4;
    constexpr int placardGap = 6;
}

//==============================================================================
PresetBar::PresetBar (PresetManager& presetsToUse, EditHistory& historyToUse, AbCompare& abCompareToUse)
    : presets (presetsToUse), history (historyToUse), abCompare (abCompareToUse)
{
    neverTakeFocus (*this);
    previousButton.setTooltip (previousButton.getButtonText());
    nextButton.setTooltip (nextButton.getButtonText());
    undoButton.setTooltip ("Undo (Ctrl+Z)");
    redoButton.setTooltip ("Redo (Ctrl+Shift+Z)");
    slotAButton.setTooltip ("Sound A");
    slotBButton.setTooltip ("Sound B");
    copyButton.setTooltip ("Copy A to B");

    for (auto* child : std::initializer_list<juce::Component*> { &previousButton, &placard, &nextButton, &undoButton, &redoButton,
                                                                 &slotAButton, &slotBButton, &copyButton, &vaultButton, &saveButton })
        addAndMakeVisible (child);

    previousButton.onClick = [this] { step (-1); };
    nextButton.onClick = [this] { step (+1); };
    vaultButton.onClick = [this] { callIfSet (onVaultClicked); };
    saveButton.onClick = [this] { callIfSet (onSaveClicked); };
    undoButton.onClick = [this] { history.undo(); };
    redoButton.onClick = [this] { history.redo(); };
    slotAButton.onClick = [this] { abCompare.show (AbCompare::slotA); };
    slotBButton.onClick = [this] { abCompare.show (AbCompare::slotB); };
    copyButton.onClick = [this] { abCompare.copyAToB(); };

    // These registrations are undone in reverse order in the destructor. showHistoryAndSlot runs
    // once here so the buttons are right before the first change message arrives.
    presets.addChangeListener (this);
    history.addChangeListener (this);
    abCompare.addChangeListener (this);
    showHistoryAndSlot();
    startTimer (editedCheckIntervalMs);
}

PresetBar::~PresetBar()
{
    // The timer is stopped and the listeners removed first, so no callback reaches a bar whose
    // members are being destroyed.
    stopTimer();
    abCompare.removeChangeListener (this);
    history.removeChangeListener (this);
    presets.removeChangeListener (this);
}

void PresetBar::showHistoryAndSlot()
{
    undoButton.setEnabled (history.canUndo());
    redoButton.setEnabled (history.canRedo());

    // Only the button matching the shown slot lights, and dontSendNotification keeps this from
    // running either button's onClick.
    const int shown = abCompare.getShownSlot();
    slotAButton.setToggleState (shown == AbCompare::slotA, juce::dontSendNotification);
    slotBButton.setToggleState (shown == AbCompare::slotB, juce::dontSendNotification);
}

void PresetBar::step (int direction)
{
    const int count = (int) presets.getPresets().size();

    // An empty list leaves nothing to load, and the modulo below would divide by zero.
    if (count == 0)
        return;

    // Wraps from either end; also lands on a real preset when no current one is recorded.
    const int target = ((presets.getCurrentIndex() + direction) % count + count) % count;
    // With five presets and current 0, previous gives ((0 − 1) % 5 + 5) % 5 = 4, the last preset;
    // next from 4 gives 0.
    presets.loadPreset (target);
}

bool PresetBar::soundDiffersFromPreset() const
{
    const int current = presets.getCurrentIndex();

    // Without a real current preset there is nothing to compare against, so the badge stays off.
    if (! presets.isValidIndex (current))
        return false;

    const auto& preset = presets.getPresets()[(size_t) current];

    // Only ranged parameters are compared, on the normalised 0..1 scale. 0.5 against a target of
    // 0.5004 is not an edit, but 0.5 against 0.502 is.
    for (auto* p : presets.getParameters())
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (std::abs (parameter->getValue() - presets.targetValueFor (preset, *parameter)) > editedTolerance)
                return true;

    return false;
}

void PresetBar::showEdited (bool shouldShow)
{
    // Placard::paint reads this flag, which is private to the placard and reachable here through
    // its friend declaration.
    placard.edited = shouldShow;
    placard.repaint();
}

juce::String PresetBar::currentName() const
{
    const int current = presets.getCurrentIndex();
    // Without a valid current index the placard shows the manager's no-preset name.
    return presets.isValidIndex (current) ? presets.getPresets()[(size_t) current].name : noPresetName;
}

void PresetBar::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The same handler serves the preset manager, the history and the A/B compare, so every
    // message refreshes both the badge and the buttons.
    showEdited (soundDiffersFromPreset());
    showHistoryAndSlot();
}

void PresetBar::timerCallback()
{
    const bool edited = soundDiffersFromPreset();

    // The timer repaints only when the answer flips, so a steady sound costs one comparison every
    // 250 ms and no painting.
    if (edited != placard.edited)
        showEdited (edited);
}

void PresetBar::resized()
{
    auto area = getLocalBounds();
    const int height = area.getHeight();

    // Each slice is clamped to the width that is left, so a narrow bar hands out zero widths
    // instead of negative ones.
    const auto takeRight = [&area] (juce::Component& c, int width) { c.setBounds (area.removeFromRight (juce::jmin (area.getWidth(), width))); };
    const auto gap = [&area] (int width) { area.removeFromRight (juce::jmin (area.getWidth(), width)); };

    // Worked on a 500 by 28 bar: the right-hand groups take 52+58+4+36+22+22+4+26+26+4 = 254
    // pixels and next takes 28, so next starts at x 218. Previous takes 0..28, and the placard
    // spans 34..212.
    takeRight (saveButton, saveWidth);
    takeRight (vaultButton, vaultWidth);
    gap (groupGap);
    takeRight (copyButton, copyWidth);
    takeRight (slotBButton, slotWidth);
    takeRight (slotAButton, slotWidth);
    gap (groupGap);
    takeRight (redoButton, historyWidth);
    takeRight (undoButton, historyWidth);
    gap (groupGap);
    takeRight (nextButton, height);
    previousButton.setBounds (area.removeFromLeft (juce::jmin (area.getWidth(), height)));

    const int left = previousButton.getRight() + placardGap;
    // The placard fills the space between previous and next with 6-pixel gaps on both sides, and
    // its width never goes below zero.
    placard.setBounds (left, 0, juce::jmax (0, nextButton.getX() - placardGap - left), height);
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

    // The shadow rectangle is offset down and right under the chrome frame.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
    g.fillRoundedRectangle (2.0f, 2.5f, width, height, 4.0f);

    g.setGradientFill (juce::ColourGradient::vertical (colours::chrome, 0.0f, colours::steel, height));
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, 4.0f);

    // The dark screen is inset 2.5 pixels inside the chrome, and it lightens while the pointer is
    // over it; mouseEnter and mouseExit repaint for this.
    const float screenWidth = juce::jmax (0.0f, width - 5.0f);
    const float screenHeight = juce::jmax (0.0f, height - 5.0f);
    g.setColour (isMouseOver() ? colours::ink.brighter (0.15f) : colours::ink);
    g.fillRoundedRectangle (2.5f, 2.5f, screenWidth, screenHeight, 3.0f);

    // The name starts at x 14 and keeps about 10 pixels clear of the screen's right edge.
    float textWidth = juce::jmax (0.0f, screenWidth - 24.0f);

    if (edited)
    {
        const juce::String badgeText { "EDITED" };
        const auto font = theme::typewriterFont (juce::jmin (0.42f * screenHeight, 12.0f));
        const float badgeWidth = font.getStringWidthFloat (badgeText) + 10.0f;
        const float badgeHeight = font.getHeight() + 4.0f;
        // The badge claims a slot at the right end of the text area. The slot is shrunk to fit,
        // but the badge keeps its full width, centred on the slot. A 23-pixel screen gives a font
        // of 9.66, under the 12 cap.
        const float slotWidth = juce::jmin (textWidth, badgeWidth);
        const juce::Rectangle<float> slot { 14.5f + textWidth - slotWidth, 2.5f, slotWidth, screenHeight };
        const auto badge = juce::Rectangle<float> (badgeWidth, badgeHeight).withCentre (slot.getCentre());

        g.setColour (colours::blood);
        g.fillRoundedRectangle (badge, 2.0f);
        g.setColour (colours::paper);
        g.setFont (font);
        g.drawText (badgeText, badge, juce::Justification::centred, false);

        // The name loses the badge slot and up to 8 more pixels of gap, and it never falls below
        // zero.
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
    // Any mouse-up over the placard, from any button, calls the owner's vault callback if one is
    // set.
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
}
