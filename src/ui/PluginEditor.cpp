/*
 * The plugin's editor draws a fixed-size poster view and scales it to the window width, keeping
 * the window in a fixed aspect ratio. It stores the chosen width and the animation switch as UI
 * settings in the processor. Notes from the on-screen keyboard go to the processor as MIDI
 * messages. A frame timer calls PosterView::tick, which reads the processor's meters and atomics
 * and updates the scope, lamps, captions and marquee. PosterView owns the four pages, their ticket
 * tabs, the preset bar, the vault and the prompt, and keeps keyboard focus on the keyboard so
 * typing plays notes.
 */
#include "ui/PluginEditor.h"

#include <cmath>

// Keys for the processor's UI settings: the editor width in pixels and the on/off state of
// animation.
const juce::Identifier ZorvaneAudioProcessorEditor::widthSetting { "editorWidth" };
const juce::Identifier ZorvaneAudioProcessorEditor::animationSetting { "animation" };

namespace
{
    // The height that keeps the fixed aspect ratio, rounded to the nearest pixel; each width the
    // editor applies is paired with this height.
    int heightForWidth (int width)
    {
        return juce::roundToInt ((double) width / ZorvaneAudioProcessorEditor::aspectRatio);
    }

    // Stored widths and zoom widths can fall outside the resize limits, so they are clamped to the
    // legal range before use.
    int clampWidth (int width)
    {
        return juce::jlimit (ZorvaneAudioProcessorEditor::minimumWidth, ZorvaneAudioProcessorEditor::maximumWidth, width);
    }
}

//==============================================================================
namespace
{
    namespace colours = theme::colours;

    // The inset is the margin on each side inside the tab's bounds. While the tab is held, the
    // ticket shifts down and right by the press offset and loses its shadow, so it looks pushed
    // in.
    constexpr float ticketInset = 4.0f;
    constexpr float ticketPressOffset = 1.5f;

    // The ticket's outline with a round notch bitten out of each end.
    juce::Path ticketOutline (float x0, float y0, float w, float h)
    {
        // Each notch is a half circle of radius 22% of the height, drawn as line segments 0.05 rad
        // apart (about 63 per half turn). For h = 30 the radius is 6.6, so the notch spans cy ±
        // 6.6.
        constexpr float notchStep = 0.05f;
        const float pi = juce::MathConstants<float>::pi;
        const float xr = x0 + w;
        const float r = 0.22f * h;
        const float cy = y0 + 0.5f * h;

        juce::Path p;
        p.startNewSubPath (x0, y0);
        p.lineTo (xr, y0);
        p.lineTo (xr, cy - r);

        // The arc is skipped when h is zero (so r is zero), where it would collapse into a run of
        // repeated points.
        if (r > 0.0f)
        {
            // a runs from 0 to -pi, which gives x = xr + r·sin(a) ≤ xr. The arc therefore bites
            // inward and reaches xr - r at mid-height before coming back out at cy + r.
            for (float a = 0.0f; a > -pi; a -= notchStep)
                p.lineTo (xr + r * std::sin (a), cy - r * std::cos (a));
            p.lineTo (xr, cy + r);
        }

        p.lineTo (xr, y0 + h);
        p.lineTo (x0, y0 + h);
        p.lineTo (x0, cy + r);

        if (r > 0.0f)
        {
            // The path now climbs the left edge. a runs from pi to 0, starting at (x0, cy + r) and
            // bulging in to x0 + r at mid-height.
            for (float a = pi; a > 0.0f; a -= notchStep)
                p.lineTo (x0 + r * std::sin (a), cy - r * std::cos (a));
            p.lineTo (x0, cy - r);
        }

        p.closeSubPath();
        return p;
    }
}

ZorvaneAudioProcessorEditor::TicketTab::TicketTab (const juce::String& name)
    : juce::Button (name)
{
    // The name is also set as the button text, because paintButton draws getButtonText.
    setButtonText (name);
}

void ZorvaneAudioProcessorEditor::TicketTab::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    // The geometry here repeats ticketOutline's so the stub, star and label line up with the
    // notches. For a 120×36 tab: w = 112, h = 30 (3 px margin top and bottom), r = 6.6, and the
    // perforation sits 24.6 px left of the right edge.
    const bool selected = getToggleState();
    const float d = isButtonDown ? ticketPressOffset : 0.0f;
    const float x0 = ticketInset + d;
    const float y0 = 3.0f + d;
    const float w = juce::jmax (0.0f, (float) getWidth() - 2.0f * ticketInset);
    const float h = juce::jmax (0.0f, (float) getHeight() - 6.0f);
    const float xr = x0 + w;
    const float r = 0.22f * h;
    const float cy = y0 + 0.5f * h;
    const auto outline = ticketOutline (x0, y0, w, h);

    // A selected tab is alarm coloured, a hovered one is paper and any other is dark paper. A
    // pressed tab is darkened 15% and drawn with no shadow.
    auto face = selected ? colours::alarm : (isMouseOver ? colours::paper : colours::paperDark);

    if (isButtonDown)
    {
        face = face.darker (0.15f);
    }
    else
    {
        g.setColour (colours::ink.withAlpha ((juce::uint8) 0x99));
        // The shadow is the same outline offset by 2 × 2.5 px and filled with translucent ink,
        // painted before the face.
        g.fillPath (outline, juce::AffineTransform::translation (2.0f, 2.5f));
    }

    g.setColour (face);
    g.fillPath (outline);
    g.setColour (colours::ink);
    // A selected ticket gets a thicker outline.
    g.strokePath (outline, juce::PathStrokeType (selected ? 2.0f : 1.2f));

    // The stub: a perforation and a star.
    const float px = xr - 0.22f * w;
    g.setColour (colours::ink.withAlpha ((juce::uint8) 0x80));
    // The perforation is 2 px dashes every 4 px, kept 3 px clear of the top and bottom edges.
    for (float y = y0 + 3.0f; y < y0 + h - 3.0f; y += 4.0f)
        g.fillRect (px, y, 1.0f, 2.0f);

    g.setColour (selected ? colours::blood : colours::ink.withAlpha ((juce::uint8) 0x8C));
    // The star is centred halfway between the perforation and the inner edge of the right notch,
    // with inner and outer radii of 11% and 26% of the height.
    g.fillPath (theme::starburst ({ px + (xr - r - px) * 0.5f, cy }, 0.11f * h, 0.26f * h, 5, 0.0f));

    g.setColour (selected ? colours::blood : colours::ink);
    g.setFont (theme::posterFont (0.72f * h));
    // The label runs from the left notch's inner edge to r short of the perforation, on one line,
    // squeezed horizontally to no less than 70%.
    g.drawFittedText (getButtonText(),
                      juce::Rectangle<float> (x0 + r, y0, juce::jmax (0.0f, px - x0 - 2.0f * r), h).toNearestInt(),
                      juce::Justification::centred, 1, 0.7f);
}

//==============================================================================
const char* const ZorvaneAudioProcessorEditor::PosterView::tabNames[numPages] { "SOUNDS", "SHAPE", "EFFECTS", "THE BOOTH" };

// The booth page starts with zoom index 1 (the 1.0 level); the editor corrects it in resized. The
// keyboard reads the processor's held-note mask, and the preset flows hand focus back to the
// keyboard when they finish.
ZorvaneAudioProcessorEditor::PosterView::PosterView (ZorvaneAudioProcessorEditor& editor, ZorvaneAudioProcessor& processorToUse,
                                                     juce::MidiKeyboardState& keyboardState)
    : keyboard (keyboardState, processorToUse.heldNoteMask.data()),
      boothPage (processorToUse.getState(), (bool) processorToUse.getUiSetting (animationSetting, true), 1),
      processor (processorToUse),
      dangerLamp ("DANGER!", colours::blood),
      signalLamp ("SIGNAL", colours::radioactive),
      soundsPage (processorToUse.getState()),
      shapePage (processorToUse.getState()),
      effectsPage (processorToUse.getState()),
      masterSlider (processorToUse.getState(), "masterLevel", "Master", ui::ParamSlider::Style::knob),
      readout (keyboard),
      presetBar (processorToUse.getPresetManager(), processorToUse.getEditHistory(), processorToUse.getAbCompare()),
      vault (processorToUse.getPresetManager()),
      presetFlows (prompt, processorToUse.getPresetManager(), [this] { focusKeyboard(); })
{
    // tick passes the processor's scope buffer and write position straight to the scope, so both
    // rings must be the same size.
    static_assert (ZorvaneAudioProcessor::scopeSize == CrtScope::ringSize, "the scope shows the whole ring");

    // The poster's paper covers every pixel, so nothing behind it needs painting.
    setOpaque (true);

    addAndMakeVisible (keyboard);
    // Pages are added hidden; showPage at the end of the constructor makes exactly one of them
    // visible.
    addChildComponent (boothPage);

    addAndMakeVisible (marquee);
    addAndMakeVisible (scope);
    addAndMakeVisible (vuMeter);
    addAndMakeVisible (dangerLamp);
    addAndMakeVisible (signalLamp);

    addChildComponent (soundsPage);
    addChildComponent (shapePage);
    addChildComponent (effectsPage);
    addAndMakeVisible (masterSlider);
    addAndMakeVisible (readout);

    // The order of pages must match tabNames, because addTabs and showPage use the same index for
    // a tab and its page.
    pages.add (&soundsPage, &shapePage, &effectsPage, &boothPage);
    addTabs();
    addPresetBrowser();

    // The editor owns this view, so the editor captured by reference outlives these callbacks.
    boothPage.onAnimationChanged = [&editor] (bool on) { editor.setAnimationEnabled (on); };
    boothPage.onZoomChanged = [&editor] (int index) { editor.requestZoom (index); };
    boothPage.onLoadTuning = [this] { chooseTuningFile(); };
    // Shown now so the tuning selector is correct before the first tick.
    updateLoadedTuningName();
    keyboard.onChange = [this] { readout.repaint(); };

    showPage (0);
}

ZorvaneAudioProcessorEditor::PosterView::~PosterView() = default;

void ZorvaneAudioProcessorEditor::PosterView::addPresetBrowser()
{
    addAndMakeVisible (presetBar);
    addChildComponent (vault);
    addChildComponent (prompt);

    presetBar.onVaultClicked = [this] { toggleVault(); };
    presetBar.onSaveClicked = [this] { savePresetPrompt(); };
    vault.onClose = [this] { closeVault(); };
    vault.onDeleteRequest = [this] (int index) { deletePresetPrompt (index); };
    vault.onFolderUnopened = [this] (const juce::File& folder) { presetFlows.showFolderPrompt (folder); };
    // A failed favourites save shows its reason in a notice; closing the notice returns focus to
    // the keyboard.
    vault.onFavouritesUnsaved = [this] (const juce::String& reason)
    {
        prompt.showNotice ("COULDN'T SAVE!", reason, [this] (bool, const juce::String&) { focusKeyboard(); });
    };
}

void ZorvaneAudioProcessorEditor::PosterView::toggleVault()
{
    // toFront(false) raises the vault over the page without taking focus. The keyboard then gets
    // focus back from the preset bar button.
    vault.setVisible (! vault.isVisible());

    if (vault.isVisible())
        vault.toFront (false);

    focusKeyboard();
}

void ZorvaneAudioProcessorEditor::PosterView::closeVault()
{
    vault.setVisible (false);
    focusKeyboard();
}

void ZorvaneAudioProcessorEditor::PosterView::savePresetPrompt()
{
    presetFlows.savePresetPrompt();
}

void ZorvaneAudioProcessorEditor::PosterView::deletePresetPrompt (int presetIndex)
{
    presetFlows.deletePresetPrompt (presetIndex);
}

void ZorvaneAudioProcessorEditor::PosterView::addTabs()
{
    // There is one tab per page. The radio group turns the others off when one is switched on, and
    // neverTakeFocus keeps focus on the keyboard.
    for (int i = 0; i < pages.size(); ++i)
    {
        auto* tab = tabs.add (new TicketTab (tabNames[i]));
        tab->setClickingTogglesState (true);
        tab->setRadioGroupId (tabRadioGroup);
        ui::neverTakeFocus (*tab);
        tab->onClick = [this, i] { tabClicked (i); };
        addAndMakeVisible (tab);
    }
}

void ZorvaneAudioProcessorEditor::PosterView::tabClicked (int index)
{
    // A page is shown only when the click has left this tab switched on.
    if (tabs[index]->getToggleState())
        showPage (index);
}

void ZorvaneAudioProcessorEditor::PosterView::showPage (int index)
{
    // The vault shares the page area, so it is hidden or it would cover the new page. The index is
    // clamped (7 becomes 3, -1 becomes 0), and the tab is set without notification so onClick does
    // not run again.
    vault.setVisible (false);
    const int shown = juce::jlimit (0, pages.size() - 1, index);

    for (int i = 0; i < pages.size(); ++i)
        pages[i]->setVisible (i == shown);

    tabs[shown]->setToggleState (true, juce::dontSendNotification);
}

// Returns the first visible page, or -1 when none is visible.
int ZorvaneAudioProcessorEditor::PosterView::getVisiblePageIndex() const noexcept
{
    for (int i = 0; i < pages.size(); ++i)
        if (pages[i]->isVisible())
            return i;

    return -1;
}

// While the prompt is open it takes the keys for its own field. The keyboard is focused only when
// it is showing.
void ZorvaneAudioProcessorEditor::PosterView::focusKeyboard()
{
    if (prompt.isVisible())
        prompt.takeKeyboardFocus();
    else if (keyboard.isShowing())
        keyboard.grabKeyboardFocus();
}

// Undo and redo are checked first, so they work even with the vault open. While the vault is open
// it gets every other key, and its answer is returned. Otherwise only Return does anything: it
// opens value entry on the ParamSlider under the mouse, or on the slider that contains it, as long
// as that slider lies inside this view.
bool ZorvaneAudioProcessorEditor::PosterView::keyPressed (const juce::KeyPress& key)
{
    if (handleHistoryKey (key))
        return true;

    if (vault.isVisible())
        return vault.handleKey (key);

    if (key != juce::KeyPress (juce::KeyPress::returnKey))
        return false;

    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    auto* control = dynamic_cast<ui::ParamSlider*> (under);
    if (control == nullptr && under != nullptr)
        control = under->findParentComponentOfClass<ui::ParamSlider>();

    if (control == nullptr || ! isParentOf (control))
        return false;

    control->openValueEntry();
    return true;
}

bool ZorvaneAudioProcessorEditor::PosterView::isUndoKey (const juce::KeyPress& key)
{
    // commandModifier is Cmd on macOS and Ctrl elsewhere. Redo accepts both Shift+Cmd+Z and Cmd+Y.
    return key == juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0);
}

bool ZorvaneAudioProcessorEditor::PosterView::isRedoKey (const juce::KeyPress& key)
{
    return key == juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0)
        || key == juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 0);
}

bool ZorvaneAudioProcessorEditor::PosterView::handleHistoryKey (const juce::KeyPress& key)
{
    auto& history = processor.getEditHistory();

    if (isUndoKey (key))
        history.undo();
    else if (isRedoKey (key))
        history.redo();
    else
        return false;

    return true;
}

// The marquee is repainted at once because its look depends on the flag. The switch is set without
// notification, so it does not call onAnimationChanged back into the editor.
void ZorvaneAudioProcessorEditor::PosterView::setAnimated (bool shouldAnimate)
{
    marquee.animated = shouldAnimate;
    marquee.repaint();
    scope.animated = shouldAnimate;
    dangerLamp.animated = shouldAnimate;
    signalLamp.animated = shouldAnimate;
    boothPage.getAnimationSwitch().setToggleState (shouldAnimate, juce::dontSendNotification);
}

void ZorvaneAudioProcessorEditor::PosterView::showZoomIndex (int index)
{
    boothPage.getZoomSelector().setIndex (index);
}

int ZorvaneAudioProcessorEditor::PosterView::getShownZoomIndex() const noexcept
{
    return boothPage.getZoomSelector().getIndex();
}

juce::String ZorvaneAudioProcessorEditor::PosterView::voiceCountCaption (int count)
{
    // For example, 1 gives "1 voice playing" and 0 gives "0 voices playing".
    return juce::String (count) + (count == 1 ? " voice playing" : " voices playing");
}

// Runs once per editor timer frame on the message thread. It reads the processor's atomics with
// relaxed loads, and dt is the elapsed time already clamped by frameSeconds.
void ZorvaneAudioProcessorEditor::PosterView::tick (float dt, bool animate, int frame)
{
    scope.update (processor.scopeBuffer.data(), processor.scopeWritePos.load (std::memory_order_relaxed),
                  processor.getSampleRate());
    vuMeter.update (processor.outputRms.load (std::memory_order_relaxed), dt);
    updateDangerLamp (dt);
    updateVoiceCount();
    updateLoadedTuningName();
    keyboard.refreshHostNotes();
    advanceMarquee (animate, frame);
}

void ZorvaneAudioProcessorEditor::PosterView::updateDangerLamp (float dt)
{
    // Exchanged, so each peak is counted once.
    if (processor.outputPeak.exchange (0.0f) > dangerThreshold)
        dangerHold = dangerHoldSeconds;

    // A peak over the threshold restarts the hold. Each frame subtracts dt, and the lamp stays lit
    // while time remains. With 0.05 s left and dt = 0.033, the lamp stays lit with 0.017 s left;
    // on the next frame the value goes negative, the lamp goes out and the stored hold is clamped
    // to 0.
    const float hold = dangerHold - dt;
    dangerLamp.setLit (hold > 0.0f);
    dangerHold = juce::jmax (0.0f, hold);
}

void ZorvaneAudioProcessorEditor::PosterView::updateLoadedTuningName()
{
    // A state restored or a preset applied may bring another loaded tuning at any time.
    boothPage.showLoadedTuning (TuningStore::loadedDisplayName (processor.getState().state));
}

void ZorvaneAudioProcessorEditor::PosterView::chooseTuningFile()
{
    // The chooser is kept as a member so it lives while the dialog is open. SafePointer covers the
    // view being deleted before the callback, and an empty File result means the dialog was
    // cancelled.
    tuningChooser = std::make_unique<juce::FileChooser> ("Load a Scala scale or keyboard mapping", juce::File(), "*.scl;*.kbm");
    tuningChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                [safeThis = juce::Component::SafePointer<PosterView> (this)] (const juce::FileChooser& chooser)
                                {
                                    const auto file = chooser.getResult();
                                    if (safeThis != nullptr && file != juce::File())
                                        safeThis->loadTuningFile (file);
                                });
}

void ZorvaneAudioProcessorEditor::PosterView::loadTuningFile (const juce::File& file)
{
    const auto loaded = processor.getTuningStore().loadFile (file);
    // On failure the notice shows the store's error and the tuning parameter is left unchanged.
    if (loaded.failed())
    {
        prompt.showNotice ("THAT'S NO SCALE!", loaded.getErrorMessage(), [this] (bool, const juce::String&) { focusKeyboard(); });
        return;
    }

    // Loading a file means playing it.
    auto& choice = *processor.getState().getParameter ("tuning");
    // The change is wrapped in a gesture so the host sees one user edit. convertTo0to1 turns the
    // loaded entry's choice index into the normalised value.
    choice.beginChangeGesture();
    choice.setValueNotifyingHost (choice.convertTo0to1 ((float) tuning::loadedChoice));
    choice.endChangeGesture();
    updateLoadedTuningName();
    focusKeyboard();
}

void ZorvaneAudioProcessorEditor::PosterView::updateVoiceCount()
{
    const auto count = processor.getSynth().activeVoiceCount.load (std::memory_order_relaxed);
    // The lamp is lit while any voice is active. The caption is rewritten only when the count
    // changes, not on every frame.
    signalLamp.setLit (count > 0);

    if (count != lastVoiceCount)
    {
        lastVoiceCount = count;
        boothPage.getPlayingStylePanel().setCaption ("THE PLAYING STYLE!", voiceCountCaption (count));
    }
}

void ZorvaneAudioProcessorEditor::PosterView::advanceMarquee (bool animate, int frame)
{
    // The chase moves one phase every framesPerChaseStep frames and wraps at numChasePhases. It
    // moves only while both the editor and the marquee have animation on.
    if (animate && frame % framesPerChaseStep == 0 && marquee.animated)
    {
        marquee.chasePhase = (marquee.chasePhase + 1) % MarqueeHeader::numChasePhases;
        marquee.repaint();
    }
}

void ZorvaneAudioProcessorEditor::PosterView::resized()
{
    // Every area is a fixed rectangle in design space. The editor scales this whole view with a
    // transform, so the layout never depends on the window size.
    marquee.setBounds (marqueeArea);
    scope.setBounds (scopeArea);
    vuMeter.setBounds (vuArea);
    dangerLamp.setBounds (dangerArea);
    signalLamp.setBounds (signalArea);

    // Tabs share the width equally by integer division; leftover pixels stay empty at the right,
    // for example 4 tabs in 490 px get 122 px each with 2 px unused.
    const int tabWidth = tabsArea.getWidth() / tabs.size();
    for (int i = 0; i < tabs.size(); ++i)
    {
        const int x = tabsArea.getX() + i * tabWidth;
        tabs[i]->setBounds (x, tabsArea.getY(), juce::jmin (tabWidth, tabsArea.getRight() - x), tabsArea.getHeight());
    }

    for (auto* page : pages)
        page->setBounds (pageArea);

    masterSlider.setBounds (masterArea);
    readout.setBounds (readoutArea);
    keyboard.setBounds (keyboardArea);
    presetBar.setBounds (presetArea);
    // The vault covers the page area and the prompt covers the whole view.
    vault.setBounds (pageArea);
    prompt.setBounds (getLocalBounds());

    // The key width is set so visibleWhiteKeys white keys exactly fill the keyboard area. It is
    // set only when it differs, so an unchanged width does not re-lay out the keyboard.
    const float keyWidth = (float) keyboardArea.getWidth() / (float) visibleWhiteKeys;
    if (! juce::approximatelyEqual (keyboard.getKeyWidth(), keyWidth))
        keyboard.setKeyWidth (keyWidth);
}

void ZorvaneAudioProcessorEditor::PosterView::paint (juce::Graphics& g)
{
    // The static art goes through backgroundCache, which is handed paintBackground as the routine
    // that draws it.
    backgroundCache.draw (g, getLocalBounds(), [this] (juce::Graphics& art) { paintBackground (art); });
}

void ZorvaneAudioProcessorEditor::PosterView::paintBackground (juce::Graphics& g)
{
    paintPosterPaper (g, getLocalBounds().toFloat());

    // The wooden deck the keyboard sits in.
    g.setColour (colours::ink.withAlpha ((juce::uint8) 0xCC));
    // The deck is drawn as a dark rectangle, then a brown wooden one 3 px left and 4 px up on top
    // of it, so the dark one shows as a drop shadow. Coordinates are design-space pixels.
    g.fillRoundedRectangle (7.0f, 482.0f, 992.0f, 158.0f, 8.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF3B2216), 4.0f, 478.0f, juce::Colour (0xFF1A0D08), 4.0f, 636.0f, false));
    g.fillRoundedRectangle (4.0f, 478.0f, 992.0f, 158.0f, 8.0f);

    g.setColour (colours::bloodDark);
    // A 4 px strip whose top is 3 px above the keyboard, so it overlaps the keyboard's top row by
    // 1 px.
    g.fillRect (keyboardArea.getX(), keyboardArea.getY() - 3, keyboardArea.getWidth(), 4);

    // Beside the keyboard, and above the window's resize corner (16 pixels at the bottom right).
    theme::drawCornerRivets (g, { 10.6f, 484.6f, 974.4f, 135.4f }, 0.0f, 3.0f);
}

void ZorvaneAudioProcessorEditor::PosterView::mouseDown (const juce::MouseEvent&)
{
    // A click on bare poster returns focus to the keyboard.
    focusKeyboard();
}

//==============================================================================
ZorvaneAudioProcessorEditor::ZorvaneAudioProcessorEditor (ZorvaneAudioProcessor& p)
    : juce::AudioProcessorEditor (&p), processorRef (p)
{
    // The look-and-feel is set before the poster is built, so its children are created under it.
    setLookAndFeel (&lookAndFeel);

    // The poster is always laid out at the design size; resized scales it to the window.
    poster = std::make_unique<PosterView> (*this, processorRef, keyboardState);
    poster->setBounds (0, 0, designWidth, designHeight);
    addAndMakeVisible (*poster);

    keyboardState.addListener (this);

    animationEnabled = (bool) processorRef.getUiSetting (animationSetting, true);
    poster->setAnimated (animationEnabled);

    // Read before the limits and the first size are applied; if no width is stored, designWidth is
    // used.
    const int storedWidth = (int) processorRef.getUiSetting (widthSetting, designWidth);

    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    getConstrainer()->setFixedAspectRatio (aspectRatio);

    // Until sizeRestored is set, resized does not store the width. Sizes the window passes through
    // while the limits and the first size are applied are therefore not saved as the user's
    // setting.
    const int width = clampWidth (storedWidth);
    setSize (width, heightForWidth (width));
    sizeRestored = true;

    // Seeding the tick time keeps the first frame's dt to the real time since construction.
    lastTickMs = juce::Time::getMillisecondCounterHiRes();
    startTimer (frameIntervalMs);

    juce::Desktop::getInstance().addFocusChangeListener (this);

    // Typing plays notes without a first click, once the window has had time to appear.
    juce::Timer::callAfterDelay (keyboardFocusDelayMs,
                                 [keyboard = juce::Component::SafePointer<RetroKeyboard> (&poster->getKeyboard())]
                                 {
                                     // The editor may be closed before the delay ends; SafePointer
                                     // then makes this do nothing.
                                     if (keyboard != nullptr && keyboard->isShowing())
                                         if (auto* view = keyboard->findParentComponentOfClass<PosterView>())
                                             view->focusKeyboard();
                                 });
}

ZorvaneAudioProcessorEditor::~ZorvaneAudioProcessorEditor()
{
    // The timer stops first so tick never runs on a poster that is being destroyed. The poster is
    // released before the look-and-feel is cleared, so its children are destroyed while it is
    // still set.
    stopTimer();
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    keyboardState.removeListener (this);
    poster.reset();
    setLookAndFeel (nullptr);
}

// The delayed grab above is lost when the window does not have the input focus yet (a window
// manager that is slow to activate it, or none); the window then takes the focus itself when it
// is activated. Handing it on to the keyboard keeps typing playing without a first click.
void ZorvaneAudioProcessorEditor::globalFocusChanged (juce::Component* focusedComponent)
{
    // Only focus landing on the editor itself or on its top-level window is passed on, so focus
    // moving to a control or text field is not taken away.
    if (poster != nullptr && focusedComponent != nullptr
        && (focusedComponent == this || focusedComponent == getTopLevelComponent()))
        poster->focusKeyboard();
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

    // For example, a width of 1.25 × designWidth gives scale 1.25; the height follows through the
    // fixed aspect ratio. The zoom selector then shows the level nearest the new scale, also after
    // a drag resize.
    const float scale = (float) getWidth() / (float) designWidth;
    poster->setTransform (juce::AffineTransform::scale (scale));

    if (sizeRestored)
        processorRef.setUiSetting (widthSetting, getWidth());

    poster->showZoomIndex (nearestZoomIndex (scale));
}

void ZorvaneAudioProcessorEditor::requestZoom (int zoomIndex)
{
    const auto& levels = ui::BoothPage::zoomLevels;
    // The index is clamped to the levels. Index 2 gives 1.25 × designWidth, rounded and clamped.
    // setSize then calls resized, which stores the width and shows the level.
    const auto level = levels[(size_t) juce::jlimit (0, (int) levels.size() - 1, zoomIndex)];
    const int width = clampWidth (juce::roundToInt (level * (float) designWidth));
    setSize (width, heightForWidth (width));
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
    const auto& levels = ui::BoothPage::zoomLevels;
    int nearest = 0;

    // The strict < sends ties to the lower index: a scale of 0.875 lies exactly between 0.75 and
    // 1.0 and gives index 0, while 1.1 gives index 1.
    for (int i = 1; i < (int) levels.size(); ++i)
        if (std::abs (levels[(size_t) i] - scale) < std::abs (levels[(size_t) nearest] - scale))
            nearest = i;

    return nearest;
}

float ZorvaneAudioProcessorEditor::frameSeconds (double elapsedMs)
{
    // Converts milliseconds to seconds and clamps the result to [0, maximumFrameSeconds], so a
    // stalled timer cannot make the meters jump: 16.7 ms gives 0.0167.
    return juce::jlimit (0.0f, maximumFrameSeconds, (float) (elapsedMs * 0.001));
}

juce::MidiMessage ZorvaneAudioProcessorEditor::keyboardNoteMessage (bool isNoteOn, int midiChannel, int midiNoteNumber, float velocity)
{
    // The inputs are forced into MIDI range: the channel to 1–16, the note masked to 0–127 (130
    // becomes 2) and the velocity to 0–1.
    const int channel = juce::jlimit (1, 16, midiChannel);
    const int note = midiNoteNumber & 0x7f;
    const float level = juce::jlimit (0.0f, 1.0f, velocity);

    return isNoteOn ? juce::MidiMessage::noteOn (channel, note, level)
                    : juce::MidiMessage::noteOff (channel, note, level);
}

void ZorvaneAudioProcessorEditor::handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity)
{
    // Each key on the on-screen keyboard is posted to the processor as a note-on or note-off
    // message.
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
    // The frame count drives the marquee's chase timing in tick.
    ++frameCounter;

    poster->tick (dt, animationEnabled, frameCounter);
}
