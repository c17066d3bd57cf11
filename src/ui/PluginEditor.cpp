#include "ui/PluginEditor.h"

#include <cmath>

const juce::Identifier ZorvaneAudioProcessorEditor::widthSetting { "editorWidth" };
const juce::Identifier ZorvaneAudioProcessorEditor::animationSetting { "animation" };

namespace
{
    int heightForWidth (int width)
    {
        return juce::roundToInt ((double) width / ZorvaneAudioProcessorEditor::aspectRatio);
    }

    int clampWidth (int width)
    {
        return juce::jlimit (ZorvaneAudioProcessorEditor::minimumWidth, ZorvaneAudioProcessorEditor::maximumWidth, width);
    }
}

//==============================================================================
ZorvaneAudioProcessorEditor::PosterView::PosterView (ZorvaneAudioProcessorEditor& owner, ZorvaneAudioProcessor& processorToUse,
                                                     juce::MidiKeyboardState& keyboard)
    : processor (processorToUse)
{
    // The widgets that the editor and the keyboard state wire up join the poster later.
    juce::ignoreUnused (owner, keyboard);
}

void ZorvaneAudioProcessorEditor::PosterView::tick (float dt, bool animate, int frame)
{
    // The live displays (scope, meter, lamps, keyboard lights, marquee) are fed from here.
    juce::ignoreUnused (dt, animate, frame);
}

void ZorvaneAudioProcessorEditor::PosterView::setAnimated (bool shouldAnimate)
{
    animated = shouldAnimate;
}

void ZorvaneAudioProcessorEditor::PosterView::showZoomIndex (int index)
{
    shownZoomIndex = juce::jlimit (0, (int) zoomLevels.size() - 1, index);
}

void ZorvaneAudioProcessorEditor::PosterView::paint (juce::Graphics& g)
{
    backgroundCache.draw (g, getLocalBounds(), [] (juce::Graphics& background)
    {
        background.fillAll (theme::colours::paper);
    });
}

//==============================================================================
ZorvaneAudioProcessorEditor::ZorvaneAudioProcessorEditor (ZorvaneAudioProcessor& p)
    : juce::AudioProcessorEditor (&p), processorRef (p)
{
    setLookAndFeel (&lookAndFeel);

    poster = std::make_unique<PosterView> (*this, processorRef, keyboardState);
    poster->setBounds (0, 0, designWidth, designHeight);
    addAndMakeVisible (*poster);

    keyboardState.addListener (this);

    animationEnabled = (bool) processorRef.getUiSetting (animationSetting, true);
    poster->setAnimated (animationEnabled);

    const int storedWidth = (int) processorRef.getUiSetting (widthSetting, designWidth);

    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    getConstrainer()->setFixedAspectRatio (aspectRatio);

    const int width = clampWidth (storedWidth);
    setSize (width, heightForWidth (width));
    sizeRestored = true;

    lastTickMs = juce::Time::getMillisecondCounterHiRes();
    startTimer (frameIntervalMs);
}

ZorvaneAudioProcessorEditor::~ZorvaneAudioProcessorEditor()
{
    stopTimer();
    keyboardState.removeListener (this);
    poster.reset();
    setLookAndFeel (nullptr);
}

void ZorvaneAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Rounding the height can leave a sliver below the scaled poster.
    g.fillAll (theme::colours::ink);
}

void ZorvaneAudioProcessorEditor::resized()
{
    if (poster == nullptr)
        return;

    const float scale = (float) getWidth() / (float) designWidth;
    poster->setTransform (juce::AffineTransform::scale (scale));

    if (sizeRestored)
        processorRef.setUiSetting (widthSetting, getWidth());

    poster->showZoomIndex (nearestZoomIndex (scale));
}

void ZorvaneAudioProcessorEditor::requestZoom (int zoomIndex)
{
    const auto level = zoomLevels[(size_t) juce::jlimit (0, (int) zoomLevels.size() - 1, zoomIndex)];
    const int width = clampWidth (juce::roundToInt (level * (float) designWidth));
    setSize (width, juce::roundToInt ((double) width * designHeight / designWidth));
}

void ZorvaneAudioProcessorEditor::setAnimationEnabled (bool shouldAnimate)
{
    animationEnabled = shouldAnimate;
    processorRef.setUiSetting (animationSetting, shouldAnimate);

    if (poster != nullptr)
        poster->setAnimated (shouldAnimate);
}

int ZorvaneAudioProcessorEditor::nearestZoomIndex (float scale)
{
    int nearest = 0;

    for (int i = 1; i < (int) zoomLevels.size(); ++i)
        if (std::abs (zoomLevels[(size_t) i] - scale) < std::abs (zoomLevels[(size_t) nearest] - scale))
            nearest = i;

    return nearest;
}

float ZorvaneAudioProcessorEditor::frameSeconds (double elapsedMs)
{
    return juce::jlimit (0.0f, maximumFrameSeconds, (float) (elapsedMs * 0.001));
}

juce::MidiMessage ZorvaneAudioProcessorEditor::keyboardNoteMessage (bool isNoteOn, int midiChannel, int midiNoteNumber, float velocity)
{
    const int channel = juce::jlimit (1, 16, midiChannel);
    const int note = midiNoteNumber & 0x7f;
    const float level = juce::jlimit (0.0f, 1.0f, velocity);

    return isNoteOn ? juce::MidiMessage::noteOn (channel, note, level)
                    : juce::MidiMessage::noteOff (channel, note, level);
}

void ZorvaneAudioProcessorEditor::handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity)
{
    processorRef.postUiMidi (keyboardNoteMessage (true, midiChannel, midiNoteNumber, velocity));
}

void ZorvaneAudioProcessorEditor::handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity)
{
    processorRef.postUiMidi (keyboardNoteMessage (false, midiChannel, midiNoteNumber, velocity));
}

void ZorvaneAudioProcessorEditor::timerCallback()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    const float dt = frameSeconds (now - lastTickMs);
    lastTickMs = now;
    ++frameCounter;

    poster->tick (dt, animationEnabled, frameCounter);
}
