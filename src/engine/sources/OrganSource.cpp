#include "engine/sources/OrganSource.h"

void OrganSource::seed (std::uint32_t) noexcept {}
void OrganSource::start() noexcept {}
void OrganSource::restart() noexcept {}

void OrganSource::render (const float*, float* out, int numSamples, const SourceInputs&) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        out[i] = 0.0f;
}
