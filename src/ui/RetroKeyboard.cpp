/*
 * Extends the framework's keyboard with custom key painting and computer-keyboard controls for
 * octave and velocity. Host-held notes arrive as two atomic 64-bit words; refreshHostNotes copies
 * them into a bitset that the draw functions read, so a key lights when either the user or the
 * host holds it. An octave change releases held notes, then moves the typing base octave, the
 * available range and the visible range together through lowestNoteFor. KeyboardReadout keeps a
 * reference to the keyboard and reads its octave and velocity on each paint.
 */
#include "ui/RetroKeyboard.h"

#include "ui/Controls.h"
#include "ui/Theme.h"

namespace
{
    namespace colours = theme::colours;

    constexpr int highestNote = 127;
    // Upper clamp for lowestNoteFor: octave 10 gives 96 and octave 11 would give 108, clamped to
    // 96.
    constexpr int highestLowestNote = 96;
    constexpr float keyCorner = 2.0f;
    constexpr float frontLip = 2.5f;
    // nextFloat is uniform in [0, 1), so about 35% of white keys carry a stain.
    constexpr float stainChance = 0.35f;

    constexpr juce::juce_wchar octaveDownKey = 'z';
    constexpr juce::juce_wchar octaveUpKey = 'x';
    constexpr juce::juce_wchar velocityDownKey = 'c';
    constexpr juce::juce_wchar velocityUpKey = 'v';

    // Each key yellows in its own way, the same on every repaint.
    juce::Colour ageTint (juce::Random& random)
    {
        // The tint sits between 25% and 70% of the way from ivory towards aged ivory.
        return colours::ivory.interpolatedWith (colours::ivoryAged, 0.25f + 0.45f * random.nextFloat());
    }

    void paintStain (juce::Graphics& g, juce::Random& random, juce::Rectangle<float> body)
    {
        if (random.nextFloat() >= stainChance)
            return;

        // Four draws in a fixed order after ageTint's one, so a key seeded the same way gets the
        // same stain each time.
        const float u3 = random.nextFloat();
        const float u4 = random.nextFloat();
        const float u5 = random.nextFloat();
        const float u6 = random.nextFloat();

        g.setColour (colours::paperDark.withAlpha ((juce::uint8) 0x59));
        // The stain's left edge lands near a random x across the key, its top between 40% and 90%
        // of the key's height, and it measures 5 to 9 px by 3 to 6 px.
        g.fillEllipse (body.getX() + u3 * body.getWidth() - 3.0f, body.getY() + (0.4f + 0.5f * u4) * body.getHeight() - 2.0f,
                       5.0f + 4.0f * u5, 3.0f + 3.0f * u6);
    }

    void paintOctaveLabel (juce::Graphics& g, int note, juce::Rectangle<float> body)
    {
        g.setColour (colours::ink.withAlpha ((juce::uint8) 0x99));
        g.setFont (theme::typewriterFont (juce::jmin (11.0f, 0.6f * body.getWidth())));
        const auto area = body.reduced (1.0f, 4.0f);
        // MIDI note 60 reads "C4" (60 / 12 - 1); the label fills the bottom 12 px of the inset
        // key, or all of it when the key is shorter.
        g.drawText ("C" + juce::String (note / 12 - 1), area.withTrimmedTop (juce::jmax (0.0f, area.getHeight() - 12.0f)),
                    juce::Justification::centred, false);
    }
}

//==============================================================================
RetroKeyboard::RetroKeyboard (juce::MidiKeyboardState& state, const std::atomic<std::uint64_t>* hostNotesToUse)
    : juce::MidiKeyboardComponent (state, juce::KeyboardComponentBase::horizontalKeyboard),
      hostNotes (hostNotesToUse)
{
    // The typing keys start at 12 times the octave, so start octave 5 puts them at note 60.
    setKeyPressBaseOctave (octave);
    // false: every note uses the chosen velocity step, not the mouse position on the key.
    setVelocity (getVelocity(), false);
    setScrollButtonsVisible (false);
    // For octave 5 the range runs from note 36 to 127.
    setAvailableRange (lowestNoteFor (octave), highestNote);

    setColour (whiteNoteColourId, colours::ivory);
    setColour (keySeparatorLineColourId, colours::ink);
    setColour (shadowColourId, juce::Colours::black.withAlpha ((juce::uint8) 0x66));
    setColour (upDownButtonBackgroundColourId, colours::ink);
}

int RetroKeyboard::lowestNoteFor (int octaveNumber)
{
    // Octave 5 gives 36; octave 1 gives -12, clamped to 0.
    return juce::jmin (highestLowestNote, juce::jmax (0, 12 * octaveNumber - 24));
}

void RetroKeyboard::refreshHostNotes()
{
    if (hostNotes == nullptr)
        return;

    for (int word = 0; word < 2; ++word)
    {
        // Each word is read on its own with relaxed ordering; a snapshot across both words may mix
        // two moments, which at most delays a key's light by one refresh.
        const auto bits = hostNotes[word].load (std::memory_order_relaxed);

        for (int bit = 0; bit < 64; ++bit)
        {
            // Word 1, bit 0 is note 64.
            const int note = 64 * word + bit;
            const bool held = ((bits >> bit) & 1u) != 0;

            // Only keys whose state changed are repainted, and only when they lie in the
            // keyboard's current range.
            if (hostHeld[(size_t) note] != held)
            {
                hostHeld[(size_t) note] = held;

                if (getRangeStart() <= note && note <= getRangeEnd())
                    repaint (getRectangleForKey (note).getSmallestIntegerContainer());
            }
        }
    }
}

bool RetroKeyboard::keyPressed (const juce::KeyPress& key)
{
    // With Ctrl, Alt or Command the letters are the editor's shortcuts (Ctrl+Z undoes), not
    // the instrument's.
    const auto mods = key.getModifiers();
    if (mods.isCommandDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    // Lowercased so the match holds whichever case the key code carries.
    switch (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode()))
    {
        // Clamped to 1..9: at octave 1 this yields 1 again, and shiftOctave returns without
        // touching anything.
        case octaveDownKey:   shiftOctave (juce::jmin (highestOctave, juce::jmax (lowestOctave + 1, octave) - 1)); return true;
        // At octave 9 this yields 9, so nothing changes.
        case octaveUpKey:     shiftOctave (juce::jmin (highestOctave - 1, juce::jmax (0, octave)) + 1); return true;
        // At index 0 the index stays 0; stepVelocity still runs and calls onChange.
        case velocityDownKey: stepVelocity (juce::jmax (1, velocityIndex) - 1); return true;
        case velocityUpKey:   stepVelocity (juce::jmin ((int) velocities.size() - 1, velocityIndex + 1)); return true;
        // Any other key goes to the framework, which plays notes from the typing rows.
        default:              return juce::MidiKeyboardComponent::keyPressed (key);
    }
}

void RetroKeyboard::shiftOctave (int newOctave)
{
    if (newOctave == octave)
        return;

    // Held notes are released as on a loss of focus, under the old mapping, so none hangs
    // when the keys move.
    focusLost (focusChangedDirectly);

    octave = newOctave;
    setKeyPressBaseOctave (octave);
    setAvailableRange (lowestNoteFor (octave), highestNote);
    // The view follows downwards too, where the framework would keep its old first key.
    setLowestVisibleKey (lowestNoteFor (octave));
    repaint();

    if (onChange)
        onChange();
}

void RetroKeyboard::stepVelocity (int newIndex)
{
    velocityIndex = newIndex;
    // Applied with the same false flag as in the constructor, so the step's value drives every new
    // note.
    setVelocity (getVelocity(), false);

    if (onChange)
        onChange();
}

void RetroKeyboard::drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area,
                                   bool isDown, bool isOver, juce::Colour, juce::Colour)
{
    // A key held by the host is drawn exactly as if pressed on screen.
    const bool down = isDown || isHeldByHost (note);
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // A pressed key fills its full height; a raised one leaves a frontLip strip for the lip
    // painted below.
    const juce::Rectangle<float> body { x + 0.6f, y, juce::jmax (0.0f, w - 1.2f), down ? h : h - frontLip };

    // Seeded from the note alone, so ageTint and paintStain draw the same numbers on every repaint
    // and keys don't flicker.
    juce::Random random ((juce::int64) (31 * note + 7));
    const auto tint = ageTint (random);

    g.setGradientFill (juce::ColourGradient (tint.brighter (0.05f), body.getX(), body.getY(),
                                             tint.darker (down ? 0.25f : 0.08f), body.getX(), body.getBottom(), false));
    g.fillRoundedRectangle (body, keyCorner);

    paintStain (g, random, body);

    if (down)
    {
        // A red glow rising from the front of a pressed key.
        g.setGradientFill (juce::ColourGradient (colours::blood.withAlpha (0.0f), body.getX(), body.getY() + 0.3f * body.getHeight(),
                                                 colours::blood.withAlpha ((juce::uint8) 0xA6), body.getX(), body.getBottom(), false));
        g.fillRoundedRectangle (body, keyCorner);
    }
    else
    {
        if (isOver)
        {
            g.setColour (colours::alarm.withAlpha ((juce::uint8) 0x2E));
            g.fillRoundedRectangle (body, keyCorner);
        }

        g.setColour (colours::ivoryAged.darker (0.45f));
        // The darker lip under a raised key's body, missing on a pressed key to make it look
        // pushed in.
        g.fillRect (body.getX(), y + h - frontLip, body.getWidth(), frontLip);
    }

    g.setColour (colours::ink.withAlpha ((juce::uint8) 0x8C));
    g.drawRoundedRectangle (body, keyCorner, 0.8f);

    // Only the Cs are labelled, one per octave.
    if (note % 12 == 0)
        paintOctaveLabel (g, note, body);
}

void RetroKeyboard::drawBlackNote (int note, juce::Graphics& g, juce::Rectangle<float> area,
                                   bool isDown, bool isOver, juce::Colour)
{
    const bool down = isDown || isHeldByHost (note);
    const juce::Rectangle<float> body { area.getX() + 0.5f, area.getY(),
                                        juce::jmax (0.0f, area.getWidth() - 1.0f), juce::jmax (0.0f, area.getHeight() - 1.0f) };

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
    // A translucent shadow offset down and right, under the key body.
    g.fillRoundedRectangle (body.translated (1.5f, 1.5f), keyCorner);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF3A2A22), body.getTopLeft(),
                                             juce::Colour (0xFF0D0806), body.getBottomRight(), false));
    g.fillRoundedRectangle (body, keyCorner);

    const float inset = 0.14f * body.getWidth();
    // The cap is inset 14% on each side and lengthens from 88% to 94% of the key when pressed.
    const juce::Rectangle<float> cap { body.getX() + inset, body.getY(), juce::jmax (0.0f, body.getWidth() - 2.0f * inset),
                                       juce::jmax (0.0f, body.getHeight() * (down ? 0.94f : 0.88f)) };
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF4B3A30), cap.getX(), cap.getY(),
                                             juce::Colour (0xFF17100C), cap.getX(), cap.getBottom(), false));
    g.fillRoundedRectangle (cap, 1.5f);

    if (down || isOver)
    {
        // A strong red wash when pressed, a faint amber one on hover.
        g.setColour (down ? colours::blood.withAlpha ((juce::uint8) 0xBF) : colours::alarm.withAlpha ((juce::uint8) 0x26));
        g.fillRoundedRectangle (cap, 1.5f);
    }
}

//==============================================================================
namespace
{
    constexpr float cardTitleHeight = 14.0f;
    constexpr float cardHintHeight = theme::smallestTextHeight + 3.0f;

    void paintReadoutCard (juce::Graphics& g, juce::Rectangle<float> card, const juce::String& title,
                           const juce::String& value, const juce::String& hint)
    {
        const float x = card.getX(), y = card.getY(), w = card.getWidth(), h = card.getHeight();
        // The title takes up to 14 px, the gap up to 3; the window gets what remains after the
        // hint strip and may come out negative, hence the clamps below.
        const float titleHeight = juce::jmin (cardTitleHeight, h);
        const float gap = juce::jmin (3.0f, h - titleHeight);
        const float windowHeight = h - titleHeight - gap - cardHintHeight;

        ui::drawLabelTape (g, { x, y, w, titleHeight }, title, false);

        const juce::Rectangle<float> window { x, y + titleHeight + gap, w, juce::jmax (0.0f, windowHeight) };
        g.setColour (colours::chrome.darker (0.2f));
        g.fillRoundedRectangle (window, 4.0f);
        g.setColour (colours::ink);
        g.fillRoundedRectangle (window.getX() + 2.5f, window.getY() + 2.5f,
                                juce::jmax (0.0f, window.getWidth() - 5.0f), juce::jmax (0.0f, window.getHeight() - 5.0f), 3.0f);

        g.setColour (colours::alarm);
        // The value's font follows the window: a 40 px window gives a 24.8 px font.
        g.setFont (theme::posterFont (0.62f * juce::jmax (0.0f, windowHeight)));
        g.drawText (value, window, juce::Justification::centred, false);

        g.setColour (colours::paper.withAlpha ((juce::uint8) 0xCC));
        g.setFont (theme::typewriterFont (theme::smallestTextHeight));
        g.drawText (hint, juce::Rectangle<float> (x, window.getBottom(), w, cardHintHeight), juce::Justification::centred, false);
    }
}

KeyboardReadout::KeyboardReadout (const RetroKeyboard& keyboardToShow)
    : keyboard (keyboardToShow)
{
    // Lets clicks pass through to whatever lies beneath.
    setInterceptsMouseClicks (false, false);
}

juce::String KeyboardReadout::octaveText() const
{
    // Octave 5 reads "C4", matching the label on note 60, where the typing keys start.
    return "C" + juce::String (keyboard.getOctave() - 1);
}

juce::String KeyboardReadout::velocityText() const
{
    // Step 0.85 gives 107.95, shown as "108".
    return juce::String (juce::roundToInt (keyboard.getVelocity() * 127.0f));
}

void KeyboardReadout::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const int h = getHeight();
    // Integer halving: a height of 81 gives 40 to the top card's slot and 41 to the bottom one's.
    const float half = (float) (h / 2);

    const auto octaveHint = juce::String::fromUTF8 ("Z \xe2\x97\x80  \xe2\x96\xb6 X");
    const auto velocityHint = juce::String::fromUTF8 ("C \xe2\x97\x80  \xe2\x96\xb6 V");

    // Each card is inset 2 px at the sides and 3 px from its slot's top, and is 6 px shorter than
    // its slot.
    paintReadoutCard (g, { 2.0f, 3.0f, juce::jmax (0.0f, w - 4.0f), juce::jmax (0.0f, half - 6.0f) },
                      "OCTAVE", octaveText(), octaveHint);
    paintReadoutCard (g, { 2.0f, half + 3.0f, juce::jmax (0.0f, w - 4.0f), juce::jmax (0.0f, (float) h - half - 6.0f) },
                      "VELOCITY", velocityText(), velocityHint);
}
