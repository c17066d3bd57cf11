#include "engine/sources/VozavivSource.h"

void VozavivSource::seed (std::uint32_t) noexcept {}
void VozavivSource::start() noexcept {}
void VozavivSource::restart() noexcept {}

void VozavivSource::render (const float*, float* out, int numSamples, const SourceInputs&) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        out[i] = 0.0f;
}
