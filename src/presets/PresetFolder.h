#pragma once

#include <juce_core/juce_core.h>

// Where the user's presets live, and the move out of the folder earlier versions used on Linux.
namespace presetfolder
{
    // The user presets folder: <platform::dataHome()>/Zorvane Audio/Zorvane Zaderav/Presets on
    // Linux, the audio preset library of the home folder elsewhere. The one place that says
    // where it is.
    juce::File location();

    // Where versions before the move kept user presets: ~/Library/Audio/Presets/Zorvane Audio/
    // Zorvane Zaderav (macOS's place, which Linux file managers do not treat as application data).
    juce::File formerLocation();

    // Moves every preset file (*.json) found directly in `from` into `to`, creating `to` when
    // there is something to move. A file never replaces another: when its name is taken, a file
    // with the same bytes is already there and the old copy is dropped, and a different one takes
    // the first free name "Name 2.json", "Name 3.json"... A file whose move fails stays where it
    // was, whole. `from`, and its empty parents up to the home folder, are removed once nothing is
    // left in them. Safe to call from several processes at once; nothing happens when both are
    // the same folder.
    void movePresets (const juce::File& from, const juce::File& to);

    // The move from formerLocation() to location(), where the two differ.
    void moveFromFormerLocation();
}
