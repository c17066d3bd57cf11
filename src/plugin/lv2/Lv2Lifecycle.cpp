// The LV2 entry point. An LV2 host that deactivates and activates an instance asks it to forget
// everything it has played (a reset), and does so when it stops or relocates. JUCE 7's LV2 client
// does nothing on either call, so a stopped host would hear tails and notes ring on when it starts
// again. The client's own descriptor is built under another name (see CMakeLists.txt); hosts get a
// copy of it whose activate resets the synth.
#include <lv2/core/lv2.h> // declares the client's renamed entry point, juceLv2Descriptor

#include <map>
#include <mutex>

#include "plugin/PluginProcessor.h"

#undef lv2_descriptor

namespace
{
    // The synth each instance handle stands for. Instantiation, activation and clean-up never run
    // at the same time as the audio, so a lock here costs the audio nothing.
    struct Instances
    {
        std::mutex lock;
        std::map<LV2_Handle, ZorvaneAudioProcessor*> processors;
    };

    Instances& instances()
    {
        static Instances all;
        return all;
    }

    const LV2_Descriptor& clientDescriptor()
    {
        return *juceLv2Descriptor (0);
    }

    LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char* bundlePath, const LV2_Feature* const* features)
    {
        const auto& client = clientDescriptor();
        const auto handle = client.instantiate (&client, sampleRate, bundlePath, features);

        // The client made the synth on this thread, while instantiating.
        if (auto* processor = ZorvaneAudioProcessor::lastMadeOnThisThread(); handle != nullptr && processor != nullptr)
        {
            const std::lock_guard guard (instances().lock);
            instances().processors[handle] = processor;
        }

        return handle;
    }

    void activate (LV2_Handle handle)
    {
        clientDescriptor().activate (handle);

        const std::lock_guard guard (instances().lock);
        if (const auto found = instances().processors.find (handle); found != instances().processors.end())
            found->second->reset();
    }

    void cleanup (LV2_Handle handle)
    {
        {
            const std::lock_guard guard (instances().lock);
            instances().processors.erase (handle);
        }
        clientDescriptor().cleanup (handle);
    }
}

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (index != 0)
        return nullptr;

    static const LV2_Descriptor descriptor = []
    {
        auto ours = clientDescriptor();
        ours.instantiate = instantiate;
        ours.activate = activate;
        ours.cleanup = cleanup;
        return ours;
    }();
    return &descriptor;
}
