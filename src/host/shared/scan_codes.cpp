/*
 * Turns a key position, given as a HID usage or a browser's code name, into the bytes a PC
 * keyboard sends for it. Both ways in start from the one table and end in bytesFor, which adds the
 * prefix and the break bit, so they cannot disagree about a key. Usages go through an array
 * indexed by usage, while names are searched row by row. An unknown position gives a ScanBytes
 * with count 0, which callers can pass on as no event.
 */
#include "host/shared/scan_codes.h"

#include <array>

namespace {

// Keys are positions: the keypad sends its own codes whatever Num Lock says, and a grey key
// sends 0xE0 and then the code of the keypad key in its place. Usages are those of the USB HID
// keyboard page (SDL's scan codes number keys the same way).
constexpr ScanCodeEntry kScanCodes[] = {
    {41, "Escape", kScanEscMake, false},
    {30, "Digit1", 0x02, false},
    {31, "Digit2", 0x03, false},
    {32, "Digit3", 0x04, false},
    {33, "Digit4", 0x05, false},
    {34, "Digit5", 0x06, false},
    {35, "Digit6", 0x07, false},
    {36, "Digit7", 0x08, false},
    {37, "Digit8", 0x09, false},
    {38, "Digit9", 0x0A, false},
    {39, "Digit0", 0x0B, false},
    {45, "Minus", 0x0C, false},
    {46, "Equal", 0x0D, false},
    {42, "Backspace", 0x0E, false},
    {43, "Tab", 0x0F, false},
    {20, "KeyQ", 0x10, false},
    {26, "KeyW", 0x11, false},
    {8, "KeyE", 0x12, false},
    {21, "KeyR", 0x13, false},
    {23, "KeyT", 0x14, false},
    {28, "KeyY", 0x15, false},
    {24, "KeyU", 0x16, false},
    {12, "KeyI", 0x17, false},
    {18, "KeyO", 0x18, false},
    {19, "KeyP", 0x19, false},
    {47, "BracketLeft", 0x1A, false},
    {48, "BracketRight", 0x1B, false},
    {40, "Enter", 0x1C, false},
    {224, "ControlLeft", 0x1D, false},
    {4, "KeyA", 0x1E, false},
    {22, "KeyS", 0x1F, false},
    {7, "KeyD", 0x20, false},
    {9, "KeyF", 0x21, false},
    {10, "KeyG", 0x22, false},
    {11, "KeyH", 0x23, false},
    {13, "KeyJ", 0x24, false},
    {14, "KeyK", 0x25, false},
    {15, "KeyL", 0x26, false},
    {51, "Semicolon", 0x27, false},
    {52, "Quote", 0x28, false},
    {53, "Backquote", 0x29, false},
    {225, "ShiftLeft", 0x2A, false},
    {49, "Backslash", 0x2B, false},
    {50, nullptr, 0x2B, false}, // the same position on an ISO keyboard, "Backslash" to a browser
    {29, "KeyZ", 0x2C, false},
    {27, "KeyX", 0x2D, false},
    {6, "KeyC", 0x2E, false},
    {25, "KeyV", 0x2F, false},
    {5, "KeyB", 0x30, false},
    {17, "KeyN", 0x31, false},
    {16, "KeyM", 0x32, false},
    {54, "Comma", 0x33, false},
    {55, "Period", 0x34, false},
    {56, "Slash", 0x35, false},
    {229, "ShiftRight", 0x36, false},
    {85, "NumpadMultiply", 0x37, false},
    {226, "AltLeft", 0x38, false},
    {44, "Space", 0x39, false},
    {57, "CapsLock", 0x3A, false},
    {58, "F1", 0x3B, false},
    {59, "F2", 0x3C, false},
    {60, "F3", 0x3D, false},
    {61, "F4", 0x3E, false},
    {62, "F5", 0x3F, false},
    {63, "F6", 0x40, false},
    {64, "F7", 0x41, false},
    {65, "F8", 0x42, false},
    {66, "F9", 0x43, false},
    {67, "F10", 0x44, false},
    {83, "NumLock", 0x45, false},
    {71, "ScrollLock", 0x46, false},
    {95, "Numpad7", 0x47, false},
    {96, "Numpad8", 0x48, false},
    {97, "Numpad9", 0x49, false},
    {86, "NumpadSubtract", 0x4A, false},
    {92, "Numpad4", 0x4B, false},
    {93, "Numpad5", 0x4C, false},
    {94, "Numpad6", 0x4D, false},
    {87, "NumpadAdd", 0x4E, false},
    {89, "Numpad1", 0x4F, false},
    {90, "Numpad2", 0x50, false},
    {91, "Numpad3", 0x51, false},
    {98, "Numpad0", 0x52, false},
    {99, "NumpadDecimal", 0x53, false},
    {100, "IntlBackslash", 0x56, false}, // the 102nd key, left of Z
    {68, "F11", 0x57, false},
    {69, "F12", 0x58, false},
    {88, "NumpadEnter", 0x1C, true},
    {228, "ControlRight", 0x1D, true},
    {84, "NumpadDivide", 0x35, true},
    {70, "PrintScreen", 0x37, true}, // as it sends with Shift or Ctrl held
    {230, "AltRight", 0x38, true},
    {74, "Home", 0x47, true},
    {82, "ArrowUp", 0x48, true},
    {75, "PageUp", 0x49, true},
    {80, "ArrowLeft", 0x4B, true},
    {79, "ArrowRight", 0x4D, true},
    {77, "End", 0x4F, true},
    {81, "ArrowDown", 0x50, true},
    {78, "PageDown", 0x51, true},
    {73, "Insert", 0x52, true},
    {76, "Delete", 0x53, true},
    {227, "MetaLeft", 0x5B, true},
    {231, "MetaRight", 0x5C, true},
    {101, "ContextMenu", 0x5D, true},
};

// What is left of a table row once the key is found; both lookups reduce their row to this for
// bytesFor.
struct KeyCode {
    std::uint8_t makeCode = 0; // 0: the PC keyboard has no such key
    bool extended = false;
};

// Spreads the rows over an array indexed by usage, so that a key event needs no search. Usages
// without a row keep make code 0, which bytesFor turns into no bytes.
std::array<KeyCode, kKeyUsages> makeLookup() {
    std::array<KeyCode, kKeyUsages> lookup{};
    for (const ScanCodeEntry& entry : kScanCodes) {
        // The index is not checked, so a row's usage must stay below kKeyUsages; the highest now
        // is 231. Were two rows to share a usage, the later one would win here.
        lookup[entry.usage] = {entry.makeCode, entry.extended};
    }
    return lookup;
}

// Filled during static initialisation, so scanCodeBytes must not be called from another file's
// static initialiser, which may run earlier. The search by name reads the constexpr table and does
// not depend on this.
const std::array<KeyCode, kKeyUsages> kLookup = makeLookup();

ScanBytes bytesFor(const KeyCode& code, bool pressed) {
    ScanBytes result;
    // Tested before the prefix is written, so an absent key never leaves a lone 0xE0 behind.
    if (code.makeCode == 0) {
        return result;
    }
    // The prefix goes before the make and the break code alike: ArrowUp sends E0 48 when pressed
    // and E0 C8 when released.
    if (code.extended) {
        result.bytes[result.count++] = kExtendedKeyPrefix;
    }
    // A release is the make code with the break bit set: KeyA is 1E down and 9E up. Prefix and
    // code together fill the two bytes ScanBytes has room for.
    result.bytes[result.count++] =
        pressed ? code.makeCode : static_cast<std::uint8_t>(code.makeCode | kScanBreakBit);
    return result;
}

} // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const ScanCodeEntry> scanCodeTable() {
    return kScanCodes;
}

ScanBytes scanCodeBytes(int usage, bool pressed) {
    // Usages come from outside as a plain int; the range is tested before the cast, which would
    // turn a negative one into a huge index.
    if (usage < 0 || usage >= static_cast<int>(kKeyUsages)) {
        return {};
    }
    return bytesFor(kLookup[static_cast<std::size_t>(usage)], pressed);
}

ScanBytes scanCodeBytesForCode(std::string_view code, bool pressed) {
    for (const ScanCodeEntry& entry : kScanCodes) {
        // A row without a browser name is skipped, since comparing a string_view with a null
        // pointer is undefined. Usage 50 is such a row; its 0x2B is reached by name through
        // "Backslash".
        if (entry.code != nullptr && code == entry.code) {
            return bytesFor({entry.makeCode, entry.extended}, pressed);
        }
    }
    return {};
}
