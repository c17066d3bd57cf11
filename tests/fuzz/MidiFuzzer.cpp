// MIDI byte streams, parameter values and block sizes of any kind through processBlock: the output
// stays finite. The input is read as a sequence of commands:
//   0: set a parameter           (parameter index, value byte)
//   1: render a block            (block size byte, then up to 8 events: position byte, 1-3 bytes)
//   2: post an editor note       (note, velocity)
//   3: change program            (program index)
#include "FuzzSupport.h"

#include <cmath>

namespace
{
    void renderBlock (ZorvaneAudioProcessor& p, fuzz::InputReader& in)
    {
        const int n = 1 + (in.byte() * fuzz::maximumBlockSize) / 256;
        juce::AudioBuffer<float> buffer (2, n);
        juce::MidiBuffer midi;

        for (int events = in.byte() % 9; --events >= 0 && ! in.atEnd();)
        {
            const int position = in.byte() % n;
            std::uint8_t bytes[3] = { in.byte(), in.byte(), in.byte() };
            const int length = 1 + bytes[2] % 3;
            midi.addEvent (bytes, length, position);
        }

        p.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                fuzz::require (std::isfinite (buffer.getSample (ch, i)), "output sample is not finite");
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // A fresh instance for every input, so one input cannot leave state for the next.
    ZorvaneAudioProcessor p;
    p.setRateAndBufferSizeDetails (fuzz::sampleRate, fuzz::maximumBlockSize);
    p.prepareToPlay (fuzz::sampleRate, fuzz::maximumBlockSize);

    const auto& parameters = p.getParameters();
    fuzz::InputReader in (data, size);

    for (int commands = 0; ! in.atEnd() && commands < 64; ++commands)
    {
        switch (in.byte() % 4)
        {
            case 0:
            {
                auto* parameter = parameters[in.byte() % parameters.size()];
                parameter->setValueNotifyingHost (in.unit());
                break;
            }
            case 1: renderBlock (p, in); break;
            case 2: p.postUiMidi (juce::MidiMessage::noteOn (1, in.byte() % 128, (juce::uint8) (in.byte() % 128))); break;
            default: p.setCurrentProgram (in.byte() % juce::jmax (1, p.getNumPrograms())); break;
        }
    }

    return 0;
}
