#include "presets/ProgramChangeCourier.h"

#include <algorithm>

#include "presets/PresetManager.h"

ProgramChangeCourier::~ProgramChangeCourier()
{
    stopTimer();
}

void ProgramChangeCourier::add (PresetManager& manager)
{
    const juce::ScopedLock scope (lock);
    managers.push_back (&manager);
    if (! isTimerRunning())
        startTimer (pollMs);
}

void ProgramChangeCourier::remove (PresetManager& manager)
{
    const juce::ScopedLock scope (lock);
    managers.erase (std::remove (managers.begin(), managers.end(), &manager), managers.end());
    if (managers.empty())
        stopTimer();
}

void ProgramChangeCourier::timerCallback()
{
    // A change loads a preset, which may make or remove nothing here; the lock is only ever
    // taken on non-audio threads.
    const juce::ScopedLock scope (lock);
    for (auto* manager : managers)
        manager->deliverPendingProgramChange();
}
