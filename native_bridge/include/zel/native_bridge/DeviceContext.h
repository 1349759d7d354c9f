#pragma once

#include "zel/native_bridge/WindowTypes.h"

#include <cstdint>

namespace zel::platform {
struct Context;
}

struct ZelObject;

// A device context: where drawing goes. A window's own DC has a context only while its
// WM_PAINT is delivered; a memory DC has the context of the bitmap selected into it.
struct ZelDC {
    zel::platform::Context* context = nullptr; // not owned
    double scale = 1.0;                        // device pixels per logical unit
    bool memory = false;
    ZelObject* selectedObject = nullptr;
};

// A GDI object. Only bitmaps carry anything; brushes, fonts and the stock bitmap are empty.
struct ZelObject {
    void* bits = nullptr;                      // owned, freed with free()
    zel::platform::Context* context = nullptr; // owned, over `bits`
    std::int32_t width = 0;                    // device pixels
    std::int32_t height = 0;
};

// The empty bitmap every memory DC starts with; never deleted by callers.
extern ZelObject stockBitmap;

// The window's DC (null for a dead window). The paint record is not written.
ZelDC* BeginPaint(ZelWindow* window, PAINTSTRUCT* paint);
int EndPaint(ZelWindow* window, PAINTSTRUCT* paint);

// The DC's drawing context: in view units, top-left origin, y down. Null for a null DC, a
// memory DC without a bitmap, or a window's DC outside WM_PAINT.
zel::platform::Context* ZelContext(ZelDC* dc);

// A memory DC with the stock bitmap selected and the scale of `dc` (1.0 for null).
ZelDC* CreateCompatibleDC(ZelDC* dc);
// Frees a memory DC, not its selected object; null is accepted. 1.
int DeleteDC(ZelDC* dc);

// A 32-bit bitmap of biWidth by |biHeight| logical units at the DC's scale: B, G, R, A in
// memory (premultiplied), top row first, rows width * 4 bytes apart, zero-filled; its
// context draws in logical units, y down. Null (nothing kept, *bitsOut untouched) for a null
// DC or info, a pixel count past 32 bits, or memory or a context that cannot be had.
ZelObject* CreateDIBSection(ZelDC* dc, const BITMAPINFO* info, unsigned usage, void** bitsOut,
                            void* section, unsigned offset);
// Returns the previous object; the DC takes the object's context (none for null or an empty
// object). 0 for a null DC.
ZelObject* SelectObject(ZelDC* dc, ZelObject* object);
// Releases the object's context and memory; null is accepted, the stock bitmap ignored. 1.
int DeleteObject(ZelObject* object);

// Draws the whole bitmap behind `src` into (x, y, w, h) of `dst`, stretched, upright; the
// source offset and raster operation are not used. 1 when drawn, 0 without both contexts.
int BitBlt(ZelDC* dst, int x, int y, int w, int h, ZelDC* src, int xSrc, int ySrc, unsigned rop);

// Placeholders: new empty objects. Fills and text go through the graphics layer.
ZelObject* CreateSolidBrush(unsigned colour);
ZelObject* CreateFontW(int height, int width, int escapement, int orientation, int weight,
                       unsigned italic, unsigned underline, unsigned strikeOut, unsigned charSet,
                       unsigned outPrecision, unsigned clipPrecision, unsigned quality,
                       unsigned pitchAndFamily, const wchar_t* faceName);
