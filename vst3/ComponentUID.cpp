/*
 * Builds the class identifier object once from the header's four words.
 */
#include "ComponentUID.h"

namespace trv::vst3 {

const Steinberg::FUID kComponentUID(kComponentUIDWords[0], kComponentUIDWords[1],
                                    kComponentUIDWords[2], kComponentUIDWords[3]);

} // namespace trv::vst3
