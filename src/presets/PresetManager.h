#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <optional>
#include <vector>

#include "presets/ProgramChangeCourier.h"

// Keeps the preset list (the embedded factory library, then the user's presets), knows which
// preset is current and applies presets to the parameters. Message thread only, except for
// requestProgramChange and isMessageThread.
class PresetManager : public juce::ChangeBroadcaster
{
public:
    struct Preset
    {
        juce::String name;
        juce::String category;
        juce::String author;
        juce::String description;
        juce::var parameters; // parameter ID -> value, in the parameter's own units
        juce::var scale;      // the loaded tuning the preset plays (see TuningStore), or void
        bool isFactory = true;
        juce::File file;
    };

    explicit PresetManager (juce::AudioProcessorValueTreeState& state);
    ~PresetManager() override;

    //==============================================================================
    // Reads a preset document. Fails with the JSON reader's message, or when there is no
    // "name" string.
    static juce::Result parsePreset (const juce::String& jsonText, Preset& out);

    // The document a user preset is saved as: every parameter at its current value, and the
    // loaded tuning (as TuningStore::describeLoaded gives it) when one is given.
    static juce::var createUserPresetDocument (const juce::String& name, const juce::Array<juce::AudioProcessorParameter*>& parameters,
                                               const juce::var& scale = {});

    // A document as the text a preset file holds: the framework's multi-line layout with
    // numbers to at most 4 decimals, and CR LF line ends.
    static juce::String documentText (const juce::var& document);

    // Writes a document through a checked temporary file that replaces the target only once it
    // reads back as a preset: a failed save leaves the old file as it was and says why.
    static juce::Result writePresetFile (const juce::var& document, const juce::File& target);

    // The file a typed preset name is saved to: always a plain file inside the user folder.
    juce::File fileForPresetName (const juce::String& name) const;

    // The name of another preset (or, when unreadable, the file name) that saving under this
    // name would replace; nothing when the file is free or holds the current user preset.
    std::optional<juce::String> presetReplacedBySaving (const juce::String& name) const;

    // Saves the current sound as a user preset and makes it current.
    juce::Result saveUserPreset (const juce::String& name);

    //==============================================================================
    void rescanUserPresets();
    juce::File getUserPresetFolder() const;

    // Records a preset as current without touching any parameter.
    void setCurrent (int index);
    // Sets the current index alone: no tree write, no change message.
    void setCurrentIndexDirectly (int index) noexcept { currentIndex = index; }

    // Who asked for the preset being applied: the user (an undo history records it) or the host
    // (a program change, which stays out of it).
    enum class LoadCause
    {
        user,
        host
    };

    // Applies a preset to every parameter (with host notification) and makes it current.
    void loadPreset (int index, LoadCause cause = LoadCause::user);

    // Sets every parameter to its value under a preset that need not be in the list (such as a
    // file given to the renderer), notifying the host of changes only; nothing becomes current.
    // A preset's loaded tuning is installed first; one that does not read leaves the tuning.
    void applyParameters (const Preset& preset, LoadCause cause = LoadCause::user);

    // Which preset is current, by name, so it is found again after the list has changed.
    struct CurrentPreset
    {
        juce::String name;
        bool isUser = false;
    };

    CurrentPreset getCurrentPreset() const;
    // Makes the named preset current (no parameter changes); when it is gone, the current index
    // stays as it was, as after a state restore.
    void makeCurrent (const CurrentPreset& preset);
    // The preset of the list being loaded now, while one is.
    std::optional<CurrentPreset> getLoadingPreset() const;

    // While a preset's values are being set: why, and which load it is (a count of loads).
    bool isApplyingPreset() const noexcept { return applying; }
    LoadCause getApplyingCause() const noexcept { return applyingCause; }
    int getLoadCount() const noexcept { return loadCount; }

    // The normalised value a parameter takes under a preset.
    float targetValueFor (const Preset& preset, juce::RangedAudioParameter& parameter) const;

    // A program change from any thread, the audio thread included: it takes no lock and makes no
    // system call. The load happens on the message thread, within one poll interval; several
    // requests before then collapse into the last.
    void requestProgramChange (int index) noexcept;
    // Message thread (the courier's tick): loads the last requested program, if any.
    void deliverPendingProgramChange();


    // Whether the caller is the message thread, answered without a lock (the framework's own
    // check takes one), so the audio thread may ask. False until the message thread is known.
    bool isMessageThread() const noexcept;

    // After a state restore: finds the preset the state names and makes it current directly.
    void restoreCurrentFromState();

    // Index of the first preset with exactly this name among the user or factory presets, or -1.
    int findPreset (const juce::String& name, bool amongUserPresets) const;

    //==============================================================================
    const std::vector<Preset>& getPresets() const noexcept { return presets; }
    // The parameters presets apply to: those of the processor that owns the tree.
    const juce::Array<juce::AudioProcessorParameter*>& getParameters() const { return state.processor.getParameters(); }
    int getNumFactoryPresets() const noexcept { return numFactoryPresets; }
    int getCurrentIndex() const noexcept { return currentIndex; }
    // Counts the rescans of the list: views rebuild when it moves, and only repaint when just the
    // current preset changed.
    int getListGeneration() const noexcept { return listGeneration; }
    bool isValidIndex (int index) const noexcept { return index >= 0 && index < (int) presets.size(); }

    // The category every user preset is shown under, and the name shown when none is current.
    static const juce::String userCategory;
    static const juce::String noPresetName;

    static const juce::Identifier presetNameProperty;
    static const juce::Identifier presetIsUserProperty;

    // User files above this size are not presets; they are skipped unread.
    static constexpr juce::int64 maximumPresetFileSize = 1 << 20;

private:
    void loadFactoryPresets();


    juce::AudioProcessorValueTreeState& state;
    std::vector<Preset> presets;
    int numFactoryPresets = 0;
    int currentIndex = 0;
    int listGeneration = 0;
    bool applying = false;
    int loadingIndex = -1;
    LoadCause applyingCause = LoadCause::user;
    int loadCount = 0;
    std::atomic<int> pendingIndex { -1 };
    std::atomic<juce::Thread::ThreadID> messageThread { nullptr };

    juce::SharedResourcePointer<ProgramChangeCourier> courier;


    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
