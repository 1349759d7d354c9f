/*
 * Sets up memory that this process and the X server both map, and proves that it is really shared
 * before handing it out. attach creates the segment, maps it here, has the server attach it, marks
 * it for removal and then sends one test pixel through it. Each failure undoes the steps done so
 * far and gives null. The object keeps the bare connection pointer for its detach, so the
 * connection must outlive it.
 */
#include "X11SharedSegment.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace zel::platform {

namespace {

// A server in another IPC namespace (a container sharing the display's socket) finds some
// other segment, or none, by the same number: a word written here must reach it.
bool serverSeesIt(xcb_connection_t* c, xcb_window_t root, xcb_shm_seg_t id, void* mapped) {
    // The marker fits in 24 bits because only those bits of a depth 24 pixel are sure to come
    // back. The comparison at the end masks off the top byte for the same reason.
    constexpr std::uint32_t kMarker = 0x5AC3E1;
    *static_cast<std::uint32_t*>(mapped) = kMarker;
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_pixmap(c, 24, pixmap, root, 1, 1);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    xcb_shm_put_image(c, pixmap, gc, 1, 1, 0, 0, 1, 1, 0, 0, 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, id,
                      0);
    // Waiting for this reply also means the server is done reading the segment, so the caller may
    // overwrite the marker afterwards.
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, 0, 1, 1, ~0u), nullptr);
    std::uint32_t seen = 0;
    // A reply with fewer than four bytes counts as unread, since the copy below would run past its
    // end.
    const bool read = image && xcb_get_image_data_length(image) >= 4;
    if (read)
        std::memcpy(&seen, xcb_get_image_data(image), sizeof seen);
    std::free(image);
    xcb_free_gc(c, gc);
    xcb_free_pixmap(c, pixmap);
    return read && (seen & 0xFFFFFF) == kMarker;
}

} // namespace

std::unique_ptr<X11SharedSegment> X11SharedSegment::attach(xcb_connection_t* connection,
                                                           xcb_window_t root, std::size_t bytes) {
    const int shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shmid < 0)
        return nullptr;
    void* mapped = shmat(shmid, nullptr, 0);
    // shmat signals failure with -1, not with null.
    if (mapped == reinterpret_cast<void*>(-1)) {
        shmctl(shmid, IPC_RMID, nullptr);
        return nullptr;
    }
    const xcb_shm_seg_t id = xcb_generate_id(connection);
    // The checked form waits for the server's verdict. Marking the segment for removal earlier
    // could destroy it before the server had attached it.
    xcb_generic_error_t* error = xcb_request_check(
        connection, xcb_shm_attach_checked(connection, id, static_cast<std::uint32_t>(shmid), 1));
    // Held by the server now (or never): nothing outlives the last detach.
    shmctl(shmid, IPC_RMID, nullptr);
    if (error || xcb_connection_has_error(connection)) {
        std::free(error);
        shmdt(mapped);
        return nullptr;
    }
    if (!serverSeesIt(connection, root, id, mapped)) {
        xcb_shm_detach(connection, id);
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
