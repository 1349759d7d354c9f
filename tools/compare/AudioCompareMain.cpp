// Compares two audio files sample by sample, as doubles, for checks across builds.
//   ztv_audio_compare A B [MAX]
// Prints the largest absolute difference of any sample ("identical" when every sample has the
// same bits). Exit status 0 when it is at most MAX (default 0: identical bits), 1 when larger,
// 2 when the files cannot be read or differ in rate, channels or length.
#include "AudioFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s A B [MAX]\n", argv[0]);
        return 2;
    }
    const double bound = argc == 4 ? std::strtod(argv[3], nullptr) : 0.0;
    trv::render::Audio a;
    trv::render::Audio b;
    std::string error;
    if (!trv::render::readAudio(argv[1], a, error) || !trv::render::readAudio(argv[2], b, error)) {
        std::fprintf(stderr, "ztv_audio_compare: %s\n", error.c_str());
        return 2;
    }
    if (a.sampleRate != b.sampleRate || a.channels.size() != b.channels.size() ||
        a.frames() != b.frames()) {
        std::fprintf(stderr, "ztv_audio_compare: %s and %s differ in rate, channels or length\n",
                     argv[1], argv[2]);
        return 2;
    }
    double largest = 0.0;
    bool sameBits = true;
    for (std::size_t c = 0; c < a.channels.size(); ++c) {
        for (std::size_t i = 0; i < a.frames(); ++i) {
            const double x = a.channels[c][i];
            const double y = b.channels[c][i];
            sameBits = sameBits && std::memcmp(&x, &y, sizeof x) == 0;
            const double difference = std::fabs(x - y);
            // A NaN on one side only is as far apart as samples get.
            largest = std::isnan(difference) ? (std::isnan(x) && std::isnan(y) ? largest : INFINITY)
                                             : std::fmax(largest, difference);
        }
    }
    if (sameBits)
        std::printf("identical\n");
    else
        std::printf("%.3g\n", largest);
    return sameBits || (largest <= bound && bound > 0.0) ? 0 : 1;
}
