// Saved-state blocks of any content into setStateInformation: never a crash, the sound stays finite
// and the state saved afterwards reads back.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& p = fuzz::processor();

    // Half the inputs are taken as the XML text alone and given the block header a host stores,
    // so the fuzzer need not rediscover the header to reach the XML reader.
    juce::MemoryBlock block;
    if (size > 0 && (data[0] & 1) != 0)
    {
        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (size - 1));
        block.append ("VC2!", 4);
        block.append (&length, 4);
        block.append (data + 1, size - 1);
        block.append ("", 1);
    }
    else
    {
        block.append (data, size);
    }

    p.setStateInformation (block.getData(), (int) block.getSize());
    fuzz::requireFiniteOutput (p, 2);

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    fuzz::require (juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize()) != nullptr,
                   "the state saved after a restore does not read back");
    return 0;
}
