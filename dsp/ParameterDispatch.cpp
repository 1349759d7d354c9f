/*
 * Routes a value by its ID, relying on the engine's IDs running unbroken from 0 to Meter Mode.
 */
#include "ParameterDispatch.h"

#include "Processor.h"

namespace trv {

void forwardToProcessor(Processor& processor, std::uint32_t id, double value) {
    if (id == kBypassId)
        processor.setBypass(value >= 0.5);
    else if (id <= idOf(Parameter::meterMode))
        processor.setParameter(static_cast<Parameter>(id), value);
}

} // namespace trv
