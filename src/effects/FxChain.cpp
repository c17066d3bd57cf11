#include "effects/FxChain.h"

void FxChain::prepare (double, int) {}

void FxChain::process (juce::AudioBuffer<float>&, const FxSettings&) {}
