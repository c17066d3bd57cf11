// A loaded Scala tuning: kept in the plug-in state and in user presets, restored exactly, and
// a file that is no tuning refused without changing anything.
#include <gtest/gtest.h>

#include "common/TestHelpers.h"
#include "plugin/PluginProcessor.h"

namespace
{
    // This is a Scala scale of seventeen steps, each 1200/17 ≈ 70.588 cents, with 2/1 closing the
    // period.
    const char* const seventeenTone = "! 17.scl\nSeventeen equal steps\n17\n"
                                      " 70.58824\n 141.17647\n 211.76471\n 282.35294\n 352.94118\n 423.52941\n 494.11765\n 564.70588\n"
                                      " 635.29412\n 705.88235\n 776.47059\n 847.05882\n 917.64706\n 988.23529\n 1058.82353\n 1129.41176\n 2/1\n";
    // In Scala keyboard-mapping order: map size 0, keys 0 to 127, middle key 60, reference key 69
    // at 432 Hz, and octave degree 0.
    const char* const a432 = "! a432.kbm\n0\n0\n127\n60\n69\n432.0\n0\n";

    juce::File scratch (const juce::String& name, const juce::String& text)
    {
        // Files go under one fixed temporary subfolder, so writing the same name again replaces
        // the earlier file.
        return test::writeFile (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zorvane-tuning-tests").getChildFile (name), text);
    }

    int tuningChoice (ZorvaneAudioProcessor& p)
    {
        // The choice parameter's raw value is rounded to its index.
        return juce::roundToInt (p.getState().getRawParameterValue ("tuning")->load());
    }

    // The table the engine plays after a block.
    TuningTable playedTable (ZorvaneAudioProcessor& p)
    {
        // Processing one empty 64-sample block lets a tuning change reach the synth before its
        // table is read.
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        return p.getSynth().getTuning();
    }

    std::unique_ptr<ZorvaneAudioProcessor> withLoadedTuning()
    {
        auto p = test::makePreparedProcessor (48000.0, 64);
        // EXPECT rather than ASSERT, because this helper returns a value and gtest's fatal
        // assertions only return from void functions.
        EXPECT_TRUE (p->getTuningStore().loadFile (scratch ("17.scl", seventeenTone)).wasOk());
        EXPECT_TRUE (p->getTuningStore().loadFile (scratch ("a432.kbm", a432)).wasOk());
        test::setParameter (*p, "tuning", (float) tuning::loadedChoice);
        return p;
    }
}

TEST (TuningState, aLoadedTuningPlaysAndComesBackWithTheState)
{
    auto saved = withLoadedTuning();
    const auto played = playedTable (*saved);
    // The reference key is 69 at 432 Hz: 69 + 12·log2(432/440) ≈ 69 − 0.318 = 68.682.
    EXPECT_NEAR (played.pitches[69], 69.0f + 12.0f * std::log2 (432.0f / 440.0f), 1.0e-4f);
    // Seventeen keys up is one full 2/1 period, exactly 12 semitones.
    EXPECT_NEAR (played.pitches[69 + 17] - played.pitches[69], 12.0f, 1.0e-4f);
    EXPECT_EQ (TuningStore::loadedDisplayName (saved->getState().state), "17 @ a432");

    juce::MemoryBlock block;
    saved->getStateInformation (block);

    auto restored = test::makePreparedProcessor (48000.0, 64);
    restored->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (tuningChoice (*restored), tuning::loadedChoice);
    // Comparing the JSON text of both descriptions compares everything stored about the loaded
    // files.
    EXPECT_EQ (juce::JSON::toString (TuningStore::describeLoaded (restored->getState().state)),
               juce::JSON::toString (TuningStore::describeLoaded (saved->getState().state)));
    EXPECT_EQ (playedTable (*restored), played);

    // A file in Latin-1 (bytes that are no UTF-8) still reads, letter by letter.
    const char latin1[] = "Tonalit\xe4t\n1\n3/1\n";
    const auto latinFile = scratch ("latin.scl", {});
    ASSERT_TRUE (latinFile.replaceWithData (latin1, sizeof (latin1) - 1));
    ASSERT_TRUE (restored->getTuningStore().loadFile (latinFile).wasOk());
    const auto tritaves = playedTable (*restored); // over the 432 Hz mapping still loaded
    EXPECT_NEAR (tritaves.pitches[70] - tritaves.pitches[69], 12.0f * std::log2 (3.0f), 1.0e-4f);

    // A state from before tunings could be loaded brings equal temperament back.
    auto old = test::makePreparedProcessor (48000.0, 64);
    // A fresh processor's state holds no loaded tuning, so restoring it sets the standard choice
    // and clears the stored description.
    juce::MemoryBlock oldBlock;
    old->getStateInformation (oldBlock);
    restored->setStateInformation (oldBlock.getData(), (int) oldBlock.getSize());
    EXPECT_EQ (tuningChoice (*restored), tuning::standardChoice);
    EXPECT_TRUE (TuningStore::describeLoaded (restored->getState().state).isVoid());
    EXPECT_EQ (playedTable (*restored), TuningTable::standard());
}

TEST (TuningState, filesThatAreNoTuningAreRefusedAndChangeNothing)
{
    auto p = withLoadedTuning();
    const auto before = juce::JSON::toString (TuningStore::describeLoaded (p->getState().state));
    const auto played = playedTable (*p);

    struct Case
    {
        juce::File file;
        const char* says;
    };
    const Case cases[] = {
        { scratch ("bad.scl", "Broken\n3\n100.0\nhello\n"), "line 4" },
        { scratch ("short.scl", "Short\n5\n100.0\n"), "1 of its 5" },
        { scratch ("bad.kbm", "12\n0\n300\n60\n69\n440.0\n12\n"), "last key" },
        { scratch ("silent.kbm", "1\n0\n127\n60\n61\n440.0\n0\nx\n"), "reference key" },
        { juce::File ("/nonexistent/zorvane.scl"), "no file" },
    };
    for (const auto& c : cases)
    {
        const auto result = p->getTuningStore().loadFile (c.file);
        ASSERT_TRUE (result.failed()) << c.file.getFileName();
        EXPECT_TRUE (result.getErrorMessage().contains (c.says)) << result.getErrorMessage();
        // After each refusal, both the stored description and the played table match what they
        // were before.
        EXPECT_EQ (juce::JSON::toString (TuningStore::describeLoaded (p->getState().state)), before);
        EXPECT_EQ (playedTable (*p), played);
    }
}

TEST (TuningState, userPresetsCarryTheLoadedTuningAndOlderPresetsLeaveItAlone)
{
    auto source = withLoadedTuning();
    // The preset goes through document text and back, as a file on disk would.
    const auto document = PresetManager::createUserPresetDocument ("Alien", source->getParameters(),
                                                                   TuningStore::describeLoaded (source->getState().state));
    PresetManager::Preset preset;
    ASSERT_TRUE (PresetManager::parsePreset (PresetManager::documentText (document), preset).wasOk());

    auto target = test::makePreparedProcessor (48000.0, 64);
    target->getPresetManager().applyParameters (preset);
    EXPECT_EQ (tuningChoice (*target), tuning::loadedChoice);
    EXPECT_EQ (playedTable (*target), playedTable (*source));

    // A preset of the first version names no tuning: Standard plays, the loaded files stay.
    PresetManager::Preset old;
    // This preset names only voiceMode and has no scale entry.
    ASSERT_TRUE (PresetManager::parsePreset ("{\"name\": \"Old\", \"parameters\": {\"voiceMode\": \"Poly\"}}", old).wasOk());
    target->getPresetManager().applyParameters (old);
    EXPECT_EQ (tuningChoice (*target), tuning::standardChoice);
    EXPECT_EQ (TuningStore::loadedDisplayName (target->getState().state), "17 @ a432");

    // A preset whose tuning does not read changes the tuning not at all.
    PresetManager::Preset broken;
    // The preset parses as a preset even though its scl text is not a valid scale.
    ASSERT_TRUE (PresetManager::parsePreset ("{\"name\": \"Broken\", \"scale\": {\"name\": \"x\", \"scl\": \"nonsense\"}}", broken).wasOk());
    target->getPresetManager().applyParameters (broken);
    EXPECT_EQ (TuningStore::loadedDisplayName (target->getState().state), "17 @ a432");

    // Saving writes the tuning only when the sound plays it.
    auto& manager = source->getPresetManager();
    const auto folder = manager.getUserPresetFolder();
    // edo19Choice is another built-in tuning, so with it chosen no "scale" entry is written.
    for (const auto& [choice, carried] : { std::pair { tuning::loadedChoice, true }, std::pair { tuning::edo19Choice, false } })
    {
        test::setParameter (*source, "tuning", (float) choice);
        ASSERT_TRUE (manager.saveUserPreset ("Alien").wasOk());
        const auto saved = juce::JSON::parse (manager.fileForPresetName ("Alien").loadFileAsString());
        EXPECT_EQ (saved.hasProperty ("scale"), carried);
    }
    // This deletes the whole user preset folder, including every preset in it.
    folder.deleteRecursively();
}
