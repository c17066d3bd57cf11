#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/Tuning.h"
#include "plugin/TripleBuffer.h"

// The tunings the "Tuning" parameter chooses from: the built-in scales, and a loaded Scala scale
// with its keyboard mapping. The loaded files' texts live in a "TUNING" child of the state tree,
// so the host's saved state and user presets carry them; whenever that child changes (a file
// loaded, a state restored, a preset applied) the table is rebuilt on that thread and handed to
// the audio thread without locks.
class TuningStore : private juce::ValueTree::Listener
{
public:
    explicit TuningStore (juce::AudioProcessorValueTreeState& state);
    ~TuningStore() override;

    //==============================================================================
    // Message thread. A .scl file replaces the loaded scale (keeping any mapping), a .kbm file
    // the mapping (over the loaded scale, or equal temperament when there is none). A file that
    // cannot be read or is no scale or mapping changes nothing and says why.
    juce::Result loadFile (const juce::File& file);

    // The loaded tuning as a plain object ("name", "scl", and "mappingName" and "kbm" when a
    // mapping is loaded), or void when nothing is loaded; and back. install checks everything
    // first and changes nothing when it fails.
    static juce::var describeLoaded (const juce::ValueTree& stateRoot);
    static juce::Result install (juce::ValueTree stateRoot, const juce::var& description);

    // What the "Loaded Scale" choice plays, as the user knows it; empty when nothing is loaded.
    static juce::String loadedDisplayName (const juce::ValueTree& stateRoot);

    //==============================================================================
    // Audio thread: true once after a newly loaded tuning arrived, which table(loadedChoice)
    // then gives.
    bool acquireLoaded() noexcept { return loaded.acquire(); }
    const TuningTable& table (int choice) const noexcept;

    static const juce::Identifier tuningNode;
    static constexpr juce::int64 maximumFileSize = 1 << 20;

private:
    void rebuildLoaded();

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int) override;
    void valueTreeRedirected (juce::ValueTree&) override;

    juce::AudioProcessorValueTreeState& state;
    std::array<TuningTable, tuning::loadedChoice> builtIn {};
    TripleBuffer<TuningTable> loaded { TuningTable::standard() };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TuningStore)
};
