/*
 * Stands in for a real view delegate and reports callbacks in up to three ways: lines in a log,
 * stored events and counts, and hooks a test can set. Input events pass through take, which stores
 * the event, then logs it, then calls the during hook. Several delegates may share one log, which
 * then shows the order of callbacks across views.
 */
#pragma once

#include "zel/platform/ViewService.h"

#include <functional>
#include <string>
#include <vector>

// A view delegate that writes down what reaches it, for the view service tests.
struct RecordingDelegate : zel::platform::ViewDelegate {
    explicit RecordingDelegate(std::string name, std::vector<std::string>* log = nullptr)
        : name(std::move(name)), log(log) {}

    bool acceptsFirstResponder() override {
        reached("accepts");
        // Read after the hook has run, so a hook that changes accepts changes this answer.
        return accepts;
    }
    bool becomeFirstResponder() override {
        note("become");
        reached("become");
        return true;
    }
    bool resignFirstResponder() override {
        note("resign");
        reached("resign");
        return true;
    }
    // The one callback that leaves no trace: neither the log nor during hears of it.
    bool isOpaque() override { return opaque; }
    void draw(zel::platform::Context* context) override {
        // Counted before the hooks run, and not logged, so tests check draws rather than the log.
        ++draws;
        if (onDraw)
            onDraw(context);
        reached("draw");
    }
    void mouseDown(const zel::platform::Event& e) override {
        take("down", e);
        // Runs after take, so the event is already stored and the during hook has already seen
        // "down".
        if (onMouseDown)
            onMouseDown(e);
    }
    void mouseDragged(const zel::platform::Event& e) override { take("drag", e); }
    void mouseUp(const zel::platform::Event& e) override { take("up", e); }
    void scrollWheel(const zel::platform::Event& e) override { take("wheel", e); }
    void keyDown(const zel::platform::Event& e) override { take("key", e); }
    void movedToWindow() override {
        note("moved");
        reached("moved");
    }

    void note(const std::string& what) {
        // A delegate named back writes "back down" for a mouse press; without a log nothing is
        // written.
        if (log)
            log->push_back(name + " " + what);
    }
    void take(const std::string& what, const zel::platform::Event& e) {
        events.push_back(e);
        note(what);
        reached(what);
    }
    void reached(const std::string& what) {
        if (during)
            during(what);
    }

    std::string name;
    // Not owned: it must outlive the delegate's callbacks, and may be null.
    std::vector<std::string>* log;
    bool accepts = true;
    bool opaque = false;
    int draws = 0;
    std::vector<zel::platform::Event> events;
    std::function<void(zel::platform::Context*)> onDraw;
    std::function<void(const zel::platform::Event&)> onMouseDown;
    // Every callback, by the name it is written down with ("draw" and "accepts" too), last.
    std::function<void(const std::string& what)> during;
};
