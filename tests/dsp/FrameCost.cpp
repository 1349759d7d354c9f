// Runs processStereo for a number of frames in one scenario, for instruction counting:
//   dsp_frame_cost <defaults|lofi-on|module-off|bypass> <double|float> [frames]
#include "ProcessorScenario.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Works in whole blocks, so the frame count is rounded up: 1000 frames run as 1024, and 0 runs
// nothing and prints 0. The same input block is repeated while the processor's state carries on.
template <typename Sample> void run(trv::Processor& p, std::size_t frames) {
    constexpr std::size_t kBlock = 512;
    std::vector<Sample> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
    trv::fillScenarioInput(inL.data(), inR.data(), kBlock);
    for (std::size_t done = 0; done < frames; done += kBlock) {
        p.processStereo(inL.data(), inR.data(), outL.data(), outR.data(), kBlock);
    }
    // Printing a sample makes the result count, so the processing cannot be optimised away.
    std::printf("%g\n", double(outL[kBlock - 1]));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <scenario> <double|float> [frames]\n", argv[0]);
        return 2;
    }
    int scenario = -1;
    for (int s = 0; s < trv::kScenarioCount; ++s) {
        if (std::strcmp(argv[1], trv::scenarioName(static_cast<trv::ProcessorScenario>(s))) == 0) {
            scenario = s;
        }
    }
    // Anything but the exact words double and float is rejected below with exit code 2.
    const bool isDouble = std::strcmp(argv[2], "double") == 0;
    if (scenario < 0 || (!isDouble && std::strcmp(argv[2], "float") != 0)) {
        std::fprintf(stderr, "unknown scenario or sample type\n");
        return 2;
    }
    // The default is 100 blocks of 512. Text that does not start with a number parses as 0.
    const std::size_t frames = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 51200;
    trv::Processor p = trv::makeScenarioProcessor(static_cast<trv::ProcessorScenario>(scenario));
    if (isDouble) {
        run<double>(p, frames);
    } else {
        run<float>(p, frames);
    }
    return 0;
}
