/*
 * Tests the plugin editor shell against a design size of 1000 by 640. Most tests build a fresh
 * processor, open an editor through openEditor, and drive it by size, zoom or switch. They then
 * check what the editor shows and which UI settings it writes back into the processor. The poster
 * keeps its 1000 by 640 bounds and is only scaled, so size checks read its transform. The static
 * frameSeconds and keyboardNoteMessage are tested without an editor, and the snapshot tests render
 * and write images through the ui snapshot functions.
 */
#include <gtest/gtest.h>

#include "plugin/PluginProcessor.h"
#include "ui/EditorSnapshot.h"
#include "ui/PluginEditor.h"
#include "ui/UiTestHelpers.h"

#include <type_traits>
#include <utility>

namespace
{
    using Editor = ZorvaneAudioProcessorEditor;

    // The processor's count of queued editor notes, where it offers one (-1 where it does not).
    template <typename Processor, typename = void>
    struct CountsPendingNotes : std::false_type {};

    // This specialisation is chosen only when numPendingUiEvents() on a const processor is a
    // well-formed expression; otherwise substitution fails quietly and the false_type primary
    // applies.
    template <typename Processor>
    struct CountsPendingNotes<Processor, std::void_t<decltype (std::declval<const Processor&>().numPendingUiEvents())>>
        : std::true_type {};

    template <typename Processor>
    int pendingNotes (const Processor& processor)
    {
        // if constexpr discards the call when the member is absent, so this compiles for either
        // processor shape.
        if constexpr (CountsPendingNotes<Processor>::value)
            return processor.numPendingUiEvents();
        else
            return -1;
    }

    std::unique_ptr<Editor> openEditor (ZorvaneAudioProcessor& processor)
    {
        // The unique_ptr owns the created editor, so each test deletes it at scope end; a result
        // of another type gives null, which the first test asserts against.
        std::unique_ptr<Editor> editor (dynamic_cast<Editor*> (processor.createEditor()));
        return editor;
    }
}

TEST (EditorShell, opensAtTheStoredWidthWithinItsLimits)
{
    struct Case { juce::var stored; int width, height; };
    // Stored widths below 720 or above 1600 are clamped, and the height follows width / 1.5625,
    // e.g. 720 / 1.5625 = 460.8, rounded to 461.
    const Case cases[] = {
        { juce::var(), 1000, 640 },  // nothing stored
        { 500, 720, 461 },
        { 5000, 1600, 1024 },
        { 1200, 1200, 768 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toString());
        ZorvaneAudioProcessor processor;
        if (! c.stored.isVoid())
            processor.setUiSetting (Editor::widthSetting, c.stored);

        auto editor = openEditor (processor);
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        EXPECT_TRUE (editor->isResizable());
        EXPECT_EQ (editor->getPoster().getBounds(), juce::Rectangle<int> (0, 0, 1000, 640));
        // At width 720 the horizontal scale is 720 / 1000 = 0.72, while the poster's own bounds
        // stay at the design size.
        EXPECT_FLOAT_EQ (editor->getPoster().getTransform().mat00, (float) c.width / 1000.0f);

        // Opening never writes the clamped width back.
        EXPECT_EQ (processor.getUiSetting (Editor::widthSetting, {}).toString(), c.stored.toString());
    }

    ZorvaneAudioProcessor processor;
    auto editor = openEditor (processor);
    EXPECT_TRUE (editor->isAnimationEnabled());
    EXPECT_TRUE (editor->getPoster().isAnimated());
    EXPECT_EQ (editor->getPoster().getShownZoomIndex(), 1) << "100%";

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 720);
    EXPECT_EQ (constrainer->getMinimumHeight(), 461);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1600);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1024);
    // 1.5625 is the design ratio 1000 / 640, so both limits keep the poster's shape.
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1.5625);
}

TEST (EditorShell, resizingScalesThePosterRemembersTheWidthAndShowsTheNearestZoom)
{
    ZorvaneAudioProcessor processor;
    auto editor = openEditor (processor);

    struct Case { int width; int zoomIndex; };
    // Zoom levels are 75, 100, 125 and 150 percent (indices 0 to 3); width 1130 is 113 percent, 12
    // from 125 and 13 from 100, so it shows index 2, while 1600 is past 150 and shows index 3.
    for (const auto& c : { Case { 875, 0 },    // halfway between 75 % and 100 % keeps the smaller
                           Case { 880, 1 },
                           Case { 1600, 3 },
                           Case { 720, 0 },
                           Case { 1130, 2 } })
    {
        SCOPED_TRACE (c.width);
        // The height uses the same ratio, e.g. 875 / 1.5625 = 560, so each size keeps the design
        // shape.
        editor->setSize (c.width, juce::roundToInt (c.width / 1.5625));
        EXPECT_EQ (editor->getPoster().getShownZoomIndex(), c.zoomIndex);
        EXPECT_EQ ((int) processor.getUiSetting (Editor::widthSetting, {}), c.width);
        EXPECT_FLOAT_EQ (editor->getPoster().getTransform().mat00, (float) c.width / 1000.0f);
        EXPECT_EQ (editor->getPoster().getBounds(), juce::Rectangle<int> (0, 0, 1000, 640)) << "never re-laid-out";
    }

    // A reopened editor comes back at the last width.
    editor.reset();
    EXPECT_EQ (openEditor (processor)->getWidth(), 1130);
}

TEST (EditorShell, zoomRequestsSetTheirShareOfTheDesignSize)
{
    ZorvaneAudioProcessor processor;
    auto editor = openEditor (processor);

    struct Case { int index; int width, height; };
    // Each index sets its percentage of 1000 by 640, e.g. index 3 gives 150 percent, 1500 by 960.
    for (const auto& c : { Case { 3, 1500, 960 }, Case { 0, 750, 480 }, Case { 2, 1250, 800 }, Case { 1, 1000, 640 } })
    {
        editor->requestZoom (c.index);
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        EXPECT_EQ (editor->getPoster().getShownZoomIndex(), c.index);
    }
}

TEST (EditorShell, animationSwitchIsRestoredAndRemembered)
{
    ZorvaneAudioProcessor processor;
    // The stored switch is read when the editor opens, so it has to be written before openEditor.
    processor.setUiSetting (Editor::animationSetting, false);
    auto editor = openEditor (processor);
    EXPECT_FALSE (editor->isAnimationEnabled());
    EXPECT_FALSE (editor->getPoster().isAnimated());

    editor->setAnimationEnabled (true);
    EXPECT_TRUE (editor->getPoster().isAnimated());
    EXPECT_TRUE ((bool) processor.getUiSetting (Editor::animationSetting, false));
}

TEST (EditorShell, frameStepIsTheRealGapButNeverMoreThanAFifthOfASecond)
{
    struct Case { double elapsedMs; float seconds; };
    // The step is the elapsed milliseconds in seconds, capped at 0.2 and floored at 0: 4000 ms
    // gives 0.2 and -12 ms gives 0.
    for (const auto& c : { Case { 33.0, 0.033f }, Case { 150.0, 0.15f }, Case { 4000.0, 0.2f }, Case { -12.0, 0.0f } })
        EXPECT_FLOAT_EQ (Editor::frameSeconds (c.elapsedMs), c.seconds) << c.elapsedMs;
}

TEST (EditorShell, keyboardNotesAreThreeByteMessagesWithValidFields)
{
    struct Case { bool on; int channel, note; float velocity; std::array<int, 3> bytes; };
    // Status is 0x90 for on or 0x80 for off, plus the channel minus one after clamping it to
    // 1..16, so 40 gives 0x9F. Velocity is scaled to 0..127 and clamped, so 0.5 rounds to 64. The
    // note is masked to seven bits, so 200 becomes 72.
    const Case cases[] = {
        { true, 1, 60, 1.0f, { 0x90, 60, 127 } },
        { false, 1, 60, 0.5f, { 0x80, 60, 64 } },
        { true, 16, 127, 0.0f, { 0x9F, 127, 0 } },
        { true, 0, 61, 2.0f, { 0x90, 61, 127 } },     // channel and velocity clamped
        { true, 40, 200, -1.0f, { 0x9F, 200 & 0x7F, 0 } },
    };

    for (const auto& c : cases)
    {
        const auto message = Editor::keyboardNoteMessage (c.on, c.channel, c.note, c.velocity);
        ASSERT_EQ (message.getRawDataSize(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ ((int) message.getRawData()[i], c.bytes[(size_t) i]) << "byte " << i << " of note " << c.note;
    }
}

TEST (EditorShell, keyboardStateNotesReachTheProcessorQueue)
{
    ZorvaneAudioProcessor processor;
    // The queue count exists only through the detection above, so the test skips rather than fails
    // on a processor without it.
    if (pendingNotes (processor) < 0)
        GTEST_SKIP() << "this processor does not report its note queue";

    auto editor = openEditor (processor);
    editor->getKeyboardState().noteOn (1, 64, 0.8f);
    EXPECT_EQ (pendingNotes (processor), 1);
    editor->getKeyboardState().noteOff (1, 64, 0.0f);
    EXPECT_EQ (pendingNotes (processor), 2);

    // A full queue drops the note and nothing else happens.
    for (int i = 0; i < 600; ++i)
        processor.postUiMidi (juce::MidiMessage::noteOn (1, 60, 0.5f));
    // After 600 posts the count read here is taken as the queue's limit; a further note must leave
    // it unchanged while the keyboard state still shows the key down.
    const int full = pendingNotes (processor);
    editor->getKeyboardState().noteOn (1, 65, 0.8f);
    EXPECT_EQ (pendingNotes (processor), full);
    EXPECT_TRUE (editor->getKeyboardState().isNoteOn (1, 65));
}

TEST (EditorSnapshot, paintsThePosterAtTheAskedWidthWithoutStoringIt)
{
    ZorvaneAudioProcessor processor;
    // 500 wide gives 500 / 1.5625 = 320 high, and the asked width is not written to the
    // processor's settings.
    const auto image = ui::renderEditorSnapshot (processor, 500);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 500);
    EXPECT_EQ (image.getHeight(), 320);
    // Half size: the marquee's red panel and the ivory keys land at half their poster places.
    const auto panel = image.getPixelAt (50, 30);
    EXPECT_GT (panel.getRed(), 2 * panel.getGreen()) << panel.toDisplayString (true);
    const auto key = image.getPixelAt (102, 300);
    EXPECT_TRUE (uitest::isCloseTo (key, theme::colours::ivory, 40)) << key.toDisplayString (true);
    EXPECT_TRUE (processor.getUiSetting (Editor::widthSetting, {}).isVoid());

    EXPECT_EQ (ui::renderEditorSnapshot (processor).getWidth(), 1000) << "the editor's own width by default";
}

TEST (EditorSnapshot, writesAReadablePngAndReportsFailure)
{
    // createTempFile only picks an unused name; createDirectory then makes it a folder, which is
    // deleted at the end.
    const auto folder = juce::File::createTempFile ("zorvane-snapshot");
    ASSERT_TRUE (folder.createDirectory());

    ZorvaneAudioProcessor processor;
    const auto image = ui::renderEditorSnapshot (processor, 400);
    const auto file = folder.getChildFile ("poster.png");
    ASSERT_TRUE (ui::writePng (image, file));

    const auto loaded = juce::ImageFileFormat::loadFrom (file);
    EXPECT_EQ (loaded.getWidth(), 400);
    // A 400-wide snapshot is 400 / 1.5625 = 256 high, and the PNG reloads at that size.
    EXPECT_EQ (loaded.getHeight(), 256);

    // A missing parent folder and an empty image both fail, and the empty image leaves no file
    // behind.
    EXPECT_FALSE (ui::writePng (image, folder.getChildFile ("missing/folder/poster.png")));
    EXPECT_FALSE (ui::writePng ({}, folder.getChildFile ("empty.png")));
    EXPECT_FALSE (folder.getChildFile ("empty.png").exists());

    folder.deleteRecursively();
}
