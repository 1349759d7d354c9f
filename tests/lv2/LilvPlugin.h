#pragma once

#include <lilv/lilv.h>

#include <string>

namespace trv::lv2::test {

// The built bundle loaded into a lilv world of its own, as a host loads it.
class LilvBundle {
public:
    explicit LilvBundle(const std::string& bundlePath) : world(lilv_world_new()) {
        LilvNode* uri = lilv_new_file_uri(world, nullptr, (bundlePath + "/").c_str());
        lilv_world_load_bundle(world, uri);
        lilv_node_free(uri);
    }
    ~LilvBundle() { lilv_world_free(world); }
    LilvBundle(const LilvBundle&) = delete;
    LilvBundle& operator=(const LilvBundle&) = delete;

    // Null for a URI the bundle does not describe.
    const LilvPlugin* plugin(const char* uri) const {
        LilvNode* node = lilv_new_uri(world, uri);
        const LilvPlugin* found = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
        lilv_node_free(node);
        return found;
    }

    LilvWorld* world;
};

} // namespace trv::lv2::test
