// The editor in a real window (under the virtual display in `make test`): pop-up menus in the
// poster's look, and a prompt that keeps the keys while it is open.
#include <gtest/gtest.h>

#include "common/TestHelpers.h"
#include "common/WindowManagerAtoms.h"
#include "ui/PluginEditor.h"
#include "ui/UiTestHelpers.h"

namespace
{
    using Editor = ZorvaneAudioProcessorEditor;

    // The editor on the desktop, as a host window shows it.
    struct WindowRig
    {
        WindowRig()
        {
            window.setUsingNativeTitleBar (true);
            window.setContentNonOwned (editor.get(), true);
            window.setVisible (true);
            window.toFront (true);
            test::pumpMessages (100);
        }

        ~WindowRig()
        {
            juce::PopupMenu::dismissAllActiveMenus();
            test::pumpMessages (20);
            window.clearContentComponent();
            window.setVisible (false);
            editor.reset();
        }

        Editor::PosterView& poster() { return editor->getPoster(); }

        // Before anything opens the display: the framework looks its atoms up once, then.
        static bool windowManagerAtoms()
        {
            static test::WindowManagerAtoms atoms; // for as long as the program runs
            return atoms.ready();
        }

        const bool displayReady = windowManagerAtoms();
        ZorvaneAudioProcessor processor;
        std::unique_ptr<Editor> editor { dynamic_cast<Editor*> (processor.createEditor()) };
        juce::DocumentWindow window { "Zorvane Zaderav", juce::Colours::black, juce::DocumentWindow::closeButton };
    };

    // The pop-up menu window the framework put on the desktop, if any.
    juce::Component* openMenuWindow (const juce::Component& editor)
    {
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* c = juce::Desktop::getInstance().getComponent (i); c != editor.getTopLevelComponent() && c->isVisible())
                return c;
        return nullptr;
    }

    const juce::File pictures { juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zorvane-pictures") };

    void keepPicture (juce::Component& c, const juce::String& name)
    {
        pictures.createDirectory();
        const auto file = pictures.getChildFile (name);
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (c.createComponentSnapshot (c.getLocalBounds()), out);
    }
}

TEST (EditorOnScreen, popUpMenusWearThePosterLook)
{
    WindowRig rig;
    ASSERT_TRUE (rig.editor->isShowing());
    auto& lookAndFeel = rig.editor->getLookAndFeel();

    // A selector's list: the SOUNDS page's first selector, clicked in its middle.
    juce::Component* selector = nullptr;
    std::function<void (juce::Component&)> find = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (selector == nullptr && child->isShowing() && dynamic_cast<ui::ChoiceSelector*> (child) != nullptr)
                selector = child;
            find (*child);
        }
    };
    find (rig.poster());
    ASSERT_NE (selector, nullptr);

    selector->mouseDown (uitest::mouseEventAt (*selector, selector->getLocalBounds().getCentre().toFloat()));
    ASSERT_TRUE (test::pumpUntil ([&] { return openMenuWindow (*rig.editor) != nullptr; }));

    auto* menu = openMenuWindow (*rig.editor);
    EXPECT_EQ (&menu->getLookAndFeel(), &lookAndFeel);
    EXPECT_NE (dynamic_cast<RetroLookAndFeel*> (&menu->getLookAndFeel()), nullptr);
    keepPicture (*menu, "selector-menu.png");

    // Its paper shows through where the framework's default would be dark grey.
    const auto picture = menu->createComponentSnapshot (menu->getLocalBounds());
    EXPECT_TRUE (uitest::isCloseTo (picture.getPixelAt (picture.getWidth() / 2, picture.getHeight() - 4), theme::colours::paper, 30));

    juce::PopupMenu::dismissAllActiveMenus();
    test::pumpUntil ([&] { return openMenuWindow (*rig.editor) == nullptr; });

    // The delete menu of a user preset's card.
    test::writeFile (rig.processor.getPresetManager().getUserPresetFolder().getChildFile ("Mine.json"), "{\"name\": \"Mine\"}");
    auto& vault = rig.poster().getVault();
    rig.poster().getPresetBar().onVaultClicked();
    test::pumpMessages (50);
    ASSERT_TRUE (vault.isShowing());

    ui::PresetVault::Card* card = nullptr;
    for (auto* c : vault.getCards())
        if (! rig.processor.getPresetManager().getPresets()[(size_t) c->getPresetIndex()].isFactory)
            card = c;
    ASSERT_NE (card, nullptr);
    vault.getViewport().setViewPosition (card->getPosition());
    // A right-click: the card's mouseUp reads the popup modifier.
    const auto rightClick = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 30.0f, 30.0f },
                                              juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                              card, card, juce::Time::getCurrentTime(), { 30.0f, 30.0f }, juce::Time::getCurrentTime(), 1, false);
    card->mouseUp (rightClick);
    ASSERT_TRUE (test::pumpUntil ([&] { return openMenuWindow (*rig.editor) != nullptr; }));
    menu = openMenuWindow (*rig.editor);
    EXPECT_EQ (&menu->getLookAndFeel(), &lookAndFeel);
    keepPicture (*menu, "delete-menu.png");

    rig.processor.getPresetManager().getUserPresetFolder().deleteRecursively();
}

TEST (EditorOnScreen, theDeletePromptHoldsTheKeysUntilItIsAnswered)
{
    WindowRig rig;
    auto& manager = rig.processor.getPresetManager();
    test::writeFile (manager.getUserPresetFolder().getChildFile ("Doomed.json"), "{\"name\": \"Doomed\"}");
    manager.rescanUserPresets();
    const int doomed = manager.findPreset ("Doomed", true);

    rig.poster().deletePresetPrompt (doomed);
    auto& prompt = rig.poster().getPrompt();
    ASSERT_TRUE (prompt.isShowing());
    EXPECT_TRUE (prompt.hasKeyboardFocus (true));

    // The pop-up menu's window closes and the editor's window takes the focus back: it must
    // go on to the prompt, not to the on-screen keyboard.
    rig.editor->grabKeyboardFocus();
    test::pumpMessages (50);
    EXPECT_TRUE (prompt.hasKeyboardFocus (true));
    EXPECT_FALSE (rig.poster().getKeyboard().hasKeyboardFocus (false));

    // A letter plays no note; Escape cancels and hands the keys back to the keyboard.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    ASSERT_NE (focused, nullptr);
    EXPECT_TRUE (focused->keyPressed (juce::KeyPress ('a', {}, 'a')));
    EXPECT_FALSE (rig.editor->getKeyboardState().isNoteOnForChannels (0xffff, 60));
    EXPECT_TRUE (focused->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    test::pumpMessages (20);
    EXPECT_FALSE (prompt.isVisible());
    EXPECT_TRUE (manager.getUserPresetFolder().getChildFile ("Doomed.json").existsAsFile());
    EXPECT_TRUE (rig.poster().getKeyboard().hasKeyboardFocus (false));

    manager.getUserPresetFolder().deleteRecursively();
}
