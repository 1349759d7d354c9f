// The one loop the shared view service is registered with moves between the loops of the open
// editors: everything registered goes along, with its descriptor and period, and leaves the old
// loop.
#include "MovingRunLoop.h"

#include <gtest/gtest.h>

#include <map>

namespace trv::editor {
namespace {

using zel::platform::FileDescriptorHandler;
using zel::platform::TimerHandler;

// A loop that only books what is registered with it; it refuses a descriptor below zero.
class BookLoop final : public zel::platform::RunLoop {
public:
    bool registerFileDescriptor(FileDescriptorHandler* h, int fd) override {
        return fd >= 0 && events.emplace(h, fd).second;
    }
    bool unregisterFileDescriptor(FileDescriptorHandler* h) override { return events.erase(h); }
    bool registerTimer(TimerHandler* h, std::uint64_t ms) override {
        return timers.emplace(h, ms).second;
    }
    bool unregisterTimer(TimerHandler* h) override { return timers.erase(h); }

    std::map<FileDescriptorHandler*, int> events;
    std::map<TimerHandler*, std::uint64_t> timers;
};

struct Handler final : FileDescriptorHandler, TimerHandler {
    void onFileDescriptorReady(int) override {}
    void onTimer() override {}
};

TEST(MovingRunLoop, MovesEverythingRegisteredAndLeavesNothingBehind) {
    BookLoop first, second;
    Handler a, b;
    {
        MovingRunLoop loop(&first);
        EXPECT_TRUE(loop.registerFileDescriptor(&a, 7));
        EXPECT_FALSE(loop.registerFileDescriptor(&a, 8));  // once only
        EXPECT_FALSE(loop.registerFileDescriptor(&b, -1)); // refused by the target
        EXPECT_TRUE(loop.registerTimer(&a, 40));
        EXPECT_TRUE(loop.registerTimer(&b, 1000));
        EXPECT_TRUE(loop.unregisterTimer(&b));
        EXPECT_FALSE(loop.unregisterTimer(&b));

        loop.moveTo(&second);
        EXPECT_EQ(loop.target(), &second);
        EXPECT_TRUE(first.events.empty());
        EXPECT_TRUE(first.timers.empty());
        EXPECT_EQ(second.events, (std::map<FileDescriptorHandler*, int>{{&a, 7}}));
        EXPECT_EQ(second.timers, (std::map<TimerHandler*, std::uint64_t>{{&a, 40}}));

        loop.moveTo(nullptr); // no loop to move to: stays
        EXPECT_EQ(loop.target(), &second);
        EXPECT_TRUE(loop.registerTimer(&b, 25)); // registered where it now is
        EXPECT_EQ(second.timers.size(), 2u);
    }
    EXPECT_TRUE(second.events.empty()); // unregistered when the moving loop goes
    EXPECT_TRUE(second.timers.empty());
}

} // namespace
} // namespace trv::editor
