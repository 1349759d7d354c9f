#include "X11Fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb",       "-displayfd", fd.c_str(), "-screen",  "0",
                              "640x480x24", "-nolisten",  "tcp",      "-noreset", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned =
            posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            close(fds[0]);
            pid_ = 0;
            FAIL() << "Xvfb could not be started (is it installed? scripts/setup.sh installs it)";
        }
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 10000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not report its display";
        setenv("DISPLAY", (":" + number).c_str(), 1);
    }

    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = 0;
};

namespace {
const auto* const xvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment());
}

bool TestRunLoop::registerFileDescriptor(zel::platform::FileDescriptorHandler* handler, int fd) {
    handlers_[handler] = fd;
    return true;
}

bool TestRunLoop::unregisterFileDescriptor(zel::platform::FileDescriptorHandler* handler) {
    return handlers_.erase(handler) != 0;
}

bool TestRunLoop::registerTimer(zel::platform::TimerHandler* handler, std::uint64_t milliseconds) {
    const std::chrono::milliseconds interval(milliseconds);
    timers_.push_back(TimerEntry{handler, interval, Clock::now() + interval});
    return true;
}

bool TestRunLoop::unregisterTimer(zel::platform::TimerHandler* handler) {
    const auto before = timers_.size();
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [&](const TimerEntry& t) { return t.handler == handler; }),
                  timers_.end());
    return timers_.size() != before;
}

bool TestRunLoop::runUntil(const std::function<bool()>& done, double seconds) {
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(seconds));
    while (!done() && Clock::now() < end) {
        auto wake = end;
        for (const TimerEntry& t : timers_)
            wake = std::min(wake, t.due);
        std::vector<pollfd> fds;
        std::vector<zel::platform::FileDescriptorHandler*> owners;
        for (auto [handler, fd] : handlers_) {
            fds.push_back(pollfd{fd, POLLIN, 0});
            owners.push_back(handler);
        }
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now());
        poll(fds.data(), fds.size(), static_cast<int>(std::clamp<long>(wait.count(), 0, 50)));
        for (std::size_t i = 0; i < fds.size(); ++i)
            if ((fds[i].revents & POLLIN) && handlers_.count(owners[i]))
                owners[i]->onFileDescriptorReady(fds[i].fd);
        const auto now = Clock::now();
        std::vector<zel::platform::TimerHandler*> due;
        for (TimerEntry& t : timers_)
            if (t.due <= now) {
                t.due = now + t.interval;
                due.push_back(t.handler);
            }
        for (zel::platform::TimerHandler* h : due)
            h->onTimer(); // like some hosts: handlers may unregister while we hold a list
    }
    return done();
}
