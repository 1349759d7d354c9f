// Times LV2 plug-ins side by side: each instantiated as a host does (URID map, options with the
// block length), control ports at their defaults, every audio input fed the same signal, in
// blocks of one size; prints nanoseconds per frame and the multiple of real time.
//   ztv_lv2_bench [-b BLOCK] [-s SECONDS] URI...
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Used for instantiation, the sample rate option and the real-time figure alike, so these agree.
constexpr double kRate = 48000.0;

// Hands out an ID for each distinct URI, its place in the list plus one, because LV2 keeps 0 for
// "no ID". A URI asked for again gets the same ID, which plug-ins rely on when they compare types.
struct UridMap {
    std::vector<std::string> uris;
    static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri) {
        auto* self = static_cast<UridMap*>(handle);
        for (std::size_t i = 0; i < self->uris.size(); ++i)
            if (self->uris[i] == uri)
                return static_cast<LV2_URID>(i + 1);
        self->uris.emplace_back(uri);
        return static_cast<LV2_URID>(self->uris.size());
    }
};

// Bursts over a tone, loud then quiet, the same for every plug-in.
std::vector<float> signal(std::size_t frames, int channel) {
    // Noise fills the first 600 of every 4800 frames, 12.5 ms in each 100 ms. The level changes
    // each second between 0.8 and 0.05, and the weights 0.6 and 0.4 keep the peak within it. The
    // channel number sets the noise seed and multiplies the tone's frequency, so channels differ
    // from each other but repeat from run to run.
    std::vector<float> s(frames);
    std::uint32_t noise = 7 + channel;
    for (std::size_t i = 0; i < frames; ++i) {
        noise = noise * 1664525u + 1013904223u;
        // The shift leaves 24 bits, 0 to 16777215, which the division and subtraction bring to -1
        // up to just under 1.
        const double burst =
            (i % 4800) < 600 ? static_cast<double>(noise >> 8) / 8388608.0 - 1.0 : 0.0;
        const double level = (i / 48000) % 2 == 0 ? 0.8 : 0.05;
        s[i] = static_cast<float>(level * (0.6 * std::sin(0.03 * i * (channel + 1)) + 0.4 * burst));
    }
    return s;
}

} // namespace

int main(int argc, char** argv) {
    std::uint32_t block = 512;
    double seconds = 60.0;
    std::vector<std::string> uris;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-b") && i + 1 < argc)
            block = static_cast<std::uint32_t>(std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "-s") && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else
            uris.emplace_back(argv[i]);
    }
    // Text without a number reads as 0 and ends here too. The negated test also catches NaN.
    if (uris.empty() || block == 0 || !(seconds > 0.0)) {
        std::fprintf(stderr, "usage: ztv_lv2_bench [-b BLOCK] [-s SECONDS] URI...\n");
        return 2;
    }

    LilvWorld* world = lilv_world_new();
    // Reads the descriptions of the installed plug-ins, without which the lookup by URI below
    // finds nothing.
    lilv_world_load_all(world);
    LilvNode* audioClass = lilv_new_uri(world, LV2_CORE__AudioPort);
    LilvNode* controlClass = lilv_new_uri(world, LV2_CORE__ControlPort);
    LilvNode* atomClass = lilv_new_uri(world, LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri(world, LV2_CORE__InputPort);

    UridMap uridMap;
    LV2_URID_Map map{&uridMap, UridMap::map};
    // The options hold pointers to blockLength and rate, not copies, so both have to live as long
    // as the instances.
    const std::int32_t blockLength = static_cast<std::int32_t>(block);
    const float rate = static_cast<float>(kRate);
    const LV2_URID intType = UridMap::map(&uridMap, LV2_ATOM__Int);
    const LV2_URID floatType = UridMap::map(&uridMap, LV2_ATOM__Float);
    // Minimum, maximum and nominal length are equal because each run call gets exactly one full
    // block. The all-zero entry ends the list.
    const LV2_Options_Option options[] = {
        {LV2_OPTIONS_INSTANCE, 0, UridMap::map(&uridMap, LV2_BUF_SIZE__minBlockLength),
         sizeof blockLength, intType, &blockLength},
        {LV2_OPTIONS_INSTANCE, 0, UridMap::map(&uridMap, LV2_BUF_SIZE__maxBlockLength),
         sizeof blockLength, intType, &blockLength},
        {LV2_OPTIONS_INSTANCE, 0, UridMap::map(&uridMap, LV2_BUF_SIZE__nominalBlockLength),
         sizeof blockLength, intType, &blockLength},
        {LV2_OPTIONS_INSTANCE, 0,
         UridMap::map(&uridMap, "http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof rate,
         floatType, &rate},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    const LV2_Feature mapFeature{LV2_URID__map, &map};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options,
                                     const_cast<LV2_Options_Option*>(options)};
    // Carries no data: its presence is the promise that blocks stay within the maximum given in
    // the options.
    const LV2_Feature bounded{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    const LV2_Feature* features[] = {&mapFeature, &optionsFeature, &bounded, nullptr};

    // Cut down to whole blocks: one second is 48000 frames, or 93 blocks of 512, so 47616 are run.
    const std::size_t frames = static_cast<std::size_t>(seconds * kRate) / block * block;
    std::printf("%-45s %8s %12s %14s\n", "plug-in", "channels", "ns / frame", "x real time");
    int status = 0;
    for (const std::string& uri : uris) {
        LilvNode* node = lilv_new_uri(world, uri.c_str());
        const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
        // The plug-in found belongs to the world, not to the node, so the node can go at once.
        lilv_node_free(node);
        LilvInstance* instance =
            plugin ? lilv_plugin_instantiate(plugin, kRate, features) : nullptr;
        // One missing plug-in does not end the run. The rest are still timed, and the exit status
        // reports it.
        if (!instance) {
            std::printf("%-45s not found or not instantiable\n", uri.c_str());
            status = 1;
            continue;
        }
        const std::uint32_t ports = lilv_plugin_get_num_ports(plugin);
        // The control ports point into controls, so it must keep its size while the instance
        // lives.
        std::vector<float> defaults(ports), controls(ports, 0.0f);
        lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
        std::vector<std::vector<float>> inputs, outputs;
        std::vector<std::vector<std::uint8_t>> atoms;
        std::vector<std::uint32_t> inputPorts, outputPorts;
        for (std::uint32_t p = 0; p < ports; ++p) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
            const bool input = lilv_port_is_a(plugin, port, inputClass);
            // Audio ports are just noted here, in port order; the timed loop connects them.
            if (lilv_port_is_a(plugin, port, audioClass)) {
                (input ? inputPorts : outputPorts).push_back(p);
            } else if (lilv_port_is_a(plugin, port, controlClass)) {
                // Lilv reports NaN for a port that states no default.
                controls[p] = std::isnan(defaults[p]) ? 0.0f : defaults[p];
                lilv_instance_connect_port(instance, p, &controls[p]);
            } else if (lilv_port_is_a(plugin, port, atomClass)) {
                // An empty sequence in, room for one out.
                atoms.emplace_back(8192, 0);
                // The address stays good when atoms grows, since moving the inner vectors keeps
                // their storage.
                auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(atoms.back().data());
                sequence->atom.type = UridMap::map(&uridMap, LV2_ATOM__Sequence);
                // For an input the size covers the sequence body alone, which means no events. For
                // an output it tells the plug-in how much room follows the 8-byte atom header:
                // 8184 bytes.
                sequence->atom.size =
                    input ? sizeof(LV2_Atom_Sequence_Body) : 8192 - sizeof(LV2_Atom);
                lilv_instance_connect_port(instance, p, sequence);
            } else {
                lilv_instance_connect_port(instance, p, nullptr);
            }
        }
        // Made in full before the clock starts, so generating the signal does not count. Outputs
        // need one block, overwritten by each run.
        for (std::size_t c = 0; c < inputPorts.size(); ++c)
            inputs.push_back(signal(frames, static_cast<int>(c)));
        for (std::size_t c = 0; c < outputPorts.size(); ++c)
            outputs.emplace_back(block);
        lilv_instance_activate(instance);
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t done = 0; done < frames; done += block) {
            // Moving the port's pointer ahead feeds the next block without a copy. As frames is a
            // multiple of block, the last one ends exactly at the signal's end.
            for (std::size_t c = 0; c < inputPorts.size(); ++c)
                lilv_instance_connect_port(instance, inputPorts[c], inputs[c].data() + done);
            for (std::size_t c = 0; c < outputPorts.size(); ++c)
                lilv_instance_connect_port(instance, outputPorts[c], outputs[c].data());
            lilv_instance_run(instance, block);
        }
        // Read before deactivation, so the time covers the runs and port connections alone.
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        lilv_instance_deactivate(instance);
        lilv_instance_free(instance);
        // For example, 2880000 frames in 0.6 s give 208.3 ns per frame and 100 times real time.
        std::printf("%-45s %8zu %12.1f %14.0f\n", uri.c_str(), inputPorts.size(),
                    elapsed * 1e9 / static_cast<double>(frames), frames / kRate / elapsed);
    }
    // The nodes go before the world they were made in.
    lilv_node_free(inputClass);
    lilv_node_free(atomClass);
    lilv_node_free(controlClass);
    lilv_node_free(audioClass);
    lilv_world_free(world);
    return status;
}
