#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

// Whether the tests run under Wine, whose Windows lacks a few things that Microsoft's has; the
// tests that meet them are skipped there with one of the reasons below, as observed under Wine 8
// on the offscreen platform.
inline bool RunningUnderWine()
{
#ifdef _WIN32
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

inline constexpr char kWineNoActivation[] = "under Wine, an offscreen window is never made active";
inline constexpr char kWineModalHangs[] = "under Wine, a modal dialog opened by a handler never returns";
inline constexpr char kWineNoPlacement[] = "under Wine, offscreen windows are not moved where they are placed";
inline constexpr char kWineNoMinimise[] = "under Wine, minimising an offscreen window does not hide its tool windows";
inline constexpr char kWineCloseKeepsShown[] = "under Wine, a closed offscreen window still says it is visible";
inline constexpr char kWineNoPaint[] = "under Wine, an offscreen widget is not painted when asked to paint at once";
