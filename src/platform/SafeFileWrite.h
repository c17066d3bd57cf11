#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace platform
{
    // Looks at the bytes as they landed on disk before they replace the target; a failure stops
    // the replace and becomes the write's failure.
    using WrittenCheck = std::function<juce::Result (const juce::MemoryBlock& written)>;

    // Replaces a file's contents in one step. The bytes go into a hidden temporary file in the
    // target's folder; every write, the flush to disk and the close are checked and the file is
    // read back before it is renamed over the target. On any failure the target is left exactly
    // as it was, the temporary file is removed and the result says why.
    juce::Result replaceFileContents (const juce::File& target, const juce::MemoryBlock& contents,
                                      const WrittenCheck& check = {});
}
