#pragma once

#include <array>
#include <cstdint>

// Wire constants of the programming adapter and the servo's bootloader. The simulator
// answers by these same constants, so host and simulator cannot drift apart.
namespace proto {

inline constexpr std::uint8_t kOutReportId = 4;

// Byte offsets in an input report.
inline constexpr int kStatusByte = 1;
inline constexpr int kErrorByte = 2;
inline constexpr int kPayload = 5;
// Largest chunk of a block frame: fills the 59 payload bytes of a report exactly.
inline constexpr int kMaxChunk = 59;
// Largest count of a boot frame (bytes 3 to 63).
inline constexpr int kMaxBootCount = 61;
// Pause before every block frame; the adapter is paced from the host.
inline constexpr int kBlockPauseMs = 25;
// Longest wait for the reply to a block, identity or mode frame. The adapter answers these from
// its own memory or one short servo exchange, paced for one frame every 25 ms; ten such paces is
// ample, and it stays below the 300 ms poll period, so that a silent adapter cannot hold the event
// loop for more than one poll at a time.
inline constexpr int kQuickReplyMs = 250;
// Longest wait for a bootloader reply: a programming frame is answered only once its flash page
// has been erased or written.
inline constexpr int kBootReplyMs = 2000;

enum Command : std::uint8_t {
    kCmdBootGreeting = 128,  // 0x80
    kCmdBootMask = 129,      // 0x81
    kCmdBootProgram = 130,   // 0x82
    kCmdBootLeave = 131,     // 0x83
    kCmdSetMode = 144,       // 0x90
    kCmdAdapterState = 145,  // 0x91
    kCmdIdentity = 138,      // 0x8A
    kCmdReadBlock = 205,     // 0xCD
    kCmdWriteBlock = 203,    // 0xCB
    kCmdRestoreDefaults = 90 // 0x5A
};

// Adapter modes.
inline constexpr std::uint8_t kModeIdle = 0;
inline constexpr std::uint8_t kModeServo = 14;

// Bootloader frames carry 22 bytes.
inline constexpr int kBootFrameLen = 22;
// The three bytes that open every leave frame; the bootloader leaves only on these.
inline constexpr std::array<std::uint8_t, 3> kLeaveGuard{0x5A, 0xA5, 0x3C};
// The four bytes of the bootloader greeting.
inline constexpr std::array<std::uint8_t, 4> kGreetingPattern{0x55, 0xAA, 0x5A, 0xA5};
// Reply of the bootloader to a well-received erase frame.
inline constexpr std::uint8_t kEraseOk = 0x55;
// Reply of the servo to a successful restore of its factory block.
inline constexpr std::uint8_t kDefaultsDone = 0xAA;

} // namespace proto
