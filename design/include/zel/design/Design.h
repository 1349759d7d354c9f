#pragma once

// The whole design kit.
#include "zel/design/ArcVU.h"
#include "zel/design/Button.h"
#include "zel/design/ColorRole.h"
#include "zel/design/Header.h"
#include "zel/design/Knob.h"
#include "zel/design/Lock.h"
#include "zel/design/Palette.h"
#include "zel/design/Surface.h"
#include "zel/design/Text.h"
