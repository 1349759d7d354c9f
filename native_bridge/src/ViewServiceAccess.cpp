/*
 * Holds the process-wide service pointer without owning it; readers get null until it is set.
 */
#include "zel/native_bridge/ViewServiceAccess.h"

namespace {
zel::platform::ViewService* theService = nullptr;
}

void ZelSetViewService(zel::platform::ViewService* service) {
    theService = service;
}

zel::platform::ViewService* ZelViewService() {
    return theService;
}
