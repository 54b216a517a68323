#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

// Whether the tests run under Wine. The few checks that fail there, and only there, are left out;
// the test runs the rest and ends skipped with one of the reasons below: what was seen under Wine 8
// on the offscreen platform, with Liberation Sans standing in for Arial.
inline bool RunningUnderWine()
{
#ifdef _WIN32
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

inline constexpr char kWineQuestionTaller[] =
    "under Wine, the confirmation dialog's wrapped question needs more height than its label has";
inline constexpr char kWineHistoryOverPanel[] =
    "under Wine, on a 1920 x 1080 screen the History window overlaps the simulator panel beside the window";
