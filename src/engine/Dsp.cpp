#include "engine/Dsp.h"

namespace
{
    std::array<float, dsp::sineTableSize + 2> buildSineTable()
    {
        std::array<float, dsp::sineTableSize + 2> t {};
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = static_cast<float> (std::sin (2.0 * 3.14159265358979323846 * static_cast<double> (i) / dsp::sineTableSize));
        return t;
    }
}

const std::array<float, dsp::sineTableSize + 2> dsp::sineTableValues = buildSineTable();

const std::array<float, dsp::sineTableSize + 2>& dsp::sineTable()
{
    return sineTableValues;
}
