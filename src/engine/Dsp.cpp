#include "engine/Dsp.h"

const std::array<float, dsp::sineTableSize + 2>& dsp::sineTable()
{
    static const auto table = []
    {
        std::array<float, sineTableSize + 2> t {};
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = static_cast<float> (std::sin (2.0 * 3.14159265358979323846 * static_cast<double> (i) / sineTableSize));
        return t;
    }();
    return table;
}
