/*
 * Models a VBE display card in ordinary memory and answers the BIOS video calls made on it. One
 * Adapter, built at first use, holds all state; the VBE calls take arguments and give results
 * through Registers, with AX telling success or failure. Configuring and both mode setters change
 * that state, then run resetWindows and tell the host last. A window call stores a position and
 * has mapWindows turn it into the pointer that adapterWindowPointer serves. Moves are counted and
 * stamped on the blocks touched, which lets a host pass over video memory that cannot have
 * changed.
 */
#include "pc/adapter.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "pc/bios.h"
#include "pc/host_hooks.h"
#include "pc/internal.h"
#include "pc/little_endian.h"

// The VBE 1.2 adapter. Video memory is followed by a guard area of one window: a window whose
// 64 KB reach past the end of video memory shows the guard there, and a window placed wholly past
// the end shows only the guard. The guard is refilled with 0xFF at every window move, so drawing
// beyond video memory reads 0xFF and its writes are lost, as on a card with nothing decoded there.

namespace {

constexpr std::uint16_t kVbeFailed = 0x014F; // AL 4Fh: supported; AH 01h: the call failed
constexpr std::uint16_t kVbeVersion = 0x0102;
constexpr std::uint16_t kModeListEnd = 0xFFFF;
constexpr std::uint16_t kRomSegment = 0xC000;
constexpr std::size_t kRomBytes = 1024;
constexpr std::uint16_t kRomOemString = 0x0000;
constexpr std::uint16_t kRomWindowFunction = 0x0040;
constexpr std::uint16_t kRomModeList = 0x0080;
// The list has (1024 - 128) / 2 = 448 words of room; one is held back for the end marker, leaving
// 447 modes.
constexpr std::size_t kRomModeListCapacity = (kRomBytes - kRomModeList) / 2 - 1;
// Gives the window function's address something to point at; the work itself is done by
// adapterWindowFunction, which is recognised by address.
constexpr std::uint8_t kFarReturnOpcode = 0xCB;
constexpr char kOemString[] = "Vortelix virtual VGA";
constexpr std::uint16_t kVbeInfoBytes = 256;
constexpr std::uint16_t kModeInfoBytes = 256;
constexpr std::uint16_t kModeFlagLinearFrameBuffer = 0x4000;
constexpr std::uint16_t kModeFlagKeepMemory = 0x8000;
// Strips the two flag bits from a mode number: 8101h, mode 101h with memory kept, becomes 0101h.
constexpr std::uint16_t kModeNumberMask = 0x3FFF;
constexpr std::uint16_t kMode640x480 = 0x101;
constexpr std::uint8_t kWindowSetPosition = 0x00;
constexpr std::uint8_t kWindowGetPosition = 0x01;
constexpr std::uint8_t kGuardByte = 0xFF;
constexpr std::uint8_t kBlankCharacter = 0x20;
constexpr std::uint8_t kBlankAttribute = 0x07;

// Mode info fields (VBE 1.2 offsets).
constexpr std::size_t kModeAttributes = 0;
constexpr std::size_t kWinAAttributes = 2;
constexpr std::size_t kWinBAttributes = 3;
constexpr std::size_t kWinGranularity = 4;
constexpr std::size_t kWinSize = 6;
constexpr std::size_t kWinASegment = 8;
constexpr std::size_t kWinBSegment = 10;
constexpr std::size_t kWinFuncPtr = 12;
constexpr std::size_t kBytesPerScanLine = 16;
constexpr std::size_t kXResolution = 18;
constexpr std::size_t kYResolution = 20;
constexpr std::size_t kXCharSize = 22;
constexpr std::size_t kYCharSize = 23;
constexpr std::size_t kNumberOfPlanes = 24;
constexpr std::size_t kBitsPerPixel = 25;
constexpr std::size_t kNumberOfBanks = 26;
constexpr std::size_t kMemoryModel = 27;
constexpr std::size_t kBankSize = 28;
constexpr std::size_t kNumberOfImagePages = 29;
constexpr std::size_t kReservedOne = 30;
// Controller info fields.
constexpr std::size_t kVbeSignature = 0;
constexpr std::size_t kVbeVersionField = 4;
constexpr std::size_t kOemStringPtr = 6;
constexpr std::size_t kCapabilities = 10;
constexpr std::size_t kVideoModePtr = 14;
constexpr std::size_t kTotalMemory = 18;

constexpr std::uint16_t kModeSupportedColourGraphics =
    0x001B; // supported, extended, colour, graphics
constexpr std::uint8_t kWindowRelocatableReadWrite = 0x07;
constexpr std::uint8_t kMemoryModelPackedPixel = 4;

struct ModeShape {
    std::uint16_t mode;
    std::uint16_t width;
    std::uint16_t height;
};
// The 256-colour packed-pixel modes the adapter can describe; it sets only 101h.
constexpr std::array<ModeShape, 3> kModeShapes = {{
    {0x100, 640, 400},
    {0x101, 640, 480},
    {0x103, 800, 600},
}};

// Segment C000h and offset 0080h give C0000080h. The segment is widened before the shift so that
// the arithmetic is unsigned and 32 bits wide.
constexpr std::uint32_t farAddress(std::uint16_t segment, std::uint16_t offset) {
    return (std::uint32_t{segment} << 16) | offset;
}

// windowA points into memory, so the vector must not be resized, nor the struct copied and the
// copy used, without mapping the window again.
struct Adapter {
    AdapterParameters parameters;
    VideoMode mode = VideoMode::Text;
    // The extra window length keeps every 16-bit offset in bounds: from the furthest start,
    // 1,048,576, offset 65,535 reaches index 1,114,111, the last byte.
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(kVideoMemoryBytes + kWindowBytes);
    // Kept as the program gave them, even past the end of memory; mapWindows limits the pointer,
    // not the position. B's position is stored and reported, but A's alone decides what is mapped.
    std::array<std::uint16_t, 2> windowPositions{};
    std::uint8_t* windowA = nullptr;
    std::uint32_t windowCalls = 0;
    // Unlike windowCalls this is not set back at a mode set, so a host can compare counts taken at
    // different times.
    std::uint64_t windowMoves = 0;
    std::array<std::uint64_t, kVideoBlocks> blockMappedUntil{};
    std::array<std::uint8_t, kTextMemoryBytes> text{};
    int cursorRow = 0;
    int cursorColumn = 0;
    std::array<std::uint8_t, kRomBytes> rom{};
};

void fillTextBlank(Adapter& a);
void buildRom(Adapter& a);
void mapWindows(Adapter& a);

// Built on first use, so the guard and the ROM are there before any call from anywhere.
Adapter& adapter() {
    // The second static runs the building steps once, after instance exists. They take the
    // instance as a parameter because calling adapter() from inside them would re-enter an
    // initialisation still under way.
    static Adapter instance;
    static const bool ready = [] {
        fillTextBlank(instance);
        buildRom(instance);
        mapWindows(instance);
        return true;
    }();
    (void)ready;
    return instance;
}

void fillTextBlank(Adapter& a) {
    for (std::size_t cell = 0; cell < kTextMemoryBytes; cell += 2) {
        a.text[cell] = kBlankCharacter;
        a.text[cell + 1] = kBlankAttribute;
    }
}

// Has to run again whenever the parameters change, as modeListed reads this image and not the
// vector. The OEM string takes 21 bytes with its terminator and so ends before the window function
// at 40h.
void buildRom(Adapter& a) {
    a.rom.fill(0);
    std::memcpy(a.rom.data() + kRomOemString, kOemString, sizeof kOemString);
    a.rom[kRomWindowFunction] = kFarReturnOpcode;
    // Modes beyond the capacity are dropped so that the end marker still fits. The three default
    // modes land at 80h, 82h and 84h, the marker at 86h.
    const std::size_t count = std::min(a.parameters.modes.size(), kRomModeListCapacity);
    std::uint8_t* list = a.rom.data() + kRomModeList;
    for (std::size_t i = 0; i < count; ++i) {
        writeLe16(list + 2 * i, a.parameters.modes[i]);
    }
    writeLe16(list + 2 * count, kModeListEnd);
}

// The loop has no bound but the end marker, so buildRom must have run. Callers pass a number
// masked to 14 bits, which cannot equal the marker.
bool modeListed(const Adapter& a, std::uint16_t mode) {
    const std::uint8_t* list = a.rom.data() + kRomModeList;
    for (std::size_t i = 0;; ++i) {
        const std::uint16_t entry = readLe16(list + 2 * i);
        if (entry == kModeListEnd) {
            return false;
        }
        if (entry == mode) {
            return true;
        }
    }
}

// A configured mode list may name modes without a shape here; the null result makes
// adapterModeInfo refuse them.
const ModeShape* findShape(std::uint16_t mode) {
    for (const ModeShape& shape : kModeShapes) {
        if (shape.mode == mode) {
            return &shape;
        }
    }
    return nullptr;
}

// Notes the move count on the blocks of video memory window A reaches into.
void stampWindowBlocks(Adapter& a) {
    const std::size_t start = static_cast<std::size_t>(a.windowA - a.memory.data());
    if (start >= kVideoMemoryBytes) {
        return; // only the guard
    }
    // With a granularity below 64 KB a window can straddle two blocks: at 4 KB and position 1 it
    // covers 4,096 to 69,631, blocks 0 and 1. The minimum cuts off the part in the guard, so the
    // index stays at 15 or less.
    const std::size_t last = std::min(start + kWindowBytes, kVideoMemoryBytes) - 1;
    for (std::size_t block = start / kWindowBytes; block <= last / kWindowBytes; ++block) {
        a.blockMappedUntil[block] = a.windowMoves;
    }
}

// Points window A at its position and lays a fresh guard behind video memory.
void mapWindows(Adapter& a) {
    if (a.windowA != nullptr) {
        stampWindowBlocks(a); // the blocks it leaves
    }
    // Only a window that reached past video memory can have written into the guard; refilling
    // it at every move would cost more than the drawing itself.
    const std::uint8_t* guard = a.memory.data() + kVideoMemoryBytes;
    // This looks at the old window, so it must come before windowA is changed. At 64 KB
    // granularity, position 15 ends exactly at the guard and needs no refill; the null case is the
    // first fill.
    if (a.windowA == nullptr || a.windowA + kWindowBytes > guard) {
        std::fill(a.memory.begin() + kVideoMemoryBytes, a.memory.end(), kGuardByte);
    }
    // Worked out in 64 bits, since a large position times a large granularity overflows 32. At 64
    // KB, position 15 starts at 983,040; position 16 gives 1,048,576 and is held at the start of
    // the guard.
    const std::uint64_t start =
        std::uint64_t{a.windowPositions[0]} * a.parameters.windowGranularityKb * 1024u;
    a.windowA = a.memory.data() + (start < kVideoMemoryBytes ? start : kVideoMemoryBytes);
    stampWindowBlocks(a);
}

// The count goes up before the fill, so every block carries a number above any the host has seen
// and gets looked at again.
void resetWindows(Adapter& a) {
    a.windowPositions = {0, 0};
    a.windowCalls = 0;
    ++a.windowMoves;
    a.blockMappedUntil.fill(a.windowMoves); // a mode set may have changed all of it
    mapWindows(a);
}

} // namespace

void adapterConfigure(const AdapterParameters& parameters) {
    Adapter& a = adapter();
    a.parameters = parameters;
    buildRom(a);
    // Stops short of the guard, which has to keep its FFh bytes.
    std::fill(a.memory.begin(), a.memory.begin() + kVideoMemoryBytes, std::uint8_t{0});
    a.mode = VideoMode::Text;
    fillTextBlank(a);
    a.cursorRow = 0;
    a.cursorColumn = 0;
    resetWindows(a);
    hostVideoModeChanged();
}

const AdapterParameters& adapterParameters() {
    return adapter().parameters;
}

VideoMode adapterVideoMode() {
    return adapter().mode;
}

const std::uint8_t* videoMemory() {
    return adapter().memory.data();
}

std::uint16_t adapterBytesPerScanLine() {
    return adapter().parameters.bytesPerScanLine;
}

std::uint64_t adapterWindowMoves() {
    return adapter().windowMoves;
}

std::uint64_t adapterBlockMappedUntil(std::size_t block) {
    // A block out of range gives 0, which is above no move count and so reads as unchanged.
    return block < kVideoBlocks ? adapter().blockMappedUntil[block] : 0;
}

std::uint16_t adapterWindowPosition(int window) {
    return (window == 0 || window == 1) ? adapter().windowPositions[window] : 0;
}

std::uint32_t adapterWindowCalls() {
    return adapter().windowCalls;
}

std::uint8_t* textMemory() {
    return adapter().text.data();
}

int textCursorRow() {
    return adapter().cursorRow;
}

int textCursorColumn() {
    return adapter().cursorColumn;
}

void adapterControllerInfo(Registers& registers) {
    Adapter& a = adapter();
    // A BIOS without VBE leaves AX as it was; so does one whose display cannot be shown.
    if (!a.parameters.vbePresent || !hostDisplayOpen()) {
        return;
    }
    if (registers.esdi == nullptr) {
        registers.ax = kVbeFailed;
        return;
    }
    // The caller's buffer must hold 256 bytes. Clearing it first makes the fields not written
    // below read as 0.
    std::uint8_t* info = registers.esdi;
    std::memset(info, 0, kVbeInfoBytes);
    std::memcpy(info + kVbeSignature, "VESA", 4);
    writeLe16(info + kVbeVersionField, kVbeVersion);
    writeLe32(info + kOemStringPtr, farAddress(kRomSegment, kRomOemString));
    writeLe32(info + kCapabilities, 0); // a fixed 6-bit DAC
    writeLe32(info + kVideoModePtr, farAddress(kRomSegment, kRomModeList));
    // Counted in 64 KB units: 1,048,576 / 65,536 = 16.
    writeLe16(info + kTotalMemory, static_cast<std::uint16_t>(kVideoMemoryBytes / kWindowBytes));
    registers.ax = kVbeSuccess;
}

void adapterModeInfo(Registers& registers) {
    Adapter& a = adapter();
    if (!a.parameters.vbePresent) {
        return;
    }
    const std::uint16_t mode = registers.cx & kModeNumberMask;
    const ModeShape* shape = findShape(mode);
    // A mode must have a shape and also stand in the ROM list, so a configuration that leaves one
    // out makes its query fail.
    if (a.parameters.modeInfoRefused || registers.esdi == nullptr || shape == nullptr ||
        !modeListed(a, mode)) {
        registers.ax = kVbeFailed;
        return;
    }
    // The configured pitch belongs to 101h alone; the other modes use one byte per pixel with no
    // padding, so their pitch is their width.
    const std::uint16_t pitch = mode == kMode640x480 ? a.parameters.bytesPerScanLine : shape->width;
    std::uint8_t* info = registers.esdi;
    std::memset(info, 0, kModeInfoBytes);
    writeLe16(info + kModeAttributes, kModeSupportedColourGraphics);
    info[kWinAAttributes] = kWindowRelocatableReadWrite;
    info[kWinBAttributes] = kWindowRelocatableReadWrite;
    writeLe16(info + kWinGranularity, a.parameters.windowGranularityKb);
    writeLe16(info + kWinSize, static_cast<std::uint16_t>(kWindowBytes / 1024));
    writeLe16(info + kWinASegment, kVideoSegment);
    writeLe16(info + kWinBSegment, kVideoSegment);
    writeLe32(info + kWinFuncPtr, farAddress(kRomSegment, kRomWindowFunction));
    writeLe16(info + kBytesPerScanLine, pitch);
    writeLe16(info + kXResolution, shape->width);
    writeLe16(info + kYResolution, shape->height);
    info[kXCharSize] = 8;
    info[kYCharSize] = 16;
    info[kNumberOfPlanes] = 1;
    info[kBitsPerPixel] = 8;
    info[kNumberOfBanks] = 1;
    info[kMemoryModel] = kMemoryModelPackedPixel;
    info[kBankSize] = 0;
    // The field holds the pages beyond the first: 640 x 480 is 307,200 bytes, three fit, and 2 is
    // stored. A configured pitch of 0 counts as one page to avoid dividing by zero; a page larger
    // than memory gives 0 pages, which must not be decremented while unsigned. The result is
    // capped to fit its byte.
    const std::size_t pageBytes = std::size_t{pitch} * shape->height;
    const std::size_t pages = pageBytes == 0 ? 1 : kVideoMemoryBytes / pageBytes;
    info[kNumberOfImagePages] =
        static_cast<std::uint8_t>(pages > 0 ? std::min<std::size_t>(pages - 1, 255) : 0);
    info[kReservedOne] = 1;
    registers.ax = kVbeSuccess;
}

// All refusals come before the first change, so a failed call leaves the mode, memory and windows
// as they were.
void adapterSetMode(Registers& registers) {
    Adapter& a = adapter();
    if (!a.parameters.vbePresent) {
        return;
    }
    const std::uint16_t mode = registers.bx & kModeNumberMask;
    // Only the windowed 640x480 mode is modelled; a linear frame buffer is not offered.
    if (a.parameters.setModeRefused || (registers.bx & kModeFlagLinearFrameBuffer) != 0 ||
        mode != kMode640x480 || !modeListed(a, mode)) {
        registers.ax = kVbeFailed;
        return;
    }
    // BX 0101h clears video memory and 8101h keeps it; the windows go back to position 0 either
    // way.
    if ((registers.bx & kModeFlagKeepMemory) == 0) {
        std::fill(a.memory.begin(), a.memory.begin() + kVideoMemoryBytes, std::uint8_t{0});
    }
    a.mode = VideoMode::Graphics640x480;
    resetWindows(a);
    registers.ax = kVbeSuccess;
    hostVideoModeChanged();
}

void adapterSetTextMode(bool clearMemory) {
    Adapter& a = adapter();
    a.mode = VideoMode::Text;
    // The flag concerns the text cells alone. Video memory keeps its contents, and the cursor goes
    // home in both cases.
    if (clearMemory) {
        fillTextBlank(a);
    }
    a.cursorRow = 0;
    a.cursorColumn = 0;
    resetWindows(a);
    hostVideoModeChanged();
}

void adapterSetCursor(int row, int column) {
    Adapter& a = adapter();
    a.cursorRow = row;
    a.cursorColumn = column;
}

// Compares the far address as written, so C004h:0000h, the same place in real-mode memory, does
// not match.
bool adapterIsWindowFunction(std::uint32_t address) {
    return address == farAddress(kRomSegment, kRomWindowFunction);
}

void adapterWindowFunction(Registers& registers) {
    Adapter& a = adapter();
    // Refused calls and position queries count too.
    ++a.windowCalls;
    // BH holds the function and BL the window: BX 0001h sets the position of window B.
    const std::uint8_t function = static_cast<std::uint8_t>(registers.bx >> 8);
    const std::uint8_t window = static_cast<std::uint8_t>(registers.bx);
    if (window > 1 || (function != kWindowSetPosition && function != kWindowGetPosition)) {
        registers.ax = kVbeFailed;
        return;
    }
    if (function == kWindowGetPosition) {
        registers.dx = a.windowPositions[window];
    } else {
        a.windowPositions[window] = registers.dx;
        // Must precede mapWindows: going from block 0 to block 1 at count 5 stamps both with 6. A
        // move of window B raises the count as well, though the mapping stays put.
        ++a.windowMoves;
        mapWindows(a);
    }
    registers.ax = kVbeSuccess;
}

// The pointer follows the window's position at the time of the call, so one kept across a later
// move may show the wrong bank.
std::uint8_t* adapterWindowPointer(std::uint16_t offset) {
    return adapter().windowA + offset;
}

std::uint8_t* adapterRomPointer(std::uint16_t offset) {
    return offset < kRomBytes ? adapter().rom.data() + offset : nullptr;
}

// A space in another colour counts as content, since both bytes are compared with what
// fillTextBlank writes.
bool adapterTextPageHoldsAnything() {
    const Adapter& a = adapter();
    for (std::size_t cell = 0; cell < kTextMemoryBytes; cell += 2) {
        if (a.text[cell] != kBlankCharacter || a.text[cell + 1] != kBlankAttribute) {
            return true;
        }
    }
    return false;
}
