/*
 * Builds the panel's controls: a parameter slider in three styles, a rocker and a bat-handle
 * toggle switch, and a choice selector with stepping arrows and a popup menu, each writing its
 * name on a paper tape along its bottom edge. Each binds to its parameter through an
 * AudioProcessorValueTreeState attachment when the ID names one and otherwise works unbound. They
 * share one layout rule: the tape is at most 15 pixels tall at the bottom, and the slider and
 * selector keep their bodies above a 17-pixel reserve. None of them takes keyboard focus except
 * the slider's typed value entry, which gives focus back to the window when it closes.
 */
#include "ui/Controls.h"

#include "ui/Theme.h"

#include <cmath>

namespace ui
{
namespace
{
    namespace colours = theme::colours;

    // 1.25π to 2.75π is a 270-degree sweep measured clockwise from twelve o'clock, starting at the
    // lower left and ending at the lower right, leaving the gap at the bottom.
    constexpr float knobStartAngle = 1.25f * juce::MathConstants<float>::pi;
    constexpr float knobEndAngle = 2.75f * juce::MathConstants<float>::pi;
    constexpr int maximumTooltipNameLength = 64;
    constexpr float maximumTapeHeight = 15.0f;
    // Two more than the tape's greatest height, so a body laid out above this reserve stays 2
    // pixels clear of the tape.
    constexpr int controlTapeReserve = 17;
    // Tapes of neighbouring controls never touch: each keeps this much clear on either side.
    constexpr float tapeSideGap = 4.0f;
    constexpr float boxGapAboveTape = 2.0f;
    constexpr float textGapFromArrows = 3.0f;
    const juce::String resetHint { "  (double-click to reset, shift-click or Return to type)" };

    // A control shorter than 15 pixels gets a tape as tall as itself: a 10-pixel control has a
    // 10-pixel tape.
    float tapeHeight (float height) { return juce::jmin (maximumTapeHeight, height); }

    juce::Rectangle<float> tapeArea (juce::Rectangle<float> bounds)
    {
        return bounds.removeFromBottom (tapeHeight (bounds.getHeight()));
    }

    // The height above a switch's tape left for its body, a 2-pixel gap kept free.
    float switchBodyHeight (float height)
    {
        // For a 60-pixel switch the tape takes 15, leaving 45 above it and a 43-pixel body; at 16
        // pixels the body is 0, never negative.
        const float above = height - tapeHeight (height);
        return above - juce::jmin (2.0f, above);
    }

    juce::String tooltipName (const juce::RangedAudioParameter* parameter)
    {
        // An unbound control gets an empty name, so an unbound slider's tooltip is the reset hint
        // alone.
        return parameter != nullptr ? parameter->getName (maximumTooltipNameLength) : juce::String();
    }

    void drawFittedLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float minimumScale)
    {
        // One centred line on whole pixels; the text is squeezed down to minimumScale before it is
        // cut short.
        g.drawFittedText (text, area.toNearestInt(), juce::Justification::centred, 1, minimumScale);
    }
}

//==============================================================================
void neverTakeFocus (juce::Component& c)
{
    // Both are needed: the first keeps the component out of focus traversal, the second stops a
    // mouse click from taking focus away from whatever holds it.
    c.setWantsKeyboardFocus (false);
    c.setMouseClickGrabsKeyboardFocus (false);
}

void showPosterMenu (juce::PopupMenu& menu, juce::Component& target, std::function<void (int)> callback)
{
    // The menu borrows the control's look-and-feel so it is drawn in the same style; it shows
    // asynchronously, so the callback can run after the target has gone.
    menu.setLookAndFeel (&target.getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target), std::move (callback));
}

void drawLabelTape (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, bool highlighted)
{
    // The font is 13 points or 86% of the tape's height, whichever is smaller.
    const auto font = theme::typewriterFont (juce::jmin (13.0f, 0.86f * area.getHeight()));
    // The tape is the text's width plus 10, but never wider than the area less 4 on each side, nor
    // below zero: text 70 wide in a 60-wide area gives a 52-wide tape.
    const float tapeWidth = juce::jmin (font.getStringWidthFloat (text) + 10.0f, juce::jmax (0.0f, area.getWidth() - 2.0f * tapeSideGap));
    // Centred across the area, at full height.
    const juce::Rectangle<float> tape { area.getX() + 0.5f * (area.getWidth() - tapeWidth), area.getY(),
                                        tapeWidth, area.getHeight() };

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    g.fillRect (tape.translated (1.0f, 1.5f));

    g.setColour (highlighted ? colours::alarm : colours::paper);
    g.fillRect (tape);

    g.setColour (colours::ink);
    g.setFont (font);
    // Two pixels of padding at each end; long text shrinks to 60% before it is truncated.
    g.drawFittedText (text, tape.toNearestInt().reduced (2, 0), juce::Justification::centred, 1, 0.6f);
}

//==============================================================================
ParamSlider::ParamSlider (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                          const juce::String& labelToUse, Style styleToUse)
    : param (state.getParameter (parameterID)), label (labelToUse), style (styleToUse)
{
    // Knobs turn by dragging either across or up and down.
    switch (style)
    {
        case Style::knob:            slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag); break;
        case Style::verticalFader:   slider.setSliderStyle (juce::Slider::LinearVertical); break;
        case Style::horizontalFader: slider.setSliderStyle (juce::Slider::LinearHorizontal); break;
    }

    // There is no text box and no popup; the tape shows the value while the control is hovered or
    // dragged.
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Set for every style, though only the knob style is rotary.
    slider.setRotaryParameters (knobStartAngle, knobEndAngle, true);
    slider.setPopupDisplayEnabled (false, false, nullptr);
    slider.setTooltip (tooltipName (param) + resetHint);
    neverTakeFocus (slider);
    neverTakeFocus (*this);

    // A parameter ID that names nothing leaves a slider that moves no parameter.
    if (param != nullptr)
    {
        // getDefaultValue is normalised to 0..1, so it is converted into the slider's range before
        // double-click can reset to it.
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterID, slider);
        slider.setDoubleClickReturnValue (true, param->convertFrom0to1 (param->getDefaultValue()));
    }

    // The slider covers the body, so this component listens to the slider's mouse events too, for
    // hover tracking and shift-click.
    slider.addMouseListener (this, false);
    // The whole component repaints, not just the slider, because the tape text follows the value.
    slider.onValueChange = [this] { repaint(); };
    // While dragging, the tape keeps showing the value even if the pointer leaves the control.
    slider.onDragStart = [this] { dragging = true; repaint(); };
    slider.onDragEnd = [this] { dragging = false; repaint(); };

    addAndMakeVisible (slider);
}

ParamSlider::~ParamSlider()
{
    slider.removeMouseListener (this);
}

bool ParamSlider::isHovered() const
{
    return pointerInside || dragging;
}

juce::String ParamSlider::getTapeText() const
{
    // The label shows at rest; hovered, the tape shows the value and unit, e.g. "440 Hz", or just
    // "440" when the unit is empty.
    if (! isHovered() || param == nullptr)
        return label;

    const auto unit = param->getLabel();
    const auto value = param->getCurrentValueAsText();
    return unit.isEmpty() ? value : value + " " + unit;
}

void ParamSlider::paint (juce::Graphics& g)
{
    drawLabelTape (g, tapeArea (getLocalBounds().toFloat()), getTapeText(), isHovered());
}

void ParamSlider::resized()
{
    const float width = (float) getWidth();
    const float height = (float) getHeight();
    // For a 60 × 100 knob the body area is 83 tall, the knob is 60 square and sits at y = 11.5,
    // centred in that area.
    const float area = height - (float) juce::jmin (controlTapeReserve, getHeight());
    juce::Rectangle<float> bounds;

    switch (style)
    {
        case Style::knob:
        {
            const float side = juce::jmin (area, width);
            bounds = { 0.5f * (width - side), 0.5f * (area - side), side, side };
            break;
        }
        case Style::verticalFader:
        {
            // Faders are at most 34 pixels thick, centred across the width and as tall as the body
            // area.
            const float faderWidth = juce::jmin (34.0f, width);
            bounds = { 0.5f * (width - faderWidth), 0.0f, faderWidth, area };
            break;
        }
        case Style::horizontalFader:
        {
            const float faderHeight = juce::jmin (34.0f, area);
            // The horizontal fader spans the full width and is centred vertically within the body
            // area.
            bounds = { 0.0f, 0.5f * (area - faderHeight), width, faderHeight };
            break;
        }
    }

    slider.setBounds (bounds.toNearestInt());
}

// Entering the slider from the tape (or back) sends the exit before the enter, so the flag ends
// right either way.
void ParamSlider::mouseEnter (const juce::MouseEvent&)
{
    // Events come both from this component and from the slider it listens to, so the flag tracks
    // the pointer over either.
    pointerInside = true;
    repaint();
}

void ParamSlider::mouseExit (const juce::MouseEvent&)
{
    pointerInside = false;
    repaint();
}

void ParamSlider::mouseDown (const juce::MouseEvent& e)
{
    // Only a plain shift-click opens typing; a shift-click that also counts as a popup-menu click
    // does not.
    if (e.mods.isShiftDown() && ! e.mods.isPopupMenu())
        openValueEntry();
}

void ParamSlider::openValueEntry()
{
    // An unbound slider has nothing to type into.
    if (param == nullptr)
        return;

    // Made on first use: most controls are never typed into.
    if (valueEntry == nullptr)
    {
        valueEntry = std::make_unique<juce::TextEditor>();
        valueEntry->setMultiLine (false);
        valueEntry->setJustification (juce::Justification::centred);
        valueEntry->setColour (juce::TextEditor::backgroundColourId, colours::ivory);
        valueEntry->setColour (juce::TextEditor::textColourId, colours::ink);
        valueEntry->setColour (juce::TextEditor::outlineColourId, colours::ink);
        valueEntry->setColour (juce::TextEditor::focusedOutlineColourId, colours::blood);
        valueEntry->setColour (juce::TextEditor::highlightColourId, colours::alarm);
        valueEntry->setColour (juce::TextEditor::highlightedTextColourId, colours::ink);
        valueEntry->setColour (juce::CaretComponent::caretColourId, colours::blood);
        // Return applies the text; Escape and losing focus both discard it.
        valueEntry->onReturnKey = [this] { closeValueEntry (true); };
        valueEntry->onEscapeKey = [this] { closeValueEntry (false); };
        valueEntry->onFocusLost = [this] { closeValueEntry (false); };
        // Added hidden; openValueEntry shows it over the tape.
        addChildComponent (*valueEntry);
    }

    // The editor covers the tape and reaches 2 pixels above and below it; its font is 14 points or
    // the editor's height less 2, whichever is smaller.
    const auto area = tapeArea (getLocalBounds().toFloat()).expanded (0.0f, 2.0f);
    valueEntry->setFont (theme::typewriterFont (juce::jmin (14.0f, area.getHeight() - 2.0f)));
    valueEntry->setBounds (area.toNearestInt());
    // Set without sending a change message, so no edit callback fires before the user types.
    valueEntry->setText (param->getCurrentValueAsText(), false);
    valueEntry->setVisible (true);
    valueEntry->toFront (false);

    if (valueEntry->isShowing())
        valueEntry->grabKeyboardFocus();
    valueEntry->selectAll(); // typing replaces the value
}

bool ParamSlider::isEnteringValue() const noexcept
{
    // True only while the editor exists and is shown; closeValueEntry relies on this to act only
    // once.
    return valueEntry != nullptr && valueEntry->isVisible();
}

void ParamSlider::closeValueEntry (bool apply)
{
    if (! isEnteringValue())
        return;

    // Hidden first, so the focus loss that follows a Return, when closeValueEntry runs again
    // through onFocusLost, finds nothing open and returns at once.
    valueEntry->setVisible (false);

    // Text that holds no number is no value: the parameter stays where it was.
    const auto text = valueEntry->getText().trim();
    // "abc" leaves the parameter alone; "-3 dB" is parsed by the parameter itself, and
    // getValueForText gives the normalised value the host call expects.
    if (apply && param != nullptr && text.containsAnyOf ("0123456789"))
    {
        // Wrapped in a gesture so the host sees one complete edit.
        param->beginChangeGesture();
        param->setValueNotifyingHost (param->getValueForText (text));
        param->endChangeGesture();
    }

    // The window hands the focus on to the on-screen keyboard.
    if (auto* top = getTopLevelComponent(); top != nullptr && top->isShowing())
        top->grabKeyboardFocus();
}

//==============================================================================
namespace
{
    // The button text is also the tape's label, and each click flips the toggle state.
    void setUpSwitch (juce::Button& button, const juce::String& label)
    {
        button.setButtonText (label);
        button.setClickingTogglesState (true);
        neverTakeFocus (button);
    }

    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>
    attachSwitch (juce::Button& button, juce::AudioProcessorValueTreeState& state, const juce::String& parameterID)
    {
        auto* parameter = state.getParameter (parameterID);
        // The tooltip is set before the null check, so an unbound switch still gets one, empty.
        button.setTooltip (tooltipName (parameter));

        // With no parameter there is no attachment and the switch only toggles its own state.
        if (parameter == nullptr)
            return nullptr;

        return std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, parameterID, button);
    }

    void paintRockerBody (juce::Graphics& g, juce::Rectangle<float> body, bool on)
    {
        // For a 40-wide, 60-tall body the plate is min(33, 24.8) = 24.8 wide and min(42.16, 60) =
        // 42.16 tall, centred in the body.
        const float plateWidth = juce::jmin (0.55f * body.getHeight(), 0.62f * body.getWidth());
        const float plateHeight = juce::jmin (1.7f * plateWidth, body.getHeight());
        const auto plate = juce::Rectangle<float> (plateWidth, plateHeight).withCentre (body.getCentre());

        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x66));
        g.fillRoundedRectangle (plate.translated (2.0f, 3.0f), 0.15f * plateWidth);
        g.setColour (colours::chrome.darker (0.2f));
        g.fillRoundedRectangle (plate, 0.15f * plateWidth);

        const auto well = plate.reduced (0.1f * plateWidth);
        g.setColour (colours::ink);
        g.fillRoundedRectangle (well, 0.1f * plateWidth);

        // The well sits 10% of the plate's width inside it and the rocker 6% further in; the
        // rocker's top half is ON and its bottom half OFF.
        auto rocker = well.reduced (0.06f * plateWidth);
        const auto top = rocker.removeFromTop (0.5f * rocker.getHeight());
        const auto bottom = rocker;
        // The half of the state in force stands out: a bright red ON when on, a dull OFF when
        // off, so a lit switch reads ON at a glance.
        const auto current = on ? top : bottom;
        const auto other = on ? bottom : top;
        const auto face = on ? colours::blood.brighter (0.35f) : colours::bloodDark.darker (0.1f);

        g.setGradientFill (juce::ColourGradient (face, current.getTopLeft(), on ? colours::bloodDark : colours::bloodDark.darker (0.5f),
                                                 current.getBottomRight(), false));
        g.fillRect (current);
        g.setColour (colours::bloodDark.darker (0.6f));
        g.fillRect (other);

        g.setFont (theme::posterFont (0.32f * plateWidth));
        // The legend of the state in force is drawn opaque, the other at about half alpha.
        g.setColour (colours::paper.withAlpha (on ? 1.0f : 0x80 / 255.0f));
        g.drawText ("ON", top, juce::Justification::centred, false);
        g.setColour (colours::paper.withAlpha (on ? 0x80 / 255.0f : 1.0f));
        g.drawText ("OFF", bottom, juce::Justification::centred, false);
    }

    juce::ColourGradient leverGradient (juce::Point<float> centre, float r)
    {
        return juce::ColourGradient (colours::chrome.brighter (0.4f), centre.x, centre.y - r,
                                     colours::steel, centre.x, centre.y + r, false);
    }

    void paintBatBody (juce::Graphics& g, juce::Point<float> centre, float r, bool on)
    {
        g.setColour (colours::steelDark);
        // A base plate 4.4 r wide and 2.4 r tall behind the nut.
        g.fillRoundedRectangle (juce::Rectangle<float> (4.4f * r, 2.4f * r).withCentre (centre), 0.4f * r);

        juce::Path nut;
        for (int k = 0; k < 6; ++k)
        {
            // Corners every 60 degrees, the first straight above the centre, give a hexagon of
            // radius r with a point at the top.
            const float a = (float) k * juce::MathConstants<float>::pi / 3.0f;
            const juce::Point<float> corner { centre.x + r * std::sin (a), centre.y - r * std::cos (a) };
            if (k == 0)
                nut.startNewSubPath (corner);
            else
                nut.lineTo (corner);
        }
        nut.closeSubPath();
        g.setGradientFill (juce::ColourGradient (colours::chrome, centre.x - r, centre.y - r,
                                                 colours::steel, centre.x + r, centre.y + r, false));
        g.fillPath (nut);

        // The lever leans towards the side of the legend that is in force.
        const float lean = on ? r : -r;
        // The tip sits 1.9 r to the right when on, under the right-hand on legend, and to the left
        // when off, and 0.5 r above the centre.
        const juce::Point<float> tip { centre.x + 1.9f * lean, centre.y - 0.5f * r };
        const juce::Point<float> shadowOffset { 2.0f, 3.0f };

        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x66));
        // The shadow is moved 2 right and 3 down, like the other control shadows, and drawn
        // slightly thicker than the lever.
        g.drawLine ({ centre + shadowOffset, tip + shadowOffset }, 0.55f * r);

        g.setGradientFill (leverGradient (centre, r));
        g.drawLine ({ centre, tip }, 0.5f * r);
        const float ball = 0.42f * r;
        g.fillEllipse (tip.x - ball, tip.y - ball, 2.0f * ball, 2.0f * ball);
    }
}

RockerSwitch::RockerSwitch (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, const juce::String& label)
    : juce::Button (label)
{
    setUpSwitch (*this, label);
    attachment = attachSwitch (*this, state, parameterID);
}

// With no attachment the toggle state belongs to the switch alone.
RockerSwitch::RockerSwitch (const juce::String& label)
    : juce::Button (label)
{
    setUpSwitch (*this, label);
}

RockerSwitch::~RockerSwitch() = default;

void RockerSwitch::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const float width = (float) getWidth();
    const float height = (float) getHeight();
    const bool on = getToggleState();

    // The host's highlight, on hover, lights the tape.
    drawLabelTape (g, tapeArea (getLocalBounds().toFloat()), getButtonText(), shouldDrawButtonAsHighlighted);

    const float bodyHeight = switchBodyHeight (height);
    // The lamp's radius is 8% of the smaller of body height and width; its strip is 3.2 radii,
    // capped at the body. A 43-tall, 50-wide body gives a radius of 3.44 and a strip of 11.
    const float lampRadius = 0.08f * juce::jmin (bodyHeight, width);
    const float lampStrip = juce::jmin (bodyHeight, 3.2f * lampRadius);
    theme::drawBulb (g, { 0.5f * width, 0.5f * lampStrip }, lampRadius, colours::alarm, on ? 1.0f : 0.0f);

    // The rocker takes what is left of the body below the lamp strip.
    paintRockerBody (g, { 0.0f, lampStrip, width, bodyHeight - lampStrip }, on);
}

//==============================================================================
BatSwitch::BatSwitch (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, const juce::String& label,
                      const juce::String& offTextToUse, const juce::String& onTextToUse)
    : juce::Button (label), offText (offTextToUse), onText (onTextToUse)
{
    setUpSwitch (*this, label);
    attachment = attachSwitch (*this, state, parameterID);
}

BatSwitch::~BatSwitch() = default;

void BatSwitch::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const float width = (float) getWidth();
    const float height = (float) getHeight();
    const bool on = getToggleState();

    drawLabelTape (g, tapeArea (getLocalBounds().toFloat()), getButtonText(), shouldDrawButtonAsHighlighted);

    const float bodyHeight = switchBodyHeight (height);
    // The legend is at most 16 pixels or 30% of the body; off sits on the left half, on on the
    // right, and the one in force is in the alarm colour.
    const float legendHeight = juce::jmin (16.0f, 0.3f * bodyHeight);
    const auto inForce = colours::alarm;
    const auto idle = colours::paper.withAlpha ((juce::uint8) 0x73);

    g.setFont (theme::posterFont (0.95f * legendHeight));
    g.setColour (on ? idle : inForce);
    drawFittedLine (g, offText, { 0.0f, 0.0f, 0.5f * width, legendHeight }, 0.6f);
    g.setColour (on ? inForce : idle);
    drawFittedLine (g, onText, { 0.5f * width, 0.0f, 0.5f * width, legendHeight }, 0.6f);

    const float body = bodyHeight - legendHeight;
    const juce::Point<float> centre { 0.5f * width, legendHeight + 0.5f * body };
    // The base plate is 4.4 r wide and r is 22% of the smaller dimension, so the plate spans 96.8%
    // of it and fits across the width.
    paintBatBody (g, centre, 0.22f * juce::jmin (body, width), on);
}

//==============================================================================
ChoiceSelector::ChoiceSelector (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                                const juce::String& titleToUse)
    : title (titleToUse)
{
    auto* parameter = state.getParameter (parameterID);

    // Only a choice parameter provides the item names; any other kind leaves the list empty and
    // the index at 0.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        items = choice->choices;

    setTooltip (tooltipName (parameter));
    neverTakeFocus (*this);

    if (parameter != nullptr)
    {
        // The attachment reports values in the parameter's own range, a choice's index, which is
        // rounded and clamped into the list before onChange hears it.
        attachment = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float value)
        {
            index = items.isEmpty() ? 0 : juce::jlimit (0, items.size() - 1, juce::roundToInt (value));
            repaint();

            if (onChange)
                onChange (index);
        });
        // Brings the index into line with the parameter's current value at construction.
        attachment->sendInitialUpdate();
    }
}

ChoiceSelector::ChoiceSelector (const juce::String& titleToUse, const juce::StringArray& itemsToUse)
    : items (itemsToUse), title (titleToUse)
{
    neverTakeFocus (*this);
}

ChoiceSelector::~ChoiceSelector() = default;

void ChoiceSelector::setIndex (int newIndex)
{
    // An empty list gives min(newIndex, −1), which the max lifts to 0; unlike choose, this does
    // not call onChange.
    index = juce::jmax (0, juce::jmin (newIndex, items.size() - 1));
    repaint();
}

void ChoiceSelector::setItemText (int itemIndex, const juce::String& text)
{
    // An index out of range or an unchanged text is ignored, sparing a repaint.
    if (! juce::isPositiveAndBelow (itemIndex, items.size()) || items[itemIndex] == text)
        return;

    items.set (itemIndex, text);
    repaint();
}

void ChoiceSelector::addMenuAction (const juce::String& text, std::function<void()> action)
{
    menuActions.emplace_back (text, std::move (action));
}

void ChoiceSelector::step (int direction)
{
    const int n = items.size();

    if (n == 0)
        return;

    // C++'s % can be negative, hence the + n: with index 0, direction −1 and 5 items, (−1 % 5 + 5)
    // % 5 = 4, wrapping to the last item.
    choose (((index + direction) % n + n) % n);
}

void ChoiceSelector::choose (int newIndex)
{
    // The new index goes through the parameter as a whole gesture; setting it here as well would
    // fire onChange twice.
    if (attachment != nullptr)
    {
        // The parameter's callback updates the index and reports it.
        attachment->setValueAsCompleteGesture ((float) newIndex);
        return;
    }

    // Unbound, the index is clamped locally; an empty list gives 0.
    index = juce::jlimit (0, juce::jmax (0, items.size() - 1), newIndex);
    repaint();

    if (onChange)
        onChange (index);
}

void ChoiceSelector::showMenu()
{
    const int n = items.size();

    if (n == 0)
        return;

    juce::PopupMenu menu;
    // Menu IDs run from 1, because a result of 0 means the menu was dismissed; the current item is
    // ticked.
    for (int i = 0; i < n; ++i)
        menu.addItem (i + 1, items[i], true, i == index);

    // Actions follow the choices, numbered on from them.
    if (! menuActions.empty())
        menu.addSeparator();
    // With 5 items, the actions get IDs 6, 7 and so on.
    for (size_t a = 0; a < menuActions.size(); ++a)
        menu.addItem (n + 1 + (int) a, menuActions[a].first);

    // The menu is asynchronous, so the selector may be gone when it answers; n is the item count
    // when the menu opened.
    showPosterMenu (menu, *this,
                        [safeThis = juce::Component::SafePointer<ChoiceSelector> (this), n] (int result)
                        {
                            if (safeThis == nullptr || result == 0)
                                return;

                            if (result > n)
                            {
                                // The action index is checked against the list as it stands when
                                // the menu answers.
                                if (const auto action = (size_t) (result - n - 1); action < safeThis->menuActions.size())
                                    if (auto run = safeThis->menuActions[action].second)
                                        run();
                                return;
                            }

                            // For results 1 to n this gives result − 1, the item's index.
                            safeThis->choose ((result + n - 1) % n);
                        });
}

juce::Rectangle<float> ChoiceSelector::boxBounds() const
{
    const float height = (float) getHeight();
    // With the same 17-pixel reserve as the slider, an 80-tall selector has a 63-pixel area and a
    // 40-pixel box at y = 21.
    const float area = height - juce::jmin ((float) controlTapeReserve, height);
    const float boxHeight = juce::jmin (40.0f, area);
    // At the foot of the control area, just above the tape, level with the knobs beside it.
    return { 0.0f, juce::jmax (0.0f, area - boxHeight - boxGapAboveTape), (float) getWidth(), boxHeight };
}

float ChoiceSelector::arrowWidth() const
{
    // Each arrow zone is 15% of the width or 70% of the box's height, whichever is smaller.
    return juce::jmin (0.15f * (float) getWidth(), 0.7f * boxBounds().getHeight());
}

void ChoiceSelector::mouseDown (const juce::MouseEvent& e)
{
    const float aw = arrowWidth();

    // Only x decides, so clicks anywhere down the outer zones, tape included, step; the middle
    // opens the menu.
    if (e.position.x < aw)
        step (-1);
    else if (e.position.x > (float) getWidth() - aw)
        step (+1);
    else
        showMenu();
}

void ChoiceSelector::mouseEnter (const juce::MouseEvent&)
{
    pointerInside = true;
    repaint();
}

void ChoiceSelector::mouseExit (const juce::MouseEvent&)
{
    pointerInside = false;
    repaint();
}

void ChoiceSelector::paint (juce::Graphics& g)
{
    drawLabelTape (g, tapeArea (getLocalBounds().toFloat()), title, pointerInside);

    const auto box = boxBounds();
    const float aw = arrowWidth();

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x66));
    g.fillRoundedRectangle (box.translated (2.0f, 3.0f), 5.0f);
    g.setGradientFill (juce::ColourGradient (colours::chrome, 0.0f, box.getY(), colours::steel, 0.0f, box.getBottom(), false));
    g.fillRoundedRectangle (box, 5.0f);

    const auto window = box.reduced (3.0f);
    g.setColour (colours::ink);
    g.fillRoundedRectangle (window, 3.0f);

    // The arrows are 0.22 of the window's height in half-size, centred 0.45 of the arrow zone in
    // from each side and pointing outwards.
    const float a = 0.22f * window.getHeight();
    const float cy = window.getCentreY();
    const float lx = window.getX() + 0.45f * aw;
    const float rx = window.getRight() - 0.45f * aw;
    juce::Path arrows;
    arrows.addTriangle (lx + 0.6f * a, cy - a, lx + 0.6f * a, cy + a, lx - 0.7f * a, cy);
    arrows.addTriangle (rx - 0.6f * a, cy - a, rx - 0.6f * a, cy + a, rx + 0.7f * a, cy);
    g.setColour (pointerInside ? colours::blood.brighter (0.4f) : colours::blood);
    g.fillPath (arrows);

    // On an empty list the index is 0 and a JUCE StringArray gives an empty string for it, so
    // nothing is written.
    const auto text = items[index].toUpperCase();
    // Clear of the arrows, whose inner edges lie 0.45 aw + 0.6 a in from the window's sides.
    const float inset = juce::jmax (0.85f * aw, 0.45f * aw + 0.6f * a + textGapFromArrows);
    const juce::Rectangle<float> textBox { window.getX() + inset, window.getY(),
                                           juce::jmax (0.0f, window.getWidth() - 2.0f * inset), window.getHeight() };
    auto font = theme::posterFont (0.62f * window.getHeight());
    const float textWidth = font.getStringWidthFloat (text);

    // Text too wide shrinks in proportion: a 130-wide text in a 100-wide box gets 96 / 130 of the
    // font height.
    if (textWidth > textBox.getWidth() - 4.0f)
        font = font.withHeight (font.getHeight() * juce::jmax (0.0f, textBox.getWidth() - 4.0f) / textWidth);

    g.setFont (font);
    // A faint copy one pixel lower sits under the full-colour text as a glow.
    g.setColour (colours::alarm.withAlpha ((juce::uint8) 0x40));
    drawFittedLine (g, text, textBox.translated (0.0f, 1.0f), 0.5f);
    g.setColour (colours::alarm);
    drawFittedLine (g, text, textBox, 0.5f);
}
}
