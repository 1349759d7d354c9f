#pragma once

#include "Ports.h"

#include <lilv/lilv.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace trv::lv2::test {

// A started instance with its control ports at their defaults.
class Instance {
public:
    Instance(const LilvPlugin* plugin, int channels, double rate) : channels(channels) {
        instance = lilv_plugin_instantiate(plugin, rate, nullptr);
        if (!instance)
            return;
        for (std::uint32_t port = 0; port < kControlInputCount; ++port) {
            controls[port] = defaultPortValue(port);
            lilv_instance_connect_port(instance, port, &controls[port]);
        }
        lilv_instance_connect_port(instance, kMeterPort, &meter);
        lilv_instance_connect_port(instance, kMeterModePort, &meterMode);
        lilv_instance_activate(instance);
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;
    ~Instance() {
        if (instance) {
            lilv_instance_deactivate(instance);
            lilv_instance_free(instance);
        }
    }

    // Runs `in` through in blocks of the sizes given, cycling; in place when asked.
    std::vector<std::vector<float>> run(const std::vector<std::vector<float>>& in,
                                        const std::vector<std::size_t>& blocks,
                                        bool inPlace = false) {
        std::vector<std::vector<float>> out = in;
        std::vector<std::vector<float>> source = in;
        for (std::size_t done = 0, b = 0; done < in[0].size(); ++b) {
            const std::size_t n = std::min(blocks[b % blocks.size()], in[0].size() - done);
            for (int c = 0; c < channels; ++c) {
                lilv_instance_connect_port(instance, audioInputPort(c),
                                           (inPlace ? out : source)[c].data() + done);
                lilv_instance_connect_port(instance, audioOutputPort(c, channels),
                                           out[c].data() + done);
            }
            lilv_instance_run(instance, static_cast<std::uint32_t>(n));
            done += n;
        }
        return out;
    }

    LilvInstance* instance = nullptr;
    int channels;
    float controls[kControlInputCount] = {};
    float meter = 1234.0f;
    float meterMode = 1234.0f;
};

} // namespace trv::lv2::test
