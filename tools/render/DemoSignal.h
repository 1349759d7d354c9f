#pragma once

#include <vector>

namespace trv::render {

// The built-in demo: about seven seconds of stereo material that shows what a dynamics processor
// does: drum-like transients, a sustained tone, a quiet passage and a loud, dense one.
// Deterministic: the same samples on every run.
std::vector<std::vector<double>> demoSignal(double sampleRate);

} // namespace trv::render
