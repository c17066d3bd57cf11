/*
 * Writes a WAV file by way of a temporary file, which replaces the target only on commit. Calls
 * must go open, then write any number of times, then commit; the writer owns the stream, and the
 * raw stream pointer is kept only to check its status.
 */
#include "render/WavFileOutput.h"

namespace render
{
    WavFileOutput::WavFileOutput (const juce::File& targetFile)
        : target (targetFile), temporary (targetFile)
    {
    }

    WavFileOutput::~WavFileOutput() = default;

    juce::Result WavFileOutput::open (double sampleRate, int numChannels, int bits)
    {
        auto fileStream = temporary.getFile().createOutputStream();
        if (fileStream == nullptr || fileStream->failedToOpen())
            return juce::Result::fail ("cannot write '" + temporary.getFile().getFullPathName() + "'");

        juce::WavAudioFormat wav;
        // fileStream keeps ownership until the writer exists, so a failed open deletes the stream
        // here.
        auto* rawStream = fileStream.get();
        writer.reset (wav.createWriterFor (rawStream, sampleRate, (unsigned int) numChannels, bits, {}, 0));

        if (writer == nullptr)
            return juce::Result::fail ("cannot write a " + juce::String (bits) + "-bit WAV file at " + juce::String (sampleRate) + " Hz");

        stream = fileStream.release(); // the writer owns it now
        return juce::Result::ok();
    }

    bool WavFileOutput::write (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
    {
        // Fails when open never succeeded, when the writer rejects the samples, or when the stream
        // reports an error.
        return writer != nullptr
               && writer->writeFromAudioSampleBuffer (buffer, startSample, numSamples)
               && stream->getStatus().wasOk();
    }

    juce::Result WavFileOutput::commit()
    {
        if (writer == nullptr)
            return juce::Result::fail ("nothing was written");

        // Both statuses are read before the writer is destroyed, because the stream goes with it.
        const bool headerWritten = writer->flush();
        stream->flush();
        const bool flushed = headerWritten && stream->getStatus().wasOk();
        writer.reset(); // finishes the header and closes the file
        stream = nullptr;

        // On failure the target file is left as it was.
        if (! flushed || ! temporary.overwriteTargetFileWithTemporary())
            return juce::Result::fail ("cannot write '" + target.getFullPathName() + "'");

        return juce::Result::ok();
    }
}
