#include "X11SharedSegment.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>
#include <cstdlib>

namespace zel::platform {

std::unique_ptr<X11SharedSegment> X11SharedSegment::attach(xcb_connection_t* connection,
                                                           std::size_t bytes) {
    const int shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shmid < 0)
        return nullptr;
    void* mapped = shmat(shmid, nullptr, 0);
    if (mapped == reinterpret_cast<void*>(-1)) {
        shmctl(shmid, IPC_RMID, nullptr);
        return nullptr;
    }
    const xcb_shm_seg_t id = xcb_generate_id(connection);
    xcb_generic_error_t* error = xcb_request_check(
        connection, xcb_shm_attach_checked(connection, id, static_cast<std::uint32_t>(shmid), 1));
    // Held by the server now (or never): nothing outlives the last detach.
    shmctl(shmid, IPC_RMID, nullptr);
    if (error || xcb_connection_has_error(connection)) {
        std::free(error);
        shmdt(mapped);
        return nullptr;
    }
    return std::unique_ptr<X11SharedSegment>(
        new X11SharedSegment(connection, id, static_cast<unsigned char*>(mapped)));
}

X11SharedSegment::~X11SharedSegment() {
    xcb_shm_detach(connection_, id_);
    shmdt(data_);
}

} // namespace zel::platform
