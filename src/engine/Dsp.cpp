#include "engine/Dsp.h"

namespace
{
    dsp::CycleTable buildSineTable()
    {
        dsp::CycleTable t {};
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = static_cast<float> (std::sin (2.0 * 3.14159265358979323846 * static_cast<double> (i) / dsp::sineTableSize));
        return t;
    }
}

const dsp::CycleTable dsp::sineTableValues = buildSineTable();

const dsp::CycleTable& dsp::sineTable()
{
    return sineTableValues;
}
