/*
 * Hosts one LV2 plug-in through lilv. The constructor fills the URID map and unmap, the
 * block-length options and the feature array, then loads the bundle, finds the plug-in by URI,
 * instantiates it and connects every port to a buffer that Impl owns. Each run call forges the
 * given MIDI into every atom input as a sequence, tells each atom output how much room it has,
 * runs the plug-in and copies out the first audio port's samples. The features point back into
 * Impl, so Impl is kept on the heap behind the unique_ptr and never moves.
 */
#include "Lv2MiniHost.h"

// The framework's bundled copy of lilv, which the core library already holds.
#include <lilv/lilv.h>

#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstring>

namespace host
{
    namespace
    {
        // Byte size of each atom buffer; the forge writes at most this much, and output atoms
        // report this much less their header.
        constexpr std::uint32_t atomBufferBytes = 65536;

        // URIs to numbers and back, as a host's URID map keeps them.
        struct UridMap
        {
            // Index i holds the URI mapped to i + 1, so 0 stays free as LV2's "no URID".
            std::vector<std::string> uris;

            // Linear search: a URI seen before gets its old number back, and a new one is
            // appended, so the first URI ever mapped gets 1 and the second gets 2.
            LV2_URID map (const char* uri)
            {
                for (size_t i = 0; i < uris.size(); ++i)
                    if (uris[i] == uri)
                        return (LV2_URID) i + 1;
                uris.emplace_back (uri);
                return (LV2_URID) uris.size();
            }

            // Gives null for 0 or for any number never handed out by map.
            const char* unmap (LV2_URID urid) const
            {
                return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
            }
        };

        // An atom sequence buffer, aligned as LV2 asks.
        struct AtomBuffer
        {
            // Storing uint64 elements gives the 8-byte alignment that atoms need; 65536 / 8 = 8192
            // elements.
            std::vector<std::uint64_t> storage = std::vector<std::uint64_t> (atomBufferBytes / sizeof (std::uint64_t));
            void* data() { return storage.data(); }
        };
    }

    struct Lv2MiniHost::Impl
    {
        std::string error;
        int maxBlockSize = 0;

        UridMap urids;
        // Captureless lambdas convert to the C function pointers LV2 wants, and the handle passed
        // in is this Impl.
        LV2_URID_Map mapFeatureData { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<Impl*> (h)->urids.map (uri); } };
        LV2_URID_Unmap unmapFeatureData { this, [] (LV2_URID_Unmap_Handle h, LV2_URID urid) { return static_cast<Impl*> (h)->urids.unmap (urid); } };
        // One value is shared by both block-length options, and the plug-in reads it through their
        // pointers.
        std::int32_t blockLengthValue = 0;
        // Ends with an all-zero entry; optionsFeature.data points into it once it is filled, so it
        // must not grow after that.
        std::vector<LV2_Options_Option> options;
        LV2_Feature mapFeature { LV2_URID__map, &mapFeatureData };
        LV2_Feature unmapFeature { LV2_URID__unmap, &unmapFeatureData };
        LV2_Feature optionsFeature { LV2_OPTIONS__options, nullptr };
        LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        // lilv reads features up to the terminating null.
        const LV2_Feature* features[5] { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

        LilvWorld* world = nullptr;
        LilvInstance* instance = nullptr;

        // The port buffers: audio outputs, control values, the MIDI input and the atom output.
        std::vector<std::vector<float>> audioOutputs;
        // Indexed by port number and sized to every port, so each control port reads its own slot.
        std::vector<float> controls;
        std::vector<AtomBuffer> atomInputs, atomOutputs;
        LV2_Atom_Forge forge {};

        void connectPorts (const LilvPlugin* plugin)
        {
            const auto node = [this] (const char* uri) { return lilv_new_uri (world, uri); };
            auto* audioClass = node (LV2_CORE__AudioPort);
            auto* controlClass = node (LV2_CORE__ControlPort);
            auto* atomClass = node (LV2_ATOM__AtomPort);
            auto* inputClass = node (LV2_CORE__InputPort);

            const auto numPorts = lilv_plugin_get_num_ports (plugin);
            controls.assign (numPorts, 0.0f);
            // A port gets at most one buffer, so reserving numPorts covers every emplace_back
            // below.
            audioOutputs.reserve (numPorts);
            atomInputs.reserve (numPorts);
            atomOutputs.reserve (numPorts);

            for (std::uint32_t index = 0; index < numPorts; ++index)
            {
                const auto* port = lilv_plugin_get_port_by_index (plugin, index);
                // Only atom ports are split by direction; every audio port, input or output, gets
                // a buffer in audioOutputs.
                const bool input = lilv_port_is_a (plugin, port, inputClass);

                if (lilv_port_is_a (plugin, port, audioClass))
                {
                    // maxBlockSize floats, so any run that run() allows fits.
                    audioOutputs.emplace_back ((size_t) maxBlockSize, 0.0f);
                    lilv_instance_connect_port (instance, index, audioOutputs.back().data());
                }
                else if (lilv_port_is_a (plugin, port, controlClass))
                {
                    // Controls start at their defaults: the plug-in enabled, not freewheeling.
                    LilvNode* defaultValue = nullptr;
                    // Only the default is asked for; a port without one reads 0.
                    lilv_port_get_range (plugin, port, &defaultValue, nullptr, nullptr);
                    controls[index] = defaultValue != nullptr ? lilv_node_as_float (defaultValue) : 0.0f;
                    lilv_node_free (defaultValue);
                    lilv_instance_connect_port (instance, index, &controls[index]);
                }
                else if (lilv_port_is_a (plugin, port, atomClass))
                {
                    auto& buffers = input ? atomInputs : atomOutputs;
                    buffers.emplace_back();
                    lilv_instance_connect_port (instance, index, buffers.back().data());
                }
            }

            // Nodes from lilv_new_uri belong to the caller.
            for (auto* n : { audioClass, controlClass, atomClass, inputClass })
                lilv_node_free (n);
        }

        // Rewrites each atom input from its start on every block, putting every event of the block
        // into every input.
        void writeMidi (const juce::MidiBuffer& midi)
        {
            for (auto& buffer : atomInputs)
            {
                lv2_atom_forge_set_buffer (&forge, static_cast<std::uint8_t*> (buffer.data()), atomBufferBytes);
                LV2_Atom_Forge_Frame frame;
                // Unit 0 leaves the event times in audio frames, which is what samplePosition
                // holds.
                lv2_atom_forge_sequence_head (&forge, &frame, 0);
                for (const auto metadata : midi)
                {
                    lv2_atom_forge_frame_time (&forge, metadata.samplePosition);
                    // The MIDI event URID is mapped on the first block and found again on later
                    // ones.
                    lv2_atom_forge_atom (&forge, (std::uint32_t) metadata.numBytes, urids.map (LV2_MIDI__MidiEvent));
                    lv2_atom_forge_write (&forge, metadata.data, (std::uint32_t) metadata.numBytes);
                }
                // Closing the frame writes the sequence's final size into its header.
                lv2_atom_forge_pop (&forge, &frame);
            }

            // Outputs are told how much room they have.
            for (auto& buffer : atomOutputs)
            {
                // The plug-in writes over an output atom when it runs, so its capacity is set
                // again before each block.
                auto* atom = static_cast<LV2_Atom*> (buffer.data());
                atom->size = atomBufferBytes - sizeof (LV2_Atom);
                atom->type = urids.map (LV2_ATOM__Chunk);
            }
        }
    };

    // The options and the forge are set up before instantiation, because the plug-in reads its
    // features then.
    Lv2MiniHost::Lv2MiniHost (const std::string& bundlePath, const std::string& pluginUri, double sampleRate, int maxBlockSize)
        : impl (std::make_unique<Impl>())
    {
        auto& d = *impl;
        d.maxBlockSize = maxBlockSize;
        d.blockLengthValue = maxBlockSize;
        const auto intType = d.urids.map (LV2_ATOM__Int);
        for (const char* key : { LV2_BUF_SIZE__maxBlockLength, LV2_BUF_SIZE__nominalBlockLength })
            d.options.push_back ({ LV2_OPTIONS_INSTANCE, 0, d.urids.map (key), sizeof (std::int32_t), intType, &d.blockLengthValue });
        // The all-zero entry that ends the options list.
        d.options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });
        // Taken only after the last push_back, so the pointer stays valid.
        d.optionsFeature.data = d.options.data();
        lv2_atom_forge_init (&d.forge, &d.mapFeatureData);

        d.world = lilv_world_new();
        // The trailing slash makes the file URI name a folder, as a bundle URI must.
        const auto folder = bundlePath.back() == '/' ? bundlePath : bundlePath + "/";
        auto* bundle = lilv_new_file_uri (d.world, nullptr, folder.c_str());
        lilv_world_load_bundle (d.world, bundle);
        lilv_node_free (bundle);

        auto* uri = lilv_new_uri (d.world, pluginUri.c_str());
        // The plug-in object belongs to the world and is not freed here.
        const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (d.world), uri);
        lilv_node_free (uri);

        // On either error the instance stays null, so valid() is false; the destructor still frees
        // the world.
        if (plugin == nullptr)
        {
            d.error = "no plug-in " + pluginUri + " in " + bundlePath;
            return;
        }

        d.instance = lilv_plugin_instantiate (plugin, sampleRate, d.features);
        if (d.instance == nullptr)
        {
            d.error = "the plug-in would not instantiate";
            return;
        }

        d.connectPorts (plugin);
    }

    // The instance is freed before the world that its plug-in came from.
    Lv2MiniHost::~Lv2MiniHost()
    {
        if (impl->instance != nullptr)
            lilv_instance_free (impl->instance);
        if (impl->world != nullptr)
            lilv_world_free (impl->world);
    }

    bool Lv2MiniHost::valid() const noexcept { return impl->instance != nullptr; }
    const std::string& Lv2MiniHost::error() const noexcept { return impl->error; }

    void Lv2MiniHost::activate() { lilv_instance_activate (impl->instance); }
    void Lv2MiniHost::deactivate() { lilv_instance_deactivate (impl->instance); }

    std::vector<float> Lv2MiniHost::run (int numSamples, const juce::MidiBuffer& midi)
    {
        auto& d = *impl;
        // Clamped to 0..maxBlockSize: with a maximum of 4096, a request for 5000 runs and returns
        // 4096 samples.
        numSamples = juce::jlimit (0, d.maxBlockSize, numSamples);
        d.writeMidi (midi);
        lilv_instance_run (d.instance, (std::uint32_t) numSamples);

        // A plug-in with no audio port gives an empty result.
        if (d.audioOutputs.empty())
            return {};
        const auto& left = d.audioOutputs.front();
        return { left.begin(), left.begin() + numSamples };
    }
}
