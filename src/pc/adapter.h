#pragma once
// The virtual VBE adapter: 1 MiB of video memory, the text mode, and what the hosts present.
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr std::size_t kVideoMemoryBytes = 1 << 20;
constexpr std::size_t kWindowBytes = 1 << 16;
constexpr std::uint16_t kScreenWidth = 640;
constexpr std::uint16_t kScreenHeight = 480;
constexpr std::size_t kTextMemoryBytes = 4000; // 80 x 25 cells of (character, attribute)
constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;

// What the adapter reports; settable so tests can model other cards.
struct AdapterParameters {
    bool vbePresent = true;                                   // 4F00h answers 004Fh
    std::vector<std::uint16_t> modes = {0x100, 0x101, 0x103}; // the mode list, 0xFFFF appended
    std::uint16_t windowGranularityKb = 64;                   // WinGranularity
    std::uint16_t bytesPerScanLine = 640;                     // BytesPerScanLine of mode 101h
    bool setModeRefused = false;                              // 4F02h fails
    bool modeInfoRefused = false;                             // 4F01h fails
};

enum class VideoMode { Text, Graphics640x480 };

// Replaces the adapter's parameters (tests); the display goes back to text mode.
void adapterConfigure(const AdapterParameters& parameters);
const AdapterParameters& adapterParameters();

VideoMode adapterVideoMode();
// Linear video memory, kVideoMemoryBytes long; row y of the screen starts at y * pitch.
const std::uint8_t* videoMemory();
std::uint16_t adapterBytesPerScanLine();
// Goes up at every window position change and every mode set; with the DAC's count and a
// comparison of the rows, the host knows when to present.
std::uint64_t adapterWindowMoves();
// Video memory in the 64 KB blocks the bank window reaches into.
constexpr std::size_t kVideoBlocks = kVideoMemoryBytes / kWindowBytes;
// The window move count (adapterWindowMoves) at the last move that took window A into or out of
// this block, or at the last mode set (which can change any of it): a host that looked at video
// memory at move count m knows the block stayed as it was, unless this is above m or window A
// reaches into it now.
std::uint64_t adapterBlockMappedUntil(std::size_t block);
// The positions (in granularity units) last given to windows A (0) and B (1).
std::uint16_t adapterWindowPosition(int window);
// How often the window function has been called since the last mode set.
std::uint32_t adapterWindowCalls();

// The 4,000 bytes of colour text memory (B800h:0000h) and the text cursor (rows/columns from 0).
std::uint8_t* textMemory();
int textCursorRow();
int textCursorColumn();
