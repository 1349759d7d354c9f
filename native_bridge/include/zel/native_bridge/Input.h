#pragma once

#include "zel/native_bridge/WindowTypes.h"

#include <cstdint>

// One repeating timer per window: ticks arrive as WM_TIMER with the id. A new SetTimer
// replaces the window's timer whatever its id; elapse 0 gives the shortest interval the
// platform has. Returns `id`, or 0 (nothing started) for a null or dead window.
unsigned SetTimer(ZelWindow* window, unsigned id, unsigned elapse, void* timerProc);
// Stops the window's timer whatever the id; 1.
int KillTimer(ZelWindow* window, unsigned id);

// One capture for the process. The window losing it gets WM_CAPTURECHANGED, during which
// GetCapture is already null. Returns the previous capturing window.
ZelWindow* SetCapture(ZelWindow* window);
int ReleaseCapture();
ZelWindow* GetCapture();

// Through the platform's first responder; the views send WM_KILLFOCUS and WM_SETFOCUS.
// Returns the window focused before the call.
ZelWindow* SetFocus(ZelWindow* window);
ZelWindow* GetFocus();
// The topmost window of the tree that took the last press.
ZelWindow* GetForegroundWindow();

// 0x8000 (bit 15, down) or 0, from the modifiers of the last mouse, wheel or key event:
// VK_SHIFT from Shift, VK_CONTROL from Control or Option. Every other key reads 0.
std::int16_t GetKeyState(int virtualKey);
