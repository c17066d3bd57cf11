/*
 * Implements the modal question card. show stores the title, message and callback, lays out the
 * field and buttons, and moves the keyboard focus; finish hides the card and calls the stored
 * callback at most once per question. The buttons, Return and Escape in the name field, and Return
 * and Escape on the card itself all end in finish. showNotice reuses show, with a flag that hides
 * CANCEL for that one call. paint and resized both place everything relative to cardBounds, a
 * fixed-size card centred in the component.
 */
#include "ui/PromptOverlay.h"

#include "ui/Controls.h"
#include "ui/Theme.h"

namespace ui
{
namespace colours = theme::colours;

//==============================================================================
PromptOverlay::PromptOverlay()
{
    // Needed for a notice, which has no visible text field: takeKeyboardFocus then focuses the
    // overlay itself, so keyPressed can answer Return and Escape and swallow every other key.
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
    nameField.setColour (juce::TextEditor::highlightedTextColourId, colours::ink); // the selected name stays readable
    nameField.setColour (juce::CaretComponent::caretColourId, colours::blood);
    // The field's Return and Escape answer the question just as OK and CANCEL do, so finish passes
    // the typed text to the callback.
    nameField.onReturnKey = [this] { finish (true); };
    nameField.onEscapeKey = [this] { finish (false); };

    okButton.setColour (juce::TextButton::buttonColourId, colours::blood);
    cancelButton.setColour (juce::TextButton::buttonColourId, colours::steel);

    for (auto* button : { &okButton, &cancelButton })
    {
        button->setColour (juce::TextButton::textColourOffId, colours::paper);
        button->setColour (juce::TextButton::textColourOnId, colours::paper);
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

    // The text is reset and repainted only when it differs from the current one.
    if (okButton.getButtonText() != okText)
    {
        okButton.setButtonText (okText);
        okButton.repaint();
    }

    nameField.setVisible (withTextField);
    nameField.setText (initialText, false);
    // isNotice is true only inside showNotice's call, so any other question shows CANCEL.
    cancelButton.setVisible (! isNotice);

    setVisible (true);
    toFront (true);
    // Called by hand because OK's place depends on CANCEL's visibility, which can change while the
    // size stays the same, so no resize would otherwise happen.
    resized();
    repaint();

    takeKeyboardFocus();
    if (withTextField)
        nameField.selectAll(); // typing replaces the suggested name
}

void PromptOverlay::showNotice (const juce::String& newTitle, const juce::String& newMessage, Callback onClose)
{
    // The flag is set just around the call and cleared right after, so the next plain question
    // gets its CANCEL back.
    isNotice = true;
    show (newTitle, newMessage, false, {}, "OK", std::move (onClose));
    isNotice = false;
}

void PromptOverlay::takeKeyboardFocus()
{
    // Nothing is focused while the card or one of its parents is hidden.
    if (! isShowing())
        return;

    if (nameField.isVisible())
        nameField.grabKeyboardFocus();
    else
        grabKeyboardFocus();
}

void PromptOverlay::finish (bool ok)
{
    // Hidden before the callback runs, so a callback that calls show for the next question leaves
    // that card visible.
    setVisible (false);

    if (onResult == nullptr)
        return;

    // Moved out first: the answer may open the next question.
    auto callback = std::move (onResult);
    // Cleared explicitly, since a moved-from std::function is not guaranteed empty; this makes
    // isAwaitingAnswer false and turns a second finish into a no-op.
    onResult = nullptr;
    callback (ok, nameField.getText());
}

bool PromptOverlay::keyPressed (const juce::KeyPress& key)
{
    // Return or Escape with a modifier held neither confirms nor cancels, but is still swallowed
    // below.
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

// Key up and down changes are claimed too, so components behind the card that track key state
// never see them.
bool PromptOverlay::keyStateChanged (bool)
{
    return true;
}

juce::Rectangle<int> PromptOverlay::cardBounds() const
{
    // Integer centring: an 800 by 600 overlay puts the 400 by 190 card at (200, 205); a smaller
    // overlay gives a negative origin.
    return { (getWidth() - cardWidth) / 2, (getHeight() - cardHeight) / 2, cardWidth, cardHeight };
}

void PromptOverlay::resized()
{
    const auto card = cardBounds();
    const int x0 = card.getX();
    const int y0 = card.getY();

    // The field spans 364 px with 18 px margins on a 400 px card; the buttons end at 382, leaving
    // the same right margin, and OK at 152 sits 10 px left of CANCEL.
    nameField.setBounds (x0 + 18, y0 + 88, 364, 34);
    // A notice's OK takes the place of CANCEL, at the card's right.
    okButton.setBounds (cancelButton.isVisible() ? x0 + 152 : x0 + 272, y0 + 138, 110, 34);
    cancelButton.setBounds (x0 + 272, y0 + 138, 110, 34);
}

void PromptOverlay::paint (juce::Graphics& g)
{
    // Translucent ink dims the whole poster behind the card.
    g.fillAll (colours::ink.withAlpha ((juce::uint8) 0x8C));

    const auto card = cardBounds().toFloat();
    const float x0 = card.getX();
    const float y0 = card.getY();

    g.setColour (colours::ink);
    // The offset shadow is filled first so the paper card covers all but its lower-right edge.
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
    // Up to two lines, squeezed horizontally to no less than 0.8 of normal width before text is
    // cut.
    g.drawFittedText (message, juce::Rectangle<float> (x0 + 18.0f, y0 + 50.0f, 364.0f, 34.0f).toNearestInt(),
                      juce::Justification::topLeft, 2, 0.8f);
}
}
