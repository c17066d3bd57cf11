// The editor opened and closed in a window while the host's audio thread keeps processing.
#include <gtest/gtest.h>

#include "HostSupport.h"
#include "common/TestHelpers.h"
#include "common/WindowManagerAtoms.h"

namespace
{
    // A host's plug-in window: the editor on the desktop for a while, then gone.
    void showEditorFor (juce::AudioPluginInstance& plugin, int milliseconds)
    {
        // The editor is owned by this pointer, not by the window (setContentNonOwned). The pointer
        // is declared before the window, so it outlives the window at the end of the function.
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_GT (editor->getWidth(), 0);
        EXPECT_GT (editor->getHeight(), 0);

        juce::DocumentWindow window ("Zorvane Zaderav", juce::Colours::black, juce::DocumentWindow::closeButton);
        window.setUsingNativeTitleBar (true);
        // The true argument sizes the window to the editor, whose width and height were checked
        // above to be non-zero.
        window.setContentNonOwned (editor.get(), true);
        window.setVisible (true);
        // isShowing can only be true once the window is visible and the message loop has run.
        test::pumpMessages (milliseconds);
        EXPECT_TRUE (editor->isShowing());

        // Detaching first means the editor is no longer the window's content when the pointer
        // deletes it.
        window.clearContentComponent();
        window.setVisible (false);
    }
}

class HostEditorOnScreen : public ::testing::TestWithParam<std::string>
{
protected:
    // Made once for the whole suite and freed after it; when they report no display, every test
    // fails in SetUp with that message.
    static void SetUpTestSuite() { atoms = std::make_unique<test::WindowManagerAtoms>(); }
    static void TearDownTestSuite() { atoms.reset(); }

    void SetUp() override { ASSERT_TRUE (atoms->ready()) << "no X display"; }

    static inline std::unique_ptr<test::WindowManagerAtoms> atoms;
};

TEST_P (HostEditorOnScreen, opensAndClosesWhileAudioRuns)
{
    auto plugin = host::load (GetParam());
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;
    auto& p = *plugin.instance;
    ASSERT_TRUE (p.hasEditor());
    host::prepare (p, host::defaultSampleRate, host::defaultBlockSize);

    // A fixed seed, so the random MIDI is the same on every run.
    juce::Random random (11);
    host::AudioThread audio (p, host::defaultBlockSize, [&] (int, juce::MidiBuffer& midi)
    {
        host::addRandomMidi (random, midi, host::defaultBlockSize);
    });

    const auto params = host::synthParameters (p);
    // Four open-and-close rounds of 300 ms each. Round k sets synth parameter k, so the plug-in
    // must expose at least four.
    for (int round = 0; round < 4; ++round)
    {
        showEditorFor (p, 300);
        params[round]->setValueNotifyingHost (0.8f); // the host moves a control while the editor is shut
    }

    // Counted before the final 50 ms of pumping, so the threshold covers only the blocks rendered
    // during the editor rounds.
    const int blocksWhileOpen = audio.blocksProcessed();
    test::pumpMessages (50);
    audio.stop();

    EXPECT_GT (blocksWhileOpen, 50) << "audio kept running while the editor came and went";
    EXPECT_TRUE (audio.output().clean()) << audio.output();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostEditorOnScreen, ::testing::ValuesIn (host::formats()),
                          [] (const auto& info) { return info.param; });
