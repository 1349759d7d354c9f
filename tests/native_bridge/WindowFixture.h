#pragma once

#include "zel/native_bridge/ZelWindows.h"
#include "zel/platform/HeadlessViewService.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A message as a procedure received it.
struct Message {
    ZelWindow* window;
    std::uint32_t message;
    WPARAM wParam;
    LPARAM lParam;
};

// Windows of the recording class inside a headless host view of 390 by 573. Every message
// is logged as "<name> <message>"; `onMessage` lets a test act inside a delivery.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A window of the recording class named `name`, inside `parent` (the host view when null).
    ZelWindow* make(const std::string& name, ZelWindow* parent = nullptr,
                    zel::platform::Rect frame = {{0, 0}, {100, 80}}, void* menu = nullptr);
    // The messages of one window (or all), in order.
    std::vector<Message> received(ZelWindow* window = nullptr) const;
    std::vector<std::string> logOf(std::uint32_t message) const;
    // The platform view of a window.
    static zel::platform::View* viewOf(ZelWindow* window) { return window->view->platformView(); }
    ZelWindow* asParent(zel::platform::View* view) { return reinterpret_cast<ZelWindow*>(view); }

    zel::platform::Event event(zel::platform::EventType type, double x, double y,
                               std::uint64_t flags = 0, int clicks = 1) const;
    void send(const zel::platform::Event& e) { service->sendEvent(host, e); }
    void paint();

    static LRESULT record(ZelWindow* window, std::uint32_t message, WPARAM wParam, LPARAM lParam);

    std::unique_ptr<zel::platform::HeadlessViewService> service;
    zel::platform::View* host = nullptr;
    std::vector<std::string> log;
    static WindowTest* current;
    std::function<void(const Message&)> onMessage;
    std::vector<Message> messages;
    std::map<ZelWindow*, std::string> names;
    std::vector<ZelWindow*> made;
};

std::string messageName(std::uint32_t message);
