// The banked display: VBE mode set, bank selection through the window function, single pixels
// and the retrace wait.
#include "gfx/display.h"

#include "gfx/bank_window.h"
#include "pc/bios.h"
#include "pc/little_endian.h"
#include "pc/ports.h"

DisplayState display;
std::uint8_t* bankWindow = nullptr;

namespace {

// Offsets within the VBE blocks.
constexpr int kVideoModePtrOffset = 14;     // controller information: far pointer to the mode list
constexpr int kWinGranularityOffset = 4;    // mode information: window granularity in KB
constexpr int kWinFuncPtrOffset = 12;       // mode information: far address of the window function
constexpr int kBytesPerScanLineOffset = 16; // mode information: bytes per row
constexpr std::uint16_t kModeListEnd = 0xFFFF;
constexpr std::uint16_t kNoBank = 0xFFFF;
constexpr std::uint16_t kBankKb = 64;
constexpr std::uint8_t kWindowA = 0;
constexpr std::uint8_t kWindowB = 1;

std::uint16_t vbeCall(std::uint16_t function, std::uint16_t bx, std::uint16_t cx,
                      std::uint8_t* buffer) {
    Registers registers;
    registers.ax = function;
    registers.bx = bx;
    registers.cx = cx;
    registers.esdi = buffer;
    videoInterrupt(registers);
    return registers.ax;
}

// Every failure of the mode set ends here, also those before the mode was changed.
std::uint16_t failToTextMode() {
    biosSetTextMode();
    bankWindow = nullptr;
    return 0;
}

bool modeListed(std::uint16_t mode) {
    const std::uint8_t* entry = farPointer(readLe32(display.vbeInfo + kVideoModePtrOffset));
    if (entry == nullptr) {
        return false;
    }
    for (;; entry += 2) {
        std::uint16_t listed = readLe16(entry);
        if (listed == kModeListEnd) {
            return false;
        }
        if (listed == mode) {
            return true;
        }
    }
}

void setWindow(std::uint8_t window, std::uint16_t position) {
    Registers registers;
    registers.bx = static_cast<std::uint16_t>(kVbeWindowFunctionSet | window);
    registers.dx = position;
    farCall(readLe32(display.modeInfo + kWinFuncPtrOffset), registers);
}

} // namespace

std::uint16_t bytesPerScanLine() {
    return readLe16(display.modeInfo + kBytesPerScanLineOffset);
}

std::uint16_t vesaSetMode(std::uint16_t mode) {
    if (vbeCall(kVbeReturnControllerInfo, 0, 0, display.vbeInfo) != kVbeSuccess) {
        return failToTextMode();
    }
    if (!modeListed(mode)) {
        return failToTextMode();
    }
    if (vbeCall(kVbeSetMode, mode, 0, nullptr) != kVbeSuccess) {
        return failToTextMode();
    }
    if (vbeCall(kVbeReturnModeInfo, 0, mode, display.modeInfo) != kVbeSuccess) {
        return failToTextMode();
    }
    // Halve 64 KB until it is the granularity: 64 -> 0 ... 1 -> 6; anything else is unusable.
    std::uint16_t granularityKb = readLe16(display.modeInfo + kWinGranularityOffset);
    std::uint16_t value = kBankKb;
    std::uint16_t shift = 0;
    while (value != granularityKb) {
        if (value == 1) {
            return failToTextMode();
        }
        value >>= 1;
        ++shift;
    }
    display.bankShift = shift;
    display.currentBank = kNoBank;
    bankWindow = nullptr;
    return 1;
}

void selectBank(std::uint16_t bank) {
    display.currentBank = bank;
    auto position = static_cast<std::uint16_t>(bank << display.bankShift);
    setWindow(kWindowA, position);
    setWindow(kWindowB, position);
    bankWindow = realModePointer(kVideoSegment, 0);
}

void putPixel(std::uint16_t x, std::uint16_t y, std::uint8_t colour) {
    std::uint32_t linear = static_cast<std::uint32_t>(y) * bytesPerScanLine() + x;
    auto bank = static_cast<std::uint16_t>(linear >> 16);
    if (bank != display.currentBank) {
        selectBank(bank);
    }
    if (bankWindow != nullptr) {
        bankWindow[linear & 0xFFFF] = colour;
    }
}

void waitRetrace() {
    while (inPort(kInputStatus1) & kVerticalRetraceBit) {
    }
    while (!(inPort(kInputStatus1) & kVerticalRetraceBit)) {
    }
}
