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
    "under Wine, the confirmation dialog's question, wrapped at its label's 417 px, needs 133 px of height "
    "(60 on Linux), more than the label's 64";
inline constexpr char kWineHistoryOverPanel[] =
    "under Wine, the simulator panel asks for 520 px of width (303 on Linux), so on a 1920 x 1080 "
    "screen it and the History window no longer fit side by side right of the window, and the History "
    "window is placed over the panel";
