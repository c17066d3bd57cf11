/*
 * Behaviour tests for the prompt overlay and for the save and delete flows built on it, run in the
 * fixture's temporary data home. The first tests drive PromptOverlay directly: one open question
 * at a time, a fixed card layout, and Return or Escape counting only when no modifier is held. The
 * save tests go through PresetFlows::savePresetPrompt and type names with typeNameAndConfirm. They
 * then check the files in the user folder, the manager's current preset and focusReturns. The
 * delete tests do the same through deletePresetPrompt and the trash folder. Several answers arrive
 * through the message loop, so messages are pumped before results are checked.
 */
#include "ui/PresetBrowserFixture.h"

#include <sys/stat.h>

using namespace browsertest;

namespace
{
    // Plain Return and Escape answer a prompt; the Shift and Ctrl variants built here must leave
    // it open.
    const juce::KeyPress returnKey { juce::KeyPress::returnKey };
    const juce::KeyPress escapeKey { juce::KeyPress::escapeKey };
    const juce::KeyPress shiftReturn { juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0 };
    const juce::KeyPress controlEscape { juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0 };

    // The character is used both as the key code and as the typed text, which the text field needs
    // in order to insert it.
    juce::KeyPress typed (char c) { return juce::KeyPress (c, {}, (juce::juce_wchar) c); }

    struct Answers
    {
        // Each answer is recorded as "ok:" or "cancel:" followed by the field text, e.g.
        // confirming the suggestion Name gives "ok:Name". The lambda holds this, so the Answers
        // object must outlive every prompt that still holds the callback.
        ui::PromptOverlay::Callback recorder()
        {
            return [this] (bool ok, const juce::String& text) { given.add (juce::String (ok ? "ok:" : "cancel:") + text); };
        }

        juce::StringArray given;
    };

    juce::StringArray userFileNames()
    {
        juce::StringArray names;
        // Files and folders are listed recursively, relative to the user folder, so anything
        // nested would show up as a path with a slash. A case-sensitive sort gives a stable order
        // to compare against.
        for (const auto& f : userFolder().findChildFiles (juce::File::findFilesAndDirectories, true))
            names.add (f.getRelativePathFrom (userFolder()));
        names.sort (false);
        return names;
    }

    juce::var documentOf (const juce::File& file) { return juce::JSON::parse (file.loadFileAsString()); }

    // Types into the prompt's name field, replacing its text, and presses Return there.
    void typeNameAndConfirm (ui::PromptOverlay& prompt, const juce::String& name)
    {
        auto& field = prompt.getNameField();
        // Selecting everything first means the first inserted character replaces the suggestion.
        field.selectAll();
        for (auto c : name)
            field.insertTextAtCaret (juce::String::charToString (c));
        // Return starts its route at the field as a window would; the pump lets the field's report
        // and the flow's follow-up run.
        dispatchKey (field, returnKey);
        test::pumpMessages (20);
    }
}

//==============================================================================
TEST_F (BrowserTest, promptShowsOneQuestionAndAnswersItOnce)
{
    ui::PromptOverlay prompt;
    prompt.setSize (1000, 640);
    Answers first, second;

    prompt.show ("SAVE THIS FEATURE!", "Name it.", true, "Night Shift", "SAVE", first.recorder());
    EXPECT_TRUE (prompt.isVisible());
    EXPECT_TRUE (prompt.getNameField().isVisible());
    EXPECT_EQ (prompt.getNameField().getText(), "Night Shift");
    EXPECT_EQ (prompt.getNameField().getHighlightedRegion(), juce::Range<int> (0, 11)); // typing replaces it
    EXPECT_EQ (prompt.getOkButton().getButtonText(), "SAVE");
    EXPECT_EQ (prompt.getCancelButton().getButtonText(), "CANCEL");

    // A new question replaces the open one, which then never answers.
    prompt.show ("DELETE THIS FEATURE?", "Gone.", false, {}, "DELETE", second.recorder());
    EXPECT_FALSE (prompt.getNameField().isVisible());
    EXPECT_EQ (prompt.getTitle(), "DELETE THIS FEATURE?");
    EXPECT_EQ (prompt.getOkButton().getButtonText(), "DELETE");

    // OK answers the delete question. The finish(false) that follows must not produce a second
    // answer, so second.given ends with exactly one entry and first never answers.
    prompt.getOkButton().triggerClick();
    test::pumpMessages (20);
    prompt.finish (false);
    EXPECT_FALSE (prompt.isVisible());
    EXPECT_TRUE (first.given.isEmpty());
    EXPECT_EQ (second.given, juce::StringArray ({ "ok:" }));

    // The answer may open the next question straight away.
    Answers third;
    // The callback opens a new question from inside the answer to the old one; the overlay must
    // leave TWO showing rather than closing after the callback returns.
    prompt.show ("ONE", "", false, {}, "OK", [&] (bool, const juce::String&)
    {
        prompt.show ("TWO", "", true, "x", "OK", third.recorder());
    });
    prompt.getCancelButton().triggerClick();
    test::pumpMessages (20);
    EXPECT_TRUE (prompt.isVisible());
    EXPECT_EQ (prompt.getTitle(), "TWO");
    // finish(true) answers with the field's current text, here the suggestion x.
    prompt.finish (true);
    EXPECT_EQ (third.given, juce::StringArray ({ "ok:x" }));
}

TEST_F (BrowserTest, promptLaysItsCardOutInTheMiddle)
{
    ui::PromptOverlay prompt;
    prompt.setSize (1000, 640);
    prompt.show ("T", "M", true, "n", "OK", nullptr);

    // The card's left edge at 1000 wide is at 300, the same value the save-failure test computes
    // as (width - cardWidth) / 2. The field sits at 300+18, OK at 300+152 and CANCEL at 300+272.
    EXPECT_EQ (prompt.getNameField().getBounds(), juce::Rectangle<int> (318, 313, 364, 34));
    EXPECT_EQ (prompt.getOkButton().getBounds(), juce::Rectangle<int> (452, 363, 110, 34));
    EXPECT_EQ (prompt.getCancelButton().getBounds(), juce::Rectangle<int> (572, 363, 110, 34));

    // Odd sizes centre with whole pixels; the buttons stay put with or without the field.
    prompt.setSize (801, 401);
    prompt.show ("T", "M", false, {}, "OK", nullptr);
    // At 801x401, integer halving rounds down, putting the card's corner at (200, 105). OK keeps
    // its offset of +152, +138 even though no field is shown.
    EXPECT_EQ (prompt.getOkButton().getBounds(), juce::Rectangle<int> (200 + 152, 105 + 138, 110, 34));
}

TEST_F (BrowserTest, keysTypedIntoThePromptNeverReachThePoster)
{
    auto& poster = makePoster();
    Answers answers;
    auto& prompt = poster.prompt;
    auto& field = prompt.getNameField();

    prompt.show ("SAVE THIS FEATURE!", "", true, "Suggested", "SAVE", answers.recorder());

    // Letters replace the selected suggestion in the field.
    for (const char c : { 'z', 'a', 'p' })
        EXPECT_EQ (dispatchKey (field, typed (c)), &field);
    EXPECT_EQ (field.getText(), "zap");

    // Keys the field ignores stop at the overlay.
    for (const auto& key : { shiftReturn, juce::KeyPress (juce::KeyPress::F5Key), juce::KeyPress ('a', juce::ModifierKeys::altModifier, 0) })
    {
        // Shift+Return, F5 and Alt+A may be taken by the field or by the overlay, but by nothing
        // above it.
        auto* taker = dispatchKey (field, key);
        EXPECT_TRUE (taker == &field || taker == &prompt) << key.getTextDescription();
    }
    // Key-state changes are likewise taken at or below the overlay, whether the walk starts at the
    // field or at the overlay.
    EXPECT_NE (dispatchKeyState (field), nullptr);
    EXPECT_NE (dispatchKeyState (prompt), &poster);

    // Shift+Return does not confirm.
    test::pumpMessages (20);
    EXPECT_TRUE (answers.given.isEmpty());
    EXPECT_TRUE (prompt.isVisible());

    // With the focus on the overlay itself (no field), every key stops there too.
    prompt.show ("DELETE THIS FEATURE?", "", false, {}, "DELETE", answers.recorder());
    for (const auto& key : { typed ('q'), shiftReturn, controlEscape, juce::KeyPress (juce::KeyPress::spaceKey) })
        EXPECT_EQ (dispatchKey (prompt, key), &prompt) << key.getTextDescription();
    EXPECT_TRUE (answers.given.isEmpty());

    EXPECT_EQ (poster.keysReachingPoster, 0);
    EXPECT_EQ (poster.keyStatesReachingPoster, 0);
}

TEST_F (BrowserTest, returnConfirmsAndEscapeCancelsOnlyWithoutModifiers)
{
    ui::PromptOverlay prompt;
    prompt.setSize (1000, 640);
    Answers answers;

    // A null expected value means the key must leave the prompt open with no answer.
    struct Case { bool withField; juce::KeyPress key; const char* expected; };
    const Case cases[] = {
        { true, returnKey, "ok:Name" },
        { true, escapeKey, "cancel:Name" },
        { false, returnKey, "ok:" },
        { false, escapeKey, "cancel:" },
        { false, shiftReturn, nullptr },
        { false, controlEscape, nullptr },
        { true, shiftReturn, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key.getTextDescription() + (c.withField ? " in the field" : " on the card"));
        answers.given.clear();
        // The field is shown only for the field cases; its text Name is what their ok or cancel
        // answers carry.
        prompt.show ("Q", "", c.withField, c.withField ? "Name" : "", "OK", answers.recorder());

        // The cast gives both branches of the conditional the same type, so either the field or
        // the overlay starts the walk.
        dispatchKey (c.withField ? static_cast<juce::Component&> (prompt.getNameField()) : prompt, c.key);
        test::pumpMessages (20); // the field reports Return and Escape asynchronously

        if (c.expected == nullptr)
        {
            EXPECT_TRUE (answers.given.isEmpty());
            EXPECT_TRUE (prompt.isVisible());
        }
        else
        {
            EXPECT_EQ (answers.given, juce::StringArray ({ c.expected }));
            EXPECT_FALSE (prompt.isVisible());
        }
    }
}

//==============================================================================
TEST_F (BrowserTest, savingAFactoryPresetSuggestsMyCutAndMakesItCurrent)
{
    auto& poster = makePoster();
    // Moving morph first makes the factory preset edited, so after the save the bar's edited badge
    // must have cleared.
    test::setParameter (*processor, "morph", 0.3f);

    // The click reaches the flow through the bar's onSaveClicked callback.
    poster.bar.getSaveButton().triggerClick();
    test::pumpMessages (20);

    auto& prompt = poster.prompt;
    // Preset 0 is the factory preset that is current after construction; the suggestion appends "
    // (My Cut)" to its name and starts fully selected.
    const auto suggestion = preset (0).name + " (My Cut)";
    ASSERT_TRUE (prompt.isVisible());
    EXPECT_EQ (prompt.getTitle(), "SAVE THIS FEATURE!");
    EXPECT_EQ (prompt.getMessage(), "Name your preset. It's saved to your presets folder (Film Vault > YOURS).");
    EXPECT_EQ (prompt.getOkButton().getButtonText(), "SAVE");
    EXPECT_EQ (prompt.getNameField().getText(), suggestion);
    EXPECT_EQ (prompt.getNameField().getHighlightedRegion().getLength(), suggestion.length());

    dispatchKey (prompt.getNameField(), returnKey);
    test::pumpMessages (20);

    // Looking the file up by name checks that the save went where the manager maps that name,
    // directly in the user folder.
    const auto file = manager().fileForPresetName (suggestion);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getParentDirectory(), userFolder());
    EXPECT_EQ (documentOf (file)["name"], juce::var (suggestion));
    EXPECT_FALSE (current().isFactory);
    EXPECT_EQ (current().name, suggestion);
    EXPECT_EQ (current().file, file);
    EXPECT_FALSE (prompt.isVisible());
    EXPECT_FALSE (poster.bar.isShowingEdited());
    // There is exactly one handback, from the save prompt closing.
    EXPECT_EQ (poster.focusReturns, 1);

    // No valid current preset: the suggestion starts from "Init".
    manager().setCurrent (-1);
    EXPECT_EQ (poster.flows.suggestedName(), "Init (My Cut)");
}

TEST_F (BrowserTest, savingAUserPresetOverwritesItAndKeepsItCurrent)
{
    writeUserPreset ("Swamp.json", "Swamp", ", \"parameters\": {\"morph\": 0.1}");
    writeUserPreset ("Zeta.json", "Zeta");
    manager().rescanUserPresets();
    manager().loadPreset (manager().findPreset ("Swamp", true));
    auto& poster = makePoster();

    // The file stores morph 0.1; after raising it to 0.9, saving under the same name must rewrite
    // Swamp.json rather than add a file.
    test::setParameter (*processor, "morph", 0.9f);
    poster.flows.savePresetPrompt();
    EXPECT_EQ (poster.prompt.getNameField().getText(), "Swamp");
    // finish(true) confirms with the suggestion Swamp unchanged.
    poster.prompt.finish (true);

    EXPECT_EQ (userFileNames(), juce::StringArray ({ "Swamp.json", "Zeta.json" }));
    EXPECT_NEAR ((double) documentOf (userFolder().getChildFile ("Swamp.json"))["parameters"]["morph"], 0.9, 1.0e-4);
    EXPECT_EQ (current().name, "Swamp");
    EXPECT_EQ (numPresets(), numFactory() + 2);
    EXPECT_EQ (processor->getState().state.getProperty ("presetIsUser"), juce::var (true));
}

TEST_F (BrowserTest, saveFailuresOpenTheErrorPromptAfterTheSavePromptCloses)
{
    auto& poster = makePoster();
    auto& prompt = poster.prompt;
    // parent holds the user folder; each case deletes it and then breaks it in its own way.
    const auto parent = userFolder().getParentDirectory();

    struct Case
    {
        const char* name;
        std::function<void()> breakFolder;
        std::function<juce::String()> expectedMessage;
    };

    // A name of only spaces is refused before any write. For Blocked, the expected text is JUCE's
    // own error from the same createDirectory call on the same broken path. For Taken, a folder
    // named like the preset file makes the write fail.
    const Case cases[] = {
        { "   ", [] {}, [] { return juce::String ("Please give the preset a name."); } },
        // A plain file where the folder should go.
        { "Blocked", [&] { parent.deleteRecursively(); test::writeFile (parent, "not a folder"); },
          [&] { return userFolder().createDirectory().getErrorMessage(); } },
        // A folder where the preset file should go.
        { "Taken", [] { test::writeFile (userFolder().getChildFile ("Taken.json/inside"), "x"); },
          [] { return "Couldn't write " + userFolder().getChildFile ("Taken.json").getFullPathName() + ": Is a directory"; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        parent.deleteRecursively();
        c.breakFolder();
        // The expected message is computed while the folder is already broken, so it matches what
        // the flow meets during the save.
        const auto expected = c.expectedMessage();
        ASSERT_TRUE (expected.isNotEmpty());
        const int focusBefore = poster.focusReturns;

        poster.flows.savePresetPrompt();
        typeNameAndConfirm (prompt, c.name);

        // The save prompt has closed and the notice has taken its place in the same overlay.
        ASSERT_TRUE (prompt.isVisible());
        EXPECT_EQ (prompt.getTitle(), "COULDN'T SAVE!");
        EXPECT_EQ (prompt.getMessage(), expected);
        EXPECT_FALSE (prompt.getNameField().isVisible());
        EXPECT_EQ (prompt.getOkButton().getButtonText(), "OK");
        // A notice: OK alone, where CANCEL would be.
        EXPECT_FALSE (prompt.getCancelButton().isVisible());
        // A notice puts OK in CANCEL's place, 272 px into the card, e.g. 300+272 = 572 at 1000
        // wide.
        EXPECT_EQ (prompt.getOkButton().getX(), (prompt.getWidth() - ui::PromptOverlay::cardWidth) / 2 + 272);
        // Nothing was added, and the factory preset at index 0 stays current.
        EXPECT_EQ (numPresets(), numFactory());
        EXPECT_EQ (manager().getCurrentIndex(), 0);
        // One handback came when the save prompt closed; OK on the notice gives a second.
        EXPECT_EQ (poster.focusReturns, focusBefore + 1);

        // OK closes it; the focus goes back to the keyboard.
        prompt.getOkButton().triggerClick();
        test::pumpMessages (20);
        EXPECT_FALSE (prompt.isVisible());
        EXPECT_EQ (poster.focusReturns, focusBefore + 2);

        // The next question has its CANCEL again.
        poster.flows.savePresetPrompt();
        EXPECT_TRUE (prompt.getCancelButton().isVisible());
        // With CANCEL back, OK returns to its usual offset of 152.
        EXPECT_EQ (prompt.getOkButton().getX(), (prompt.getWidth() - ui::PromptOverlay::cardWidth) / 2 + 152);
        prompt.finish (false);
        test::pumpMessages (20);
    }

    parent.deleteRecursively();
    // Deleting the parent removes whatever the cases left, including the user folder.
    EXPECT_FALSE (userFolder().exists());
}

TEST_F (BrowserTest, savedFilesStayInsideTheUserFolder)
{
    auto& poster = makePoster();

    struct Case { const char* typed; const char* fileName; };
    const Case cases[] = {
        { "\\/:*?\"<>|", "Untitled.json" },
        { "  Lab/Notes: Take 2  ", "LabNotes Take 2.json" },
        { "../../etc/passwd", "....etcpasswd.json" },
        { "~Ghost", "~Ghost.json" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        poster.flows.savePresetPrompt();
        typeNameAndConfirm (poster.prompt, c.typed);

        const juce::File file (userFolder().getFullPathName() + "/" + c.fileName); // getChildFile reads "~" as home
        ASSERT_TRUE (file.existsAsFile());
        // The stored name keeps the typed text, only trimmed; the cleaning applies to the file
        // name alone.
        EXPECT_EQ (documentOf (file)["name"], juce::var (juce::String (c.typed).trim()));
        EXPECT_EQ (current().name, juce::String (c.typed).trim());
        EXPECT_FALSE (poster.prompt.isVisible());
    }

    // Everything written is a plain file directly in the folder.
    EXPECT_EQ (userFileNames(), juce::StringArray ({ "....etcpasswd.json", "LabNotes Take 2.json", "Untitled.json", "~Ghost.json" }));
}

TEST_F (BrowserTest, savingOverAnotherPresetAsksFirst)
{
    auto& poster = makePoster();
    auto& prompt = poster.prompt;
    // "A/B" and "AB" both map to AB.json, because the slash is dropped.
    const auto file = userFolder().getChildFile ("AB.json");

    poster.flows.savePresetPrompt();
    typeNameAndConfirm (prompt, "A/B");
    ASSERT_TRUE (file.existsAsFile());
    const auto firstSave = file.loadFileAsString();

    // "AB" goes to the same file, which holds "A/B": cancelling the question keeps it.
    manager().loadPreset (1);
    // The first pass cancels and must leave "A/B" in the file; the second confirms and writes
    // "AB".
    for (bool confirm : { false, true })
    {
        SCOPED_TRACE (confirm ? "confirmed" : "cancelled");
        poster.flows.savePresetPrompt();
        typeNameAndConfirm (prompt, "AB");

        ASSERT_TRUE (prompt.isVisible());
        EXPECT_EQ (prompt.getTitle(), "REPLACE A/B?");
        EXPECT_EQ (prompt.getOkButton().getButtonText(), "REPLACE");
        EXPECT_FALSE (prompt.getNameField().isVisible());
        EXPECT_EQ (file.loadFileAsString(), firstSave); // nothing written while it asks

        // The question holds the keyboard: Return answers it, Escape cancels.
        dispatchKey (prompt, confirm ? returnKey : escapeKey);
        test::pumpMessages (20);
        EXPECT_FALSE (prompt.isVisible());
        EXPECT_EQ (documentOf (file)["name"], juce::var (confirm ? "AB" : "A/B"));
    }
    // Confirming made AB current, so the next save under the same name is a re-save.
    EXPECT_EQ (current().name, "AB");
    EXPECT_EQ (userFileNames(), juce::StringArray ({ "AB.json" }));

    // Re-saving the current user preset under its own name replaces it without asking.
    const int focusBefore = poster.focusReturns;
    poster.flows.savePresetPrompt();
    typeNameAndConfirm (prompt, "AB");
    EXPECT_FALSE (prompt.isVisible());
    // The re-save closes the prompt straight away with one handback and no REPLACE question.
    EXPECT_EQ (poster.focusReturns, focusBefore + 1);
}

TEST_F (BrowserTest, cancellingTheSaveWritesNothing)
{
    auto& poster = makePoster();

    // The invalid default KeyPress marks the pass that clicks CANCEL instead of pressing Escape.
    for (const auto& key : { escapeKey, juce::KeyPress() })
    {
        poster.flows.savePresetPrompt();
        if (key.isValid())
            dispatchKey (poster.prompt.getNameField(), key);
        else
            poster.prompt.getCancelButton().triggerClick();
        test::pumpMessages (20);

        EXPECT_FALSE (poster.prompt.isVisible());
        // SetUp deleted the user folder, so its absence shows that neither cancel wrote anything.
        EXPECT_FALSE (userFolder().exists());
    }

    // There is one handback per cancelled prompt.
    EXPECT_EQ (poster.focusReturns, 2);
}

//==============================================================================
TEST_F (BrowserTest, deletingTheCurrentUserPresetKeepsTheSound)
{
    // Fog sets morph and filterCutoff; after Fog is deleted they must keep these values, while the
    // current index falls back to 0.
    writeUserPreset ("Fog.json", "Fog", ", \"parameters\": {\"morph\": 0.66, \"filterCutoff\": 900}");
    writeUserPreset ("Other.json", "Other");
    manager().rescanUserPresets();
    const int fog = manager().findPreset ("Fog", true);
    manager().loadPreset (fog);

    auto& poster = makePoster();
    poster.vault.setVisible (true);
    test::pumpMessages (20);
    const int cardsBefore = poster.vault.getCards().size();

    // This calls the callback the poster wired to flows.deletePresetPrompt.
    poster.vault.onDeleteRequest (fog);
    auto& prompt = poster.prompt;
    ASSERT_TRUE (prompt.isVisible());
    EXPECT_EQ (prompt.getTitle(), "DELETE THIS FEATURE?");
    EXPECT_EQ (prompt.getMessage(), "\"Fog\" will be moved to the Trash.");
    EXPECT_EQ (prompt.getOkButton().getButtonText(), "DELETE");
    EXPECT_FALSE (prompt.getNameField().isVisible());

    dispatchKey (prompt, returnKey);
    test::pumpMessages (20);

    EXPECT_FALSE (userFolder().getChildFile ("Fog.json").exists());
    // Moved files go into the trash's files subfolder, inside the test data home.
    EXPECT_TRUE (trashFolder().getChildFile ("files/Fog.json").existsAsFile());
    EXPECT_NEAR (plainValue ("morph"), 0.66f, 1.0e-4f);
    EXPECT_NEAR (plainValue ("filterCutoff"), 900.0f, 0.5f);
    EXPECT_EQ (manager().getCurrentIndex(), 0);
    EXPECT_EQ (processor->getState().state.getProperty ("presetName"), juce::var (preset (0).name));
    // The sound no longer matches preset 0, which is now current, so the bar shows it as edited.
    EXPECT_TRUE (poster.bar.isShowingEdited());
    EXPECT_EQ (poster.vault.getCards().size(), cardsBefore - 1);
    EXPECT_EQ (manager().findPreset ("Fog", true), -1);
    EXPECT_EQ (poster.focusReturns, 1);
    EXPECT_FALSE (prompt.isVisible());
}

TEST_F (BrowserTest, deletingAnotherPresetKeepsTheCurrentOne)
{
    writeUserPreset ("a.json", "Alpha");
    writeUserPreset ("b.json", "Beta");
    manager().rescanUserPresets();
    manager().loadPreset (manager().findPreset ("Beta", true));
    auto& poster = makePoster();

    poster.flows.deletePresetPrompt (manager().findPreset ("Alpha", true));
    // finish(true) confirms the delete of Alpha while Beta stays loaded.
    poster.prompt.finish (true);

    EXPECT_EQ (current().name, "Beta");
    EXPECT_EQ (numPresets(), numFactory() + 1);
    EXPECT_EQ (processor->getState().state.getProperty ("presetName"), juce::var ("Beta"));
}

TEST_F (BrowserTest, cancelledOrModifiedAnswersDeleteNothing)
{
    const auto file = writeUserPreset ("Keep.json", "Keep");
    manager().rescanUserPresets();
    const int keep = manager().findPreset ("Keep", true);
    auto& poster = makePoster();

    // Escape closes the first question. Shift+Return leaves the second open, and the Ctrl+Escape
    // pass opens a new question in its place, which also stays open.
    for (const auto& key : { escapeKey, shiftReturn, controlEscape })
    {
        SCOPED_TRACE (key.getTextDescription());
        poster.flows.deletePresetPrompt (keep);
        dispatchKey (poster.prompt, key);
        test::pumpMessages (20);
        EXPECT_TRUE (file.existsAsFile());
    }

    // Escape closed the first; the modified keys left the question open.
    EXPECT_TRUE (poster.prompt.isVisible());
    poster.prompt.getCancelButton().triggerClick();
    test::pumpMessages (20);
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_FALSE (trashFolder().exists());

    // Factory presets and indexes outside the list are never asked about.
    for (const int index : { 0, -1, numPresets() })
    {
        poster.flows.deletePresetPrompt (index);
        EXPECT_FALSE (poster.prompt.isVisible()) << index;
    }
}

TEST_F (BrowserTest, deleteTakesThePresetItAskedAboutEvenAfterARescan)
{
    writeUserPreset ("m.json", "Middle");
    writeUserPreset ("z.json", "Last");
    manager().rescanUserPresets();
    auto& poster = makePoster();

    // The question has to keep track of the preset, not its index: after the rescan adds First,
    // m.json is still the file that gets deleted.
    poster.flows.deletePresetPrompt (manager().findPreset ("Middle", true));

    // The vault rescans while the question is open; a new file takes Middle's place in the list.
    writeUserPreset ("a.json", "First");
    manager().rescanUserPresets();
    poster.prompt.finish (true);

    EXPECT_FALSE (userFolder().getChildFile ("m.json").exists());
    EXPECT_TRUE (userFolder().getChildFile ("a.json").existsAsFile());
    EXPECT_TRUE (userFolder().getChildFile ("z.json").existsAsFile());

    // A preset whose file vanished meanwhile is simply gone.
    poster.flows.deletePresetPrompt (manager().findPreset ("Last", true));
    userFolder().getChildFile ("z.json").deleteFile();
    manager().rescanUserPresets();
    poster.prompt.finish (true);
    test::pumpMessages (20);
    EXPECT_FALSE (poster.prompt.isVisible());
    EXPECT_EQ (numPresets(), numFactory() + 1);
}

TEST_F (BrowserTest, withoutAUsableTrashTheFileIsKeptAndTheUserIsTold)
{
    const auto file = writeUserPreset ("Kept.json", "Kept");
    manager().rescanUserPresets();
    const int kept = manager().findPreset ("Kept", true);
    manager().setCurrent (kept);
    auto& poster = makePoster();

    // A plain file where the trash would have to be.
    test::writeFile (trashFolder(), "not a folder");
    poster.flows.deletePresetPrompt (kept);
    poster.prompt.finish (true);
    test::pumpMessages (20);

    EXPECT_TRUE (file.existsAsFile());
    // The preset keeps its index in the list and stays current.
    EXPECT_EQ (manager().findPreset ("Kept", true), kept);
    EXPECT_EQ (manager().getCurrentIndex(), kept);

    ASSERT_TRUE (poster.prompt.isVisible());
    EXPECT_EQ (poster.prompt.getTitle(), "COULDN'T DELETE!");
    EXPECT_EQ (poster.prompt.getMessage(), "Couldn't move " + file.getFullPathName() + " to the Trash. The file is kept.");
}
