#pragma once

// The whole Win32-style window layer.
#include "zel/native_bridge/DeviceContext.h"
#include "zel/native_bridge/Input.h"
#include "zel/native_bridge/Menu.h"
#include "zel/native_bridge/NativeView.h"
#include "zel/native_bridge/ViewServiceAccess.h"
#include "zel/native_bridge/Window.h"
#include "zel/native_bridge/WindowTypes.h"
#include "zel/native_bridge/ZelText.h"
