#pragma once

// Shared by the renderer's test files: a scratch folder, running the whole command, reading WAVs.
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <sstream>
#include <string>

#include "render/RenderApp.h"

namespace rendertest
{
    // A fresh folder per test, removed afterwards.
    struct ScratchFolder
    {
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("zorvane-render-test", "", false);

        ScratchFolder() { folder.createDirectory(); }
        ~ScratchFolder() { folder.deleteRecursively(); }

        juce::String path (const char* name) const { return folder.getChildFile (name).getFullPathName(); }
        int numFiles() const { return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories); }
    };

    struct RunResult
    {
        int code;
        std::string out, err;
    };

    inline RunResult run (const juce::StringArray& args)
    {
        std::ostringstream out, err;
        const int code = render::runRenderApp (args, out, err, false);
        return { code, out.str(), err.str() };
    }

    inline std::unique_ptr<juce::AudioFormatReader> openWav (const juce::String& path)
    {
        juce::WavAudioFormat wav;
        return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (new juce::FileInputStream (juce::File (path)), true));
    }

    inline juce::AudioBuffer<float> readWav (const juce::String& path)
    {
        // A file that is not a WAV fails its own test (an empty buffer), not the whole program.
        auto reader = openWav (path);
        if (reader == nullptr)
        {
            ADD_FAILURE() << "not a readable WAV file: " << path;
            return {};
        }

        juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
        return buffer;
    }
}
