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
}

//==============================================================================
PresetBar::PresetBar (PresetManager& presetsToUse)
    : presets (presetsToUse)
{
    neverTakeFocus (*this);
    previousButton.setTooltip (previousButton.getButtonText());
    nextButton.setTooltip (nextButton.getButtonText());

    for (auto* child : std::initializer_list<juce::Component*> { &previousButton, &placard, &nextButton, &vaultButton, &saveButton })
        addAndMakeVisible (child);

    previousButton.onClick = [this] { step (-1); };
    nextButton.onClick = [this] { step (+1); };
    vaultButton.onClick = [this] { callIfSet (onVaultClicked); };
    saveButton.onClick = [this] { callIfSet (onSaveClicked); };

    presets.addChangeListener (this);
    startTimer (editedCheckIntervalMs);
}

PresetBar::~PresetBar()
{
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
    showEdited (soundDiffersFromPreset());
}

void PresetBar::timerCallback()
{
    const bool edited = soundDiffersFromPreset();

    if (edited != placard.edited)
        showEdited (edited);
}

void PresetBar::resized()
{
    auto area = getLocalBounds();
    const int height = area.getHeight();

    saveButton.setBounds (area.removeFromRight (juce::jmin (area.getWidth(), 64)));
    vaultButton.setBounds (area.removeFromRight (juce::jmin (area.getWidth(), 70)));
    area.removeFromRight (juce::jmin (area.getWidth(), 4));
    nextButton.setBounds (area.removeFromRight (juce::jmin (area.getWidth(), height)));
    previousButton.setBounds (area.removeFromLeft (juce::jmin (area.getWidth(), height)));

    constexpr int gap = 6;
    const int left = previousButton.getRight() + gap;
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
