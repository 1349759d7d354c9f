/*
 * Records the messages that windows of one class receive, so that tests can compare whole
 * sequences as text. SetUp installs a headless view service and registers the class with the
 * static record as its procedure; record finds the running fixture through current, appends to
 * messages and log, and then calls onMessage. make creates windows and gives them names for the
 * log, and TearDown destroys what is left and checks that no capture, focus or foreground window
 * remains. Messages also arrive during creation and destruction, so current must stay set until
 * the last window is gone.
 */
#include "WindowFixture.h"

#include "zel/platform/Image.h"

WindowTest* WindowTest::current = nullptr;

std::string messageName(std::uint32_t message) {
    static const std::map<std::uint32_t, std::string> table = {
        {WM_CREATE, "WM_CREATE"},         {WM_NCDESTROY, "WM_NCDESTROY"},
        {WM_DESTROY, "WM_DESTROY"},       {WM_PAINT, "WM_PAINT"},
        {WM_TIMER, "WM_TIMER"},           {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
        {WM_LBUTTONUP, "WM_LBUTTONUP"},   {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"},
        {WM_MOUSEMOVE, "WM_MOUSEMOVE"},   {WM_MOUSEWHEEL, "WM_MOUSEWHEEL"},
        {WM_CANCELMODE, "WM_CANCELMODE"}, {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"},
        {WM_KILLFOCUS, "WM_KILLFOCUS"},   {WM_SETFOCUS, "WM_SETFOCUS"},
        {WM_KEYDOWN, "WM_KEYDOWN"},
    };
    const auto it = table.find(message);
    // A message missing from the table appears as its decimal number, so 5 is logged as "5".
    return it == table.end() ? std::to_string(message) : it->second;
}

LRESULT WindowTest::record(ZelWindow* window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    WindowTest* t = current;
    const auto name = t->names.find(window);
    t->log.push_back((name == t->names.end() ? "?" : name->second) + " " + messageName(message));
    const Message m{window, message, wParam, lParam};
    t->messages.push_back(m);
    if (t->onMessage)
        t->onMessage(m);
    return 0;
}

void WindowTest::SetUp() {
    current = this;
    service = zel::platform::HeadlessViewService::create();
    ZelSetViewService(service.get());
    host = service->createHostView(zel::platform::Size{390, 573});
    WNDCLASSW wc{};
    wc.style = 1;
    wc.lpfnWndProc = &WindowTest::record;
    wc.lpszClassName = L"Recorder";
    ASSERT_EQ(RegisterClassW(&wc), 1);
}

void WindowTest::TearDown() {
    // The test body has returned by now, so a callback that captured its locals by reference must
    // not run for the destroy messages below.
    onMessage = nullptr;
    // Destroying a parent takes its children along, so a window later in the list may already be
    // gone.
    for (ZelWindow* w : made)
        if (ZelIsWindow(w))
            DestroyWindow(GetAncestor(w, 0));
    for (ZelWindow* w : made)
        EXPECT_FALSE(ZelIsWindow(w));
    ReleaseCapture();
    UnregisterClassW(L"Recorder", nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    service.reset();
    ZelSetViewService(nullptr);
    current = nullptr;
}

ZelWindow* WindowTest::make(const std::string& name, ZelWindow* parent, zel::platform::Rect frame,
                            void* menu) {
    // Named before creation so that WM_CREATE is logged with the name.
    ZelWindow* w = nullptr;
    auto previous = onMessage;
    onMessage = [&, previous](const Message& m) {
        if (m.message == WM_CREATE && !w) {
            w = m.window;
            names[w] = name;
            // record has already logged this message under "?", because the window had no name
            // yet, so that last line is replaced.
            log.back() = name + " WM_CREATE";
        }
        if (previous)
            previous(m);
    };
    ZelWindow* made_ = CreateWindowExW(
        0, L"Recorder", L"", 0, static_cast<int>(frame.origin.x), static_cast<int>(frame.origin.y),
        static_cast<int>(frame.size.width), static_cast<int>(frame.size.height),
        parent ? parent : asParent(host), menu, nullptr, nullptr);
    // The temporary callback refers to locals of this call and must not outlive it.
    onMessage = previous;
    if (made_)
        made.push_back(made_);
    return made_;
}

std::vector<Message> WindowTest::received(ZelWindow* window) const {
    std::vector<Message> out;
    for (const Message& m : messages)
        if (!window || m.window == window)
            out.push_back(m);
    return out;
}

std::vector<std::string> WindowTest::logOf(std::uint32_t message) const {
    std::vector<std::string> out;
    // The leading space makes the whole message part match: without it, looking for "5" would also
    // find "A 15".
    const std::string suffix = " " + messageName(message);
    for (const std::string& line : log)
        if (line.size() > suffix.size() &&
            line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(line);
    return out;
}

zel::platform::Event WindowTest::event(zel::platform::EventType type, double x, double y,
                                       std::uint64_t flags, int clicks) const {
    zel::platform::Event e;
    e.type = type;
    e.clickCount = clicks;
    e.modifierFlags = flags;
    e.locationInWindow = zel::platform::Point{x, y};
    return e;
}

void WindowTest::paint() {
    zel::platform::release(service->display(host));
}
