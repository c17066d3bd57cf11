/*
 * Times rendering against the calling thread's CPU clock. timeOneRun calls a render step until the
 * plan's audio length is reached and, unless fixedAudio is set, its minimum CPU time too, then
 * returns audio seconds per CPU second. medianRealTimeFactor repeats that over the plan's runs and
 * takes the median.
 */
#include "bench/Measure.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <time.h>

namespace bench
{
    double threadCpuSeconds() noexcept
    {
        timespec ts {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
        return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
    }

    double median (std::vector<double> values)
    {
        if (values.empty())
            return std::numeric_limits<double>::quiet_NaN();

        std::sort (values.begin(), values.end());
        const size_t middle = values.size() / 2;
        // Example: {1,2,3,4} gives middle 2 and returns 0.5 * (2 + 3) = 2.5; {1,2,3} returns
        // values[1] = 2.
        return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
    }

    double timeOneRun (const RunPlan& plan, const std::function<double()>& renderStep)
    {
        double audio = 0.0;
        const double start = threadCpuSeconds();
        double cpu = 0.0;

        for (;;)
        {
            const double rendered = renderStep();
            // Written as a negation so a NaN step also ends the loop.
            if (! (rendered > 0.0))
                break; // nothing rendered: stop rather than spin

            audio += rendered;
            cpu = threadCpuSeconds() - start;

            if (audio >= plan.audioSeconds && (plan.fixedAudio || cpu >= plan.minimumCpuSeconds))
                break;
        }

        return cpu > 0.0 ? audio / cpu : std::numeric_limits<double>::quiet_NaN();
    }

    double medianRealTimeFactor (const RunPlan& plan, const std::function<double()>& renderStep)
    {
        std::vector<double> factors;
        // At least one run happens even when plan.runs is zero or negative.
        for (int run = 0; run < std::max (1, plan.runs); ++run)
            factors.push_back (timeOneRun (plan, renderStep));
        return median (factors);
    }
}
