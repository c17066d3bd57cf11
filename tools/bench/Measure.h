#pragma once

#include <functional>
#include <vector>

namespace bench
{
    // CPU time of the calling thread, in seconds. Time the thread spends waiting for the core
    // (the machine is shared) does not count.
    double threadCpuSeconds() noexcept;

    // The middle value (the mean of the two middle ones for an even count); NaN when empty.
    double median (std::vector<double> values);

    // How long one run lasts and how many runs a figure is the median of.
    struct RunPlan
    {
        int runs = 5;
        // A run renders at least this much audio and, unless fixedAudio is set, goes on until it
        // has also used minimumCpuSeconds, so cheap cases are not lost in the clock's noise.
        double audioSeconds = 1.0;
        double minimumCpuSeconds = 0.15;
        // Every run renders exactly audioSeconds: the instruction count is the same from run to
        // run and build to build (for callgrind comparisons).
        bool fixedAudio = false;
        double warmUpSeconds = 0.5;
    };

    // Renders in steps until the plan's run is done; `renderStep` renders one step and returns
    // the audio seconds it rendered. Returns audio seconds per CPU second.
    double timeOneRun (const RunPlan& plan, const std::function<double()>& renderStep);

    // The median over the plan's runs of timeOneRun.
    double medianRealTimeFactor (const RunPlan& plan, const std::function<double()>& renderStep);
}
