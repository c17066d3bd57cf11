#pragma once

#include <juce_events/juce_events.h>

#include <vector>

class PresetManager;

// Carries program changes that audio threads ask for to the message thread, for every preset
// manager in the process at once: one timer for all instances instead of one each, so idle
// instances add no wake-ups. Reached through juce::SharedResourcePointer; it ticks only while a
// manager is registered.
class ProgramChangeCourier : private juce::Timer
{
public:
    ~ProgramChangeCourier() override;

    void add (PresetManager& manager);
    void remove (PresetManager& manager);

    // How often a pending change is looked for; a host's program change lands within this.
    static constexpr int pollMs = 10;

private:
    void timerCallback() override;

    juce::CriticalSection lock; // managers come and go on any thread, never the audio thread
    std::vector<PresetManager*> managers;
};
