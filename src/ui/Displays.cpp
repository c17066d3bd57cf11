/*
 * Paints the three display widgets declared in Displays.h: an oscilloscope, a VU meter and a lamp.
 * The scope and the meter split their painting in two. paintStatic draws the bezel, the screen or
 * face, the grid and the scale, and hands that to a theme::ScaledImageCache, which resized()
 * invalidates. paint() then draws the live part (trace or needle) on top each time. The owner
 * drives all three once per frame: CrtScope::update copies the output ring and finds a trigger,
 * VuMeter::update steps the needle's spring, and IndicatorBulb::setLit sets the lamp level. The
 * scope repaints on every update; the meter and the lamp repaint only when the change would show.
 */
#include "ui/Displays.h"

#include "ui/Controls.h"

#include <cmath>

namespace
{
    namespace colours = theme::colours;

    constexpr float scopeCorner = 10.0f;
    constexpr float meterCorner = 8.0f;

    // The bakelite case shared by the scope and the meter.
    void paintBezel (juce::Graphics& g, juce::Rectangle<float> bounds, float corner)
    {
        // Insets by 2 px on each side, but never by more than half the size, so a tiny component
        // still gets a rectangle with no negative size.
        const auto r = bounds.reduced (juce::jmin (2.0f, 0.5f * bounds.getWidth()), juce::jmin (2.0f, 0.5f * bounds.getHeight()));

        // The shadow is a half-opaque black copy shifted 3 px right and 4 px down. It is filled
        // before the case, so it shows only below and to the right of it.
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
        g.fillRoundedRectangle (r.translated (3.0f, 4.0f), corner);

        g.setGradientFill (juce::ColourGradient (colours::bakeliteHi, r.getTopLeft(), colours::bakelite, r.getBottomRight(), false));
        g.fillRoundedRectangle (r, corner);

        const auto highlight = r.reduced (juce::jmin (1.5f, 0.5f * r.getWidth()), juce::jmin (1.5f, 0.5f * r.getHeight()));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1F));
        g.drawRoundedRectangle (highlight, corner, 1.0f);

        constexpr float rivetInset = 5.28f;
        constexpr float rivetRadius = 2.4f;
        theme::drawCornerRivets (g, r, rivetInset, rivetRadius);
    }
}

//==============================================================================
namespace
{
    // Each sweep shows 20 ms of signal. That is 960 samples at 48 kHz, which is also the fallback
    // length used when the sample rate is not known.
    constexpr double scopeWindowSeconds = 0.02;
    constexpr int fallbackWindow = 960;
    constexpr int shortestWindow = 64;
    constexpr int longestWindow = 2048;
    constexpr int earliestTrigger = 1025;   // leaves the trigger search a bounded stretch
    // Samples are clamped to ±1 before this gain is applied, so any sample beyond about 0.56 runs
    // past the trace area and is cut off by its clip.
    constexpr float traceGain = 1.8f;
}

CrtScope::CrtScope()
{
    // Each frame rebuilds the path from tracePoints points, so room is reserved for them once, up
    // front.
    trace.preallocateSpace (3 * tracePoints + 4);
}

int CrtScope::windowLength (double sampleRate)
{
    // Truncates 20 ms of samples, then clamps. 44.1 kHz gives 882; 192 kHz gives 3840, which is
    // held to 2048; a rate of 0 or less gives 960.
    const int n = sampleRate > 0.0 ? (int) (scopeWindowSeconds * sampleRate) : fallbackWindow;
    return juce::jlimit (shortestWindow, longestWindow, n);
}

void CrtScope::update (const std::atomic<float>* ring, int writePosition, double sampleRate)
{
    if (ring != nullptr)
    {
        // Brings writePosition into 0 .. ringSize-1 even when it is negative or past the end (-1
        // gives 4095). That slot is copied to samples[0] and the rest follow in ring order, so the
        // slot just before it lands last. A null ring keeps the previous copy and only runs the
        // trigger search again.
        const int oldest = ((writePosition % ringSize) + ringSize) % ringSize;

        for (int i = 0; i < ringSize; ++i)
            samples[(size_t) i] = ring[(oldest + i) % ringSize].load (std::memory_order_relaxed);
    }

    const int n = windowLength (sampleRate);
    // When no crossing is found, the window is the last n samples of the copy.
    start = ringSize - n;

    // The newest rising zero crossing that still leaves a whole window after it.
    for (int i = ringSize - n; i >= earliestTrigger; --i)
    {
        // The search runs downward from ringSize - n, so the first hit is the latest start whose
        // window still fits. With n = 960 that is at most 2112 candidates, and i - 1 never goes
        // below 1024.
        if (samples[(size_t) i - 1] < 0.0f && samples[(size_t) i] >= 0.0f)
        {
            start = i;
            break;
        }
    }

    count = n;
    // When animated, each update picks a brightness between 0.9 and 1.0, and paintTrace scales
    // every stroke's alpha by it; this is the trace's flicker.
    brightness = animated ? 0.9f + 0.1f * random.nextFloat() : 1.0f;
    repaint();
}

void CrtScope::resized()
{
    cache.invalidate();
}

juce::Rectangle<float> CrtScope::screenArea() const
{
    // The screen sits 12 px in from each side and 10 px down from the top. Its bottom stops 22 px
    // above the component's bottom, leaving room for the name plate; both sizes clamp at zero.
    const float w = juce::jmax (0.0f, (float) getWidth() - 24.0f);
    const float h = juce::jmax (0.0f, juce::jmax (0.0f, (float) getHeight() - 20.0f) - 12.0f);
    return { 12.0f, 10.0f, w, h };
}

juce::Rectangle<float> CrtScope::traceArea() const
{
    const auto screen = screenArea();
    // The trace area lies 6 px inside the screen on every side, clear of the screen's rounded
    // corners and rim.
    return { 18.0f, 16.0f, juce::jmax (0.0f, screen.getWidth() - 12.0f), juce::jmax (0.0f, screen.getHeight() - 12.0f) };
}

void CrtScope::paintStatic (juce::Graphics& g)
{
    constexpr float screenCorner = 14.0f;
    const float width = (float) getWidth();
    const float height = (float) getHeight();

    paintBezel (g, getLocalBounds().toFloat(), scopeCorner);

    const auto screen = screenArea();
    g.setGradientFill (juce::ColourGradient (colours::radioDark.darker (0.6f), screen.getCentre(),
                                             juce::Colour (0xFF050A08), screen.getTopLeft(), true));
    g.fillRoundedRectangle (screen, screenCorner);

    g.setColour (colours::phosphor.withAlpha ((juce::uint8) 0x21));
    const float sw = screen.getWidth(), sh = screen.getHeight();

    // Draws seven vertical grid lines at eighths of the screen width and three horizontal ones at
    // quarters of its height, each stopping 4 px short of the rim. The size checks keep the line
    // lengths positive.
    if (sh > 8.0f)
        for (int k = 1; k <= 7; ++k)
            g.fillRect (std::round (12.0f + (float) k * sw / 8.0f), 14.0f, 1.0f, sh - 8.0f);

    if (sw > 8.0f)
        for (int k = 1; k <= 3; ++k)
            g.fillRect (16.0f, std::round (10.0f + (float) k * sh / 4.0f), sw - 8.0f, 1.0f);

    g.setColour (colours::ink);
    g.drawRoundedRectangle (screen, screenCorner, 2.0f);

    constexpr float plateWidth = 104.0f;
    constexpr float plateHeight = theme::smallestTextHeight + 2.0f;
    const float tape = juce::jmin (14.0f, height);
    // The brass plate is centred across the component. Vertically it is centred in a bottom strip
    // of up to 14 px and then raised 3 px.
    const juce::Rectangle<float> plate { 0.5f * (width - plateWidth), height - tape + 0.5f * (tape - plateHeight) - 3.0f, plateWidth, plateHeight };
    g.setColour (colours::brass);
    g.fillRect (plate);
    g.setColour (colours::ink);
    g.setFont (theme::typewriterFont (theme::smallestTextHeight));
    g.drawText ("OSCILLOSCOPE", plate, juce::Justification::centred, false);
}

void CrtScope::paintTrace (juce::Graphics& g)
{
    const auto area = traceArea();
    // Clipping here confines the trace, the scanlines and the glare to the trace area, including
    // any peaks the gain pushes past it.
    g.reduceClipRegion (area.toNearestInt());

    // count stays 0 until the first update, so before then only the screen overlays are drawn.
    if (count >= 2)
    {
        const float centreY = area.getY() + 0.5f * area.getHeight();
        const float halfHeight = 0.5f * area.getHeight();
        trace.clear();

        for (int i = 0; i < tracePoints; ++i)
        {
            // Spreads tracePoints points over the window's count samples, beginning at start. With
            // count 960, point 219 reads start + 959. The jmin keeps the index inside the array.
            const int index = juce::jmin (ringSize - 1, start + (int) ((float) (count - 1) * (float) i / (float) (tracePoints - 1)));
            const float v = traceGain * juce::jlimit (-1.0f, 1.0f, samples[(size_t) index]);
            const juce::Point<float> p { area.getX() + (float) i * area.getWidth() / (float) (tracePoints - 1), centreY - v * halfHeight };

            if (i == 0)
                trace.startNewSubPath (p);
            else
                trace.lineTo (p);
        }

        // Three strokes of the same path make the phosphor glow: a wide faint one, a medium one,
        // then a thin bright core. Each alpha is scaled by brightness.
        const juce::PathStrokeType glow (6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        g.setColour (colours::phosphor.withAlpha (0.12f * brightness));
        g.strokePath (trace, glow);
        g.setColour (colours::phosphor.withAlpha (0.30f * brightness));
        g.strokePath (trace, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (colours::phosphor.brighter (0.4f).withAlpha (brightness));
        g.strokePath (trace, juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    // Dark 1 px scanlines every 3 px cover the whole area. They are drawn after the trace, so they
    // cross it.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x2E));
    for (float y = area.getY(); y < area.getBottom(); y += 3.0f)
        g.fillRect (area.getX(), std::floor (y), area.getWidth(), 1.0f);

    // A white glare fades out by the middle of the area and is filled over its top 45%.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 0x1A), area.getTopLeft(),
                                             juce::Colours::transparentWhite,
                                             { area.getX(), area.getY() + 0.5f * area.getHeight() }, false));
    g.fillRect (area.withHeight (juce::jmax (0.0f, 0.45f * area.getHeight())));
}

void CrtScope::paint (juce::Graphics& g)
{
    // The cache is given paintStatic to draw the bezel, the screen, the grid and the plate. The
    // trace is painted fresh over that on every paint.
    cache.draw (g, getLocalBounds(), [this] (juce::Graphics& art) { paintStatic (art); });
    paintTrace (g);
}

//==============================================================================
namespace
{
    constexpr float vuOffsetDb = 14.0f;      // -14 dBFS RMS reads 0 VU
    // This reading is used for an RMS of zero, where log10 is undefined; positionOfReading clamps
    // it to vuFloor.
    constexpr float vuSilence = -46.0f;
    // Readings are clamped to this range before they become positions, so the needle can rest a
    // little beyond each end of the -20 .. +3 scale.
    constexpr float vuFloor = -22.0f;
    constexpr float vuCeiling = 4.0f;
    constexpr float vuScaleTop = 3.0f;
    constexpr float vuScaleBottomAmplitude = 0.1f; // -20 VU as an amplitude
    // The scale's ends stay inside the face with their figures.
    constexpr float needleSweep = 1.5f;
    constexpr float needleLeftmost = -0.75f;
    constexpr float figureDistance = 12.0f; // of a figure's centre from the arc
    constexpr float insideFigureNudge = 0.2f; // radians
    // The needle behaves as a mass on a spring. With stiffness 140 and damping 17, its natural
    // frequency is about 11.8 rad/s and its damping ratio about 0.72, so it overshoots slightly
    // before it settles. The motion is integrated in steps of about 4 ms, whatever the frame time.
    constexpr float substepSeconds = 0.004f;
    constexpr float springStiffness = 140.0f;
    constexpr float springDamping = 17.0f;

    struct ScaleMark
    {
        // One tick on the scale; a mark whose label is nullptr gets the tick only.
        float vu;
        const char* label;
        bool labelInside = false; // under the arc: the ends, where the face is too narrow above it
    };

    constexpr ScaleMark scaleMarks[] = {
        { -20.0f, "-20", true }, { -10.0f, "-10" }, { -7.0f, nullptr }, { -5.0f, "-5" }, { -3.0f, nullptr },
        { -2.0f, nullptr }, { -1.0f, nullptr }, { 0.0f, "0" }, { 1.0f, nullptr }, { 2.0f, nullptr }, { 3.0f, "+3", true },
    };

    juce::Point<float> pointAt (juce::Point<float> centre, float radius, float angle)
    {
        // Angles are measured from straight up and grow clockwise on screen, because y grows
        // downward.
        return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
    }
}

float VuMeter::positionOfReading (float vu)
{
    const float reading = juce::jlimit (vuFloor, vuCeiling, vu);
    const float top = std::pow (10.0f, vuScaleTop / 20.0f);
    // Maps the reading's amplitude linearly: -20 VU (amplitude 0.1) sits at 0 and +3 VU (about
    // 1.41) at 1. 0 VU lands at 0.9 / 1.3125, about 0.69, so the low end of the scale is cramped.
    // Clamping to -22 .. +4 first limits the result to about -0.016 .. 1.13.
    return (std::pow (10.0f, reading / 20.0f) - vuScaleBottomAmplitude) / (top - vuScaleBottomAmplitude);
}

float VuMeter::targetPosition (float rms)
{
    // An RMS of 0.2 is about -14 dBFS, which the 14 dB offset turns into 0 VU, or position 0.69.
    // Levels under -60 dBFS read as -46 VU, the same reading as silence. The result is then
    // clamped to -0.02 .. 1.04.
    const float reading = rms > 0.0f ? juce::jmax (-60.0f, 20.0f * std::log10 (rms)) + vuOffsetDb : vuSilence;
    return juce::jlimit (-0.02f, 1.04f, positionOfReading (reading));
}

float VuMeter::angleOf (float q)
{
    // The sweep is linear over 1.5 rad: position 0 is at -0.75 rad (about 43 degrees left), 1 is
    // at +0.75 rad and 0.5 points straight up.
    return needleSweep * q + needleLeftmost;
}

void VuMeter::update (float rms, float dt)
{
    const float target = targetPosition (rms);
    // A 60 Hz frame (dt ≈ 0.0167 s) gives four substeps of about 4.2 ms each. A dt under 4 ms
    // still takes one step of its full length.
    const int substeps = juce::jmax (1, (int) (dt / substepSeconds));
    const float h = dt / (float) substeps;

    for (int i = 0; i < substeps; ++i)
    {
        // Velocity is updated before position uses it, which is semi-implicit Euler.
        const float acceleration = springStiffness * (target - position) - springDamping * velocity;
        velocity += acceleration * h;
        position += velocity * h;
    }

    // The position is held within -0.04 .. 1.06, a little beyond the 0 .. 1 scale.
    position = juce::jlimit (-0.04f, 1.06f, position);

    // A needle at rest is not painted again.
    if (std::abs (position - paintedPosition) > unseenMove)
    {
        // paintedPosition starts at -1, so the first update always repaints.
        paintedPosition = position;
        repaint();
    }
}

void VuMeter::resized()
{
    cache.invalidate();
}

juce::Rectangle<float> VuMeter::faceArea() const
{
    // The ivory face is inset 9 px on every side; both sizes clamp at zero.
    return { 9.0f, 9.0f, juce::jmax (0.0f, (float) getWidth() - 18.0f), juce::jmax (0.0f, (float) getHeight() - 18.0f) };
}

juce::Point<float> VuMeter::pivot() const
{
    const auto face = faceArea();
    // The pivot lies below the face, 1.18 face heights down from its top. Only the needle's upper
    // part shows, and the scale is a shallow arc.
    return { face.getCentreX(), face.getY() + 1.18f * face.getHeight() };
}

void VuMeter::paintStatic (juce::Graphics& g)
{
    paintBezel (g, getLocalBounds().toFloat(), meterCorner);

    const auto face = faceArea();
    g.setGradientFill (juce::ColourGradient (colours::ivory, face.getCentreX(), face.getY(),
                                             colours::ivoryAged, face.getCentreX(), face.getBottom(), false));
    g.fillRoundedRectangle (face, 4.0f);

    const auto centre = pivot();
    // The scale's radius is 0.82 of the needle's length (0.98 face heights), so the needle's tip
    // reaches past the arc.
    const float radius = 0.98f * face.getHeight() * 0.82f;
    const float zeroAngle = angleOf (positionOfReading (0.0f));
    const juce::PathStrokeType thin (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    juce::Path arc;
    // The ink arc runs from -20 VU to 0 VU; a thicker red arc continues from there to +3 VU.
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, needleLeftmost, zeroAngle, true);
    g.setColour (colours::ink);
    g.strokePath (arc, thin);

    juce::Path redZone;
    redZone.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, zeroAngle, angleOf (1.0f), true);
    g.setColour (colours::blood);
    g.strokePath (redZone, juce::PathStrokeType (4.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    const auto figureFont = theme::typewriterFont (theme::smallestTextHeight);
    g.setFont (figureFont);

    for (const auto& mark : scaleMarks)
    {
        // Each tick runs 5 px outward from the arc at its reading's angle. Readings above 0 VU are
        // drawn red.
        const float angle = angleOf (positionOfReading (mark.vu));
        const auto colour = mark.vu > 0.0f ? colours::blood : colours::ink;
        g.setColour (colour);
        g.drawLine ({ pointAt (centre, radius, angle), pointAt (centre, radius + 5.0f, angle) }, 1.2f);

        if (mark.label != nullptr)
        {
            // A figure under the arc stands a little towards the middle, clear of the needle at rest.
            const float figureAngle = mark.labelInside ? angle - std::copysign (insideFigureNudge, angle) : angle;
            // -20 sits at -0.75 rad, so its figure goes at -0.55 rad; +3 goes at +0.55 rad. Both
            // stand 12 px inside the arc, while the other figures stand 12 px outside it. Each
            // text box is three figure heights wide and centred on that point.
            const auto labelCentre = pointAt (centre, radius + (mark.labelInside ? -figureDistance : figureDistance), figureAngle);
            const float h = figureFont.getHeight();
            g.drawText (mark.label, juce::Rectangle<float> (labelCentre.x - 1.5f * h, labelCentre.y - 0.5f * h, 3.0f * h, h),
                        juce::Justification::centred, false);
        }
    }

    g.setColour (colours::ink);
    g.setFont (theme::posterFont (18.0f));
    g.drawText ("VU", juce::Rectangle<float> (face.getX(), face.getY() + 0.48f * face.getHeight(), face.getWidth(), 20.0f),
                juce::Justification::centred, false);
}

void VuMeter::paint (juce::Graphics& g)
{
    cache.draw (g, getLocalBounds(), [this] (juce::Graphics& art) { paintStatic (art); });

    const auto face = faceArea();
    // The needle is clipped to the face, which hides the part between the face and the pivot below
    // it.
    g.reduceClipRegion (face.toNearestInt());

    const auto centre = pivot();
    // The tip is 0.98 face heights from the pivot, so an upright needle ends 0.2 face heights
    // below the face's top.
    const auto tip = pointAt (centre, 0.98f * face.getHeight(), angleOf (position));
    const juce::Point<float> shadowOffset { 2.0f, 1.0f };

    // The needle's shadow is a faint copy offset 2 px right and 1 px down. It is drawn first so
    // the needle covers it.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x40));
    g.drawLine ({ centre + shadowOffset, tip + shadowOffset }, 1.4f);
    g.setColour (colours::ink);
    g.drawLine ({ centre, tip }, 1.4f);

    // A glass glare lies over the face and needle, fading out towards a point 60% of the way
    // across the bottom edge.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 0x38), face.getTopLeft(),
                                             juce::Colours::transparentWhite,
                                             { face.getX() + 0.6f * face.getWidth(), face.getBottom() }, false));
    g.fillRoundedRectangle (face, 4.0f);
}

//==============================================================================
namespace
{
    // setLit repaints only when the level changes by more than levelStep. A lit, animated bulb
    // picks a level from 0.92 to 1.0 on each call.
    constexpr float levelStep = 0.01f;
    constexpr float flickerFloor = 0.92f;
}

IndicatorBulb::IndicatorBulb (const juce::String& labelToUse, juce::Colour colourToUse)
    : label (labelToUse), colour (colourToUse)
{
    // Neither the bulb nor any child of it takes mouse clicks.
    setInterceptsMouseClicks (false, false);
}

void IndicatorBulb::setLit (bool lit)
{
    float newLevel = 0.0f;

    if (lit)
        newLevel = animated ? flickerFloor + (1.0f - flickerFloor) * random.nextFloat() : 1.0f;

    // Switching between off and lit always passes this test. Among flicker levels, only jumps over
    // 0.01 repaint, so an unanimated bulb repaints only when it is switched.
    if (std::abs (newLevel - level) > levelStep)
    {
        level = newLevel;
        repaint();
    }
}

void IndicatorBulb::paint (juce::Graphics& g)
{
    const float width = (float) getWidth();
    const float height = (float) getHeight();
    // Tall enough for the tape's text to be the poster's smallest.
    const float tape = juce::jmin (std::ceil (theme::smallestTextHeight / 0.86f), height);
    const float above = height - tape;

    // The bulb is centred in the space above the tape, with a radius of a fifth of that space's
    // smaller side. The tape is highlighted whenever the bulb is lit, since lit levels are at
    // least 0.92.
    theme::drawBulb (g, { 0.5f * width, 0.5f * above }, 0.2f * juce::jmin (above, width), colour, level);
    ui::drawLabelTape (g, { 0.0f, above, width, tape }, label, level > 0.5f);
}
