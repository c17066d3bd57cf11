/*
 * Builds one-cycle wave tables by summing, in double, the sine of each given harmonic, and builds
 * the shared sine table from one harmonic when the program loads.
 */
#include "engine/Dsp.h"

dsp::CycleTable dsp::makeCycleTable (std::initializer_list<Harmonic> harmonics)
{
    CycleTable table {};
    // The two guard entries past one cycle use the same formula, so interpolation at the table's
    // end reads the wave's continuation.
    for (size_t i = 0; i < table.size(); ++i)
    {
        double sum = 0.0;
        for (const auto& harmonic : harmonics)
            sum += harmonic.level * std::sin (2.0 * 3.14159265358979323846 * harmonic.multiple * static_cast<double> (i) / sineTableSize);
        table[i] = static_cast<float> (sum);
    }
    return table;
}

const dsp::CycleTable dsp::sineTableValues = makeCycleTable ({ { 1.0f, 1.0f } });
