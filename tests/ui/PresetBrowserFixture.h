/*
 * Shared fixture for the preset browser tests. SetUp points XDG_DATA_HOME at a folder inside the
 * test home, so user presets and the trash are written there, and builds a fresh processor for
 * each test. PosterStandIn puts the bar, vault, prompt overlay and flows into one 1000x640
 * component, using the same callbacks and coordinates the poster uses. TearDown destroys that
 * component before the processor, because its widgets are built from the processor's preset
 * manager, edit history and A/B compare. dispatchKey and dispatchKeyState copy how a window routes
 * keys, so tests can see which component swallowed a key. clickAt builds synthetic mouse events.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "common/TestHelpers.h"
#include "ui/PresetBar.h"
#include "ui/PresetFlows.h"
#include "ui/PresetVault.h"
#include "ui/PromptOverlay.h"
#include "ui/UiTestHelpers.h"

namespace browsertest
{
    // Every folder helper below derives from this, so anything the tests write lands under this
    // home.
    inline juce::File home() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }

    // Where the trash and the user presets go in these tests: inside the private test home.
    inline juce::File dataHome() { return home().getChildFile ("xdg-data"); }
    // Tests assert that saved presets land exactly here, so this path has to match the preset
    // manager's user folder while XDG_DATA_HOME is dataHome().
    inline juce::File userFolder() { return dataHome().getChildFile ("Zorvane Audio/Zorvane Zaderav/Presets"); }
    // Delete tests expect moved files in the files subfolder of this folder.
    inline juce::File trashFolder() { return dataHome().getChildFile ("Trash"); }

    // The preset widgets wired the way the poster wires them, on the poster's coordinates.
    struct PosterStandIn : juce::Component
    {
        // Members are built in declaration order, so prompt exists before flows receives it. The
        // callback given to flows counts each time it hands the focus back, which the tests read
        // as focusReturns.
        explicit PosterStandIn (ZorvaneAudioProcessor& processor)
            : bar (processor.getPresetManager(), processor.getEditHistory(), processor.getAbCompare()),
              vault (processor.getPresetManager()),
              flows (prompt, processor.getPresetManager(), [this] { ++focusReturns; })
        {
            // Only the bar starts visible; the vault and the prompt are added hidden and are shown
            // later by the callbacks or by the tests.
            addAndMakeVisible (bar);
            addChildComponent (vault);
            addChildComponent (prompt);

            // The vault button toggles, so a second click hides the vault again.
            bar.onVaultClicked = [this] { vault.setVisible (! vault.isVisible()); };
            bar.onSaveClicked = [this] { flows.savePresetPrompt(); };
            vault.onClose = [this] { vault.setVisible (false); };
            vault.onDeleteRequest = [this] (int index) { flows.deletePresetPrompt (index); };
            // Folders to reveal are only collected in revealed, so nothing opens during a test. A
            // folder that could not be opened is passed to flows, which shows a prompt.
            vault.revealFolder = [this] (const juce::File& folder) { revealed.add (folder); };
            vault.onFolderUnopened = [this] (const juce::File& folder) { flows.showFolderPrompt (folder); };

            // Changing the size from zero triggers resized(), which lays the children out at the
            // fixed coordinates.
            setSize (1000, 640);
        }

        void resized() override
        {
            // The picture tests sample pixels at offsets from these numbers, e.g. the placard's
            // screen at (490+38+6, 131+16) = (534, 147).
            bar.setBounds (490, 131, 504, 32);
            vault.setBounds (4, 162, 992, 314);
            // The prompt covers the whole poster, so its dimmed backdrop lies over the bar and the
            // vault.
            prompt.setBounds (getLocalBounds());
        }

        void paint (juce::Graphics& g) override { g.fillAll (theme::colours::paper); }

        // Anything that reaches the poster could reach the keyboard.
        bool keyPressed (const juce::KeyPress&) override
        {
            // Returning false lets the walk in dispatchKey carry on past the poster; the count
            // lets tests assert that no key routed from the prompt got this far.
            ++keysReachingPoster;
            return false;
        }

        bool keyStateChanged (bool) override
        {
            ++keyStatesReachingPoster;
            return false;
        }

        ui::PresetBar bar;
        ui::PresetVault vault;
        ui::PromptOverlay prompt;
        ui::PresetFlows flows;
        juce::Array<juce::File> revealed;
        // These counters are what the tests read: focus handbacks from flows and key events that
        // reached the poster itself.
        int focusReturns = 0;
        int keysReachingPoster = 0;
        int keyStatesReachingPoster = 0;
    };

    // Each test starts with an empty user folder and an empty trash in the private home.
    class BrowserTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // getEnvironmentVariable gives an empty string when the variable is unset; the old
            // value is kept so TearDown can restore it.
            previousDataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
            // The variable is set before the processor is created, so it is already in place for
            // everything the processor does.
            setenv ("XDG_DATA_HOME", dataHome().getFullPathName().toRawUTF8(), 1);
            // Removing leftovers from earlier runs gives each test an empty user folder and no
            // trash.
            userFolder().deleteRecursively();
            dataHome().deleteRecursively();
            processor = std::make_unique<ZorvaneAudioProcessor>();
        }

        void TearDown() override
        {
            // The poster goes first because its widgets were built from the processor's objects.
            poster.reset();
            processor.reset();
            test::pumpMessages (10); // drops asynchronous calls aimed at what is gone
            userFolder().deleteRecursively();
            dataHome().deleteRecursively();

            // If the remembered value is empty, the variable was unset or empty before the test,
            // and it ends up unset.
            if (previousDataHome.isEmpty())
                unsetenv ("XDG_DATA_HOME");
            else
                setenv ("XDG_DATA_HOME", previousDataHome.toRawUTF8(), 1);
        }

        PresetManager& manager() { return processor->getPresetManager(); }
        int numPresets() { return (int) manager().getPresets().size(); }
        int numFactory() { return manager().getNumFactoryPresets(); }
        // There is no bounds check: index must be within 0..numPresets()-1, so current() needs a
        // valid current index.
        const PresetManager::Preset& preset (int index) { return manager().getPresets()[(size_t) index]; }
        const PresetManager::Preset& current() { return preset (manager().getCurrentIndex()); }

        // A user preset file; `extra` adds JSON members after the name.
        juce::File writeUserPreset (const juce::String& fileName, const juce::String& name, const juce::String& extra = {})
        {
            // The name is pasted into the JSON as it is, and extra must start with a comma. For
            // example, "Saucer Sunday" with no extra writes {"name": "Saucer Sunday"}.
            return test::writeFile (userFolder().getChildFile (fileName), "{\"name\": \"" + name + "\"" + extra + "}");
        }

        PosterStandIn& makePoster()
        {
            // This replaces any earlier poster; the fixture owns it and TearDown frees it.
            poster = std::make_unique<PosterStandIn> (*processor);
            return *poster;
        }

        float plainValue (const juce::String& id)
        {
            auto& p = test::parameter (*processor, id);
            // getValue is normalised to 0..1, and convertFrom0to1 maps it back to the parameter's
            // own range, so filterCutoff reads as 900 rather than as a fraction.
            return p.convertFrom0to1 (p.getValue());
        }

        std::unique_ptr<ZorvaneAudioProcessor> processor;
        std::unique_ptr<PosterStandIn> poster;
        juce::String previousDataHome;
    };

    // Delivers a key press as a window does: to the focused component, then up through its
    // parents until one takes it. Returns the one that took it.
    inline juce::Component* dispatchKey (juce::Component& focused, const juce::KeyPress& key)
    {
        // The walk goes from focused to its parent, then the grandparent, and so on; the first
        // keyPressed that returns true stops it. A nullptr result means nothing up to the top took
        // the key.
        for (auto* c = &focused; c != nullptr; c = c->getParentComponent())
            if (c->keyPressed (key))
                return c;

        return nullptr;
    }

    inline juce::Component* dispatchKeyState (juce::Component& focused)
    {
        // This is the same walk for key-state changes, always reporting the key as down.
        for (auto* c = &focused; c != nullptr; c = c->getParentComponent())
            if (c->keyStateChanged (true))
                return c;

        return nullptr;
    }

    // Clicks the vault's tab with this text, as the mouse would.
    inline void selectTab (ui::PresetVault& vault, const juce::String& tabText)
    {
        // Every button whose text matches is clicked, and an unknown label clicks nothing. Pumping
        // afterwards lets queued messages run before the caller paints or checks.
        for (int i = 0; i < vault.getNumFilterButtons(); ++i)
            if (vault.getFilterButton (i).getButtonText() == tabText)
                vault.getFilterButton (i).triggerClick();

        test::pumpMessages (20);
    }

    inline juce::MouseEvent clickAt (juce::Component& component, juce::ModifierKeys mods)
    {
        const auto now = juce::Time::getCurrentTime();
        const auto centre = component.getLocalBounds().getCentre().toFloat();
        // This builds a single click (count 1) at the component's centre, with zero pressure,
        // orientation, rotation and tilt. The component is both the event component and the
        // originator, the event and mouse-down times are both now, and the event is marked as not
        // dragged.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, mods, 0.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &component, &component, now, centre, now, 1, false);
    }

    // Modifier sets for clickAt; controlClick is a left click with Ctrl held.
    inline const juce::ModifierKeys leftClick { juce::ModifierKeys::leftButtonModifier };
    inline const juce::ModifierKeys rightClick { juce::ModifierKeys::rightButtonModifier };
    inline const juce::ModifierKeys controlClick { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier };
}
