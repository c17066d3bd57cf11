/*
 * Loads the plug-in bundle that the build made or that an environment variable names, through the
 * VST3 or LV2 host format, and gives the host tests the pieces around it. load builds the format,
 * refuses an LV2 bundle that an installed copy would shadow, describes the bundle and creates an
 * instance; the returned LoadedPlugin owns both, with error text when loading fails.
 * ownStateWithin and hostStateCarrying take the synth's base64 block out of a host state or splice
 * another in, and savedParameterValues reads the PARAM entries of that block. AudioThread calls
 * processBlock on its own thread from construction until stop.
 */
#include "HostSupport.h"

#include <cmath>
#include <limits>
#include <ostream>

#include "HostPaths.h"

namespace host
{
    namespace
    {
        // Any name other than "VST3" gives the LV2 format.
        std::unique_ptr<juce::AudioPluginFormat> makeFormat (const std::string& name)
        {
            if (name == "VST3")
                return std::make_unique<juce::VST3PluginFormat>();
            return std::make_unique<juce::LV2PluginFormat>();
        }

        // The framework's LV2 host always loads the usual plug-in folders first, and of two
        // bundles with one URI the first loaded wins: an installed copy would be tested in place
        // of the one asked for.
        juce::String installedLv2Copy (juce::AudioPluginFormat& format, const juce::File& bundle)
        {
            // Each default folder is checked for a child with the bundle's folder name; an empty
            // string means no copy was found.
            const auto folders = format.getDefaultLocationsToSearch();

            for (int i = 0; i < folders.getNumPaths(); ++i)
            {
                const auto copy = folders[i].getChildFile (bundle.getFileName());
                // A bundle that already sits in a default folder is not reported as its own
                // shadow.
                if (copy.isDirectory() && copy != bundle)
                    return copy.getFullPathName();
            }

            return {};
        }

        juce::PluginDescription describe (juce::AudioPluginFormat& format, const std::string& name)
        {
            juce::OwnedArray<juce::PluginDescription> found;
            const auto bundle = bundleUnderTest (name);

            if (name == "VST3")
            {
                // VST3 types come straight from the bundle's path.
                format.findAllTypesForFile (found, bundle.getFullPathName());
            }
            else
            {
                // LV2 types are looked up by URI, so the bundle's parent folder is scanned first
                // to make the URI known to the host.
                format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
                format.findAllTypesForFile (found, ZORVANE_LV2_URI);
            }

            // When nothing is found, the default description has an empty fileOrIdentifier, which
            // load reports as "bundle not found"; of several types only the first is used.
            return found.isEmpty() ? juce::PluginDescription() : *found.getFirst();
        }
    }

    juce::File bundleUnderTest (const std::string& formatName)
    {
        // For example, "LV2" reads ZORVANE_TEST_LV2_BUNDLE.
        const auto variable = "ZORVANE_TEST_" + formatName + "_BUNDLE";
        const auto chosen = juce::SystemStats::getEnvironmentVariable (variable.c_str(), {});

        if (chosen.isNotEmpty())
            return juce::File::getCurrentWorkingDirectory().getChildFile (chosen);

        if (formatName == "VST3") // the bundle folder holds Contents/<architecture>/<binary>
            return juce::File (ZORVANE_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();

        return juce::File (ZORVANE_LV2_BUNDLE);
    }

    LoadedPlugin load (const std::string& formatName, double sampleRate, int blockSize)
    {
        LoadedPlugin loaded;
        loaded.format = makeFormat (formatName);

        if (formatName == "LV2")
        {
            // This check runs before describe, and on a hit the result goes back with a null
            // instance.
            if (const auto copy = installedLv2Copy (*loaded.format, bundleUnderTest (formatName)); copy.isNotEmpty())
            {
                loaded.error = "an installed copy of the plug-in at " + copy + " would be loaded instead; remove it (sudo apt remove zorvane-zaderav)";
                return loaded;
            }
        }

        const auto description = describe (*loaded.format, formatName);

        if (description.fileOrIdentifier.isEmpty())
        {
            loaded.error = "bundle not found";
            return loaded;
        }

        // On failure the instance is null and the format writes its message into loaded.error.
        loaded.instance = loaded.format->createInstanceFromDescription (description, sampleRate, blockSize, loaded.error);
        return loaded;
    }

    const std::vector<std::string>& formats()
    {
        // The order here is the order the parameterised tests are made in, and each name becomes a
        // test-name suffix.
        static const std::vector<std::string> names { "VST3", "LV2" };
        return names;
    }

    juce::Array<juce::AudioProcessorParameter*> synthParameters (juce::AudioPluginInstance& plugin)
    {
        juce::Array<juce::AudioProcessorParameter*> result;
        for (auto* p : plugin.getParameters())
        {
            const auto name = p->getName (100);
            if (name != "Bypass" && name != "Program" && ! name.startsWith ("MIDI CC "))
                result.add (p);
        }
        return result;
    }

    juce::AudioProcessorParameter* findByName (const juce::Array<juce::AudioProcessorParameter*>& params, const juce::String& name)
    {
        for (auto* p : params)
            if (p->getName (100) == name)
                return p;
        return nullptr;
    }

    juce::RangedAudioParameter* ownParameterNamed (juce::AudioProcessor& processor, const juce::String& name)
    {
        for (auto* p : processor.getParameters())
            if (p->getName (100) == name)
                return dynamic_cast<juce::RangedAudioParameter*> (p);
        return nullptr;
    }

    void prepare (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize)
    {
        // Resources are released first so an already prepared plug-in can take a new rate and
        // block size.
        plugin.releaseResources();
        plugin.setRateAndBufferSizeDetails (sampleRate, blockSize);
        plugin.prepareToPlay (sampleRate, blockSize);
    }

    namespace
    {
        // The key ends with the opening quote, so the block begins right after it.
        const juce::String lv2StateKey { ":StateString> \"" };
        const juce::String vst3ComponentTag { "IComponent" };

        // Where the synth's block sits in an LV2 state: between the quotes after its key.
        juce::Range<int> lv2BlockRange (const juce::String& text)
        {
            const int keyAt = text.indexOf (lv2StateKey);
            if (keyAt < 0)
                return {};
            const int start = keyAt + lv2StateKey.length();
            // The block runs to the next quote; a missing key or closing quote gives an empty
            // range.
            const int end = text.indexOfChar (start, '"');
            return end < 0 ? juce::Range<int>() : juce::Range<int> (start, end);
        }
    }

    juce::MemoryBlock ownStateWithin (const std::string& formatName, const juce::MemoryBlock& hostState)
    {
        juce::MemoryBlock own;

        if (formatName == "VST3")
        {
            // The VST3 state is binary XML with the synth's block as base64 text of the IComponent
            // child; if either is missing, the result stays empty.
            if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
                if (const auto* component = xml->getChildByName (vst3ComponentTag))
                    own.fromBase64Encoding (component->getAllSubText());
        }
        else
        {
            const auto text = hostState.toString();
            const auto range = lv2BlockRange (text);
            // An empty range leaves the result empty.
            if (! range.isEmpty())
                own.fromBase64Encoding (text.substring (range.getStart(), range.getEnd()));
        }

        return own;
    }

    juce::MemoryBlock hostStateCarrying (const std::string& formatName, const juce::MemoryBlock& hostState, const juce::MemoryBlock& ownState)
    {
        juce::MemoryBlock result;

        if (formatName == "VST3")
        {
            if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
            {
                if (auto* component = xml->getChildByName (vst3ComponentTag))
                {
                    // The old text is removed before the new is added, so the child holds only the
                    // new block.
                    component->deleteAllTextElements();
                    component->addTextElement (ownState.toBase64Encoding());
                }
                // Without an IComponent child the XML is written back as it was read.
                juce::AudioProcessor::copyXmlToBinary (*xml, result);
            }
        }
        else
        {
            const auto text = hostState.toString();
            const auto range = lv2BlockRange (text);
            // Only the text between the quotes changes; the key and the rest of the state are
            // kept.
            const auto replaced = text.substring (0, range.getStart()) + ownState.toBase64Encoding() + text.substring (range.getEnd());
            // The byte count excludes the terminator, so no trailing zero enters the state.
            result.replaceAll (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8());
        }

        return result;
    }

    std::map<juce::String, double> savedParameterValues (const std::string& formatName, juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock hostState;
        plugin.getStateInformation (hostState);
        const auto own = ownStateWithin (formatName, hostState);

        std::map<juce::String, double> values;
        // Entries are keyed by their id attribute; a repeated id keeps the last value.
        if (const auto xml = juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize()))
            for (const auto* param : xml->getChildWithTagNameIterator ("PARAM"))
                values[param->getStringAttribute ("id")] = param->getDoubleAttribute ("value");
        return values;
    }


    void addAllNotesOff (juce::MidiBuffer& midi)
    {
        // One all-notes-off message for each channel from 1 to 16, all at sample 0.
        for (int channel = 1; channel <= 16; ++channel)
            midi.addEvent (juce::MidiMessage::allNotesOff (channel), 0);
    }

    //==============================================================================
    AudioThread::AudioThread (juce::AudioPluginInstance& p, int size, BeforeBlock before)
        : plugin (p), blockSize (size), beforeBlock (std::move (before)), thread ([this] { run(); })
    {
    }

    AudioThread::~AudioThread()
    {
        stop();
    }

    void AudioThread::stop()
    {
        // run checks the flag before each block, so the thread finishes its current block; join
        // then waits, and after that joinable is false, so the destructor's call does nothing
        // more.
        running = false;
        if (thread.joinable())
            thread.join();
    }

    void AudioThread::run()
    {
        // At least two channels, because each block is scanned over two.
        const int channels = juce::jmax (2, plugin.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, blockSize);
        juce::MidiBuffer midi;
        // Space is reserved up front so that filling the MIDI in beforeBlock need not allocate.
        midi.ensureSize (4096);

        while (running)
        {
            midi.clear();
            if (beforeBlock)
                beforeBlock (blocks.load(), midi);

            buffer.clear();
            plugin.processBlock (buffer, midi);
            check.scan (buffer, 2, blockSize);
            // The count rises only after the scan, so blocksProcessed counts whole checked blocks.
            ++blocks;
        }
    }
}
