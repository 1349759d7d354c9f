#pragma once

// The whole vector graphics layer.
#include "zel/gdiplus/Brush.h"
#include "zel/gdiplus/Color.h"
#include "zel/gdiplus/Font.h"
#include "zel/gdiplus/Geometry.h"
#include "zel/gdiplus/Graphics.h"
#include "zel/gdiplus/GraphicsPath.h"
#include "zel/gdiplus/LinearGradientBrush.h"
#include "zel/gdiplus/PathGradientBrush.h"
#include "zel/gdiplus/Pen.h"
#include "zel/gdiplus/StringFormat.h"
