#include "engine/sources/AtmosphereSource.h"

void AtmosphereSource::seed (std::uint32_t) noexcept {}
void AtmosphereSource::start() noexcept {}
void AtmosphereSource::restart() noexcept {}

void AtmosphereSource::render (const float*, float* out, int numSamples, const SourceInputs&) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        out[i] = 0.0f;
}
