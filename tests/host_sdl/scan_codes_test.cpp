/*
 * Checks how keys turn into the scan code bytes of a PC keyboard, from three sides. Keys named by
 * SDL scancode or by browser code string are looked up and compared with bytes written out by
 * hand. The table of entries is then walked row by row for duplicates and for make codes out of
 * range. Last, both lookups run on every row that has a browser name and must give the same bytes.
 * The tests share only constant data, so they can run in any order.
 */
#include "host/shared/scan_codes.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// One key with the bytes expected when it goes down and when it comes up. A release repeats the
// make bytes with the top bit of the last byte set: 0x01 becomes 0x81, and 0xE0 0x1C becomes 0xE0
// 0x9C. Both lists are empty for a key that sends nothing.
struct KeyCase {
    SDL_Scancode key;
    std::vector<std::uint8_t> make;
    std::vector<std::uint8_t> release;
};

// Scan code set 1 as the PC/AT keyboard sends it, key by key.
const std::vector<KeyCase> kKeyCases = {
    {SDL_SCANCODE_ESCAPE, {0x01}, {0x81}},
    {SDL_SCANCODE_1, {0x02}, {0x82}},
    {SDL_SCANCODE_2, {0x03}, {0x83}},
    {SDL_SCANCODE_3, {0x04}, {0x84}},
    {SDL_SCANCODE_4, {0x05}, {0x85}},
    {SDL_SCANCODE_5, {0x06}, {0x86}},
    {SDL_SCANCODE_6, {0x07}, {0x87}},
    {SDL_SCANCODE_7, {0x08}, {0x88}},
    {SDL_SCANCODE_8, {0x09}, {0x89}},
    {SDL_SCANCODE_9, {0x0A}, {0x8A}},
    {SDL_SCANCODE_0, {0x0B}, {0x8B}},
    {SDL_SCANCODE_MINUS, {0x0C}, {0x8C}},
    {SDL_SCANCODE_EQUALS, {0x0D}, {0x8D}},
    {SDL_SCANCODE_BACKSPACE, {0x0E}, {0x8E}},
    {SDL_SCANCODE_TAB, {0x0F}, {0x8F}},
    {SDL_SCANCODE_Q, {0x10}, {0x90}},
    {SDL_SCANCODE_W, {0x11}, {0x91}},
    {SDL_SCANCODE_E, {0x12}, {0x92}},
    {SDL_SCANCODE_R, {0x13}, {0x93}},
    {SDL_SCANCODE_T, {0x14}, {0x94}},
    {SDL_SCANCODE_Y, {0x15}, {0x95}},
    {SDL_SCANCODE_U, {0x16}, {0x96}},
    {SDL_SCANCODE_I, {0x17}, {0x97}},
    {SDL_SCANCODE_O, {0x18}, {0x98}},
    {SDL_SCANCODE_P, {0x19}, {0x99}},
    {SDL_SCANCODE_LEFTBRACKET, {0x1A}, {0x9A}},
    {SDL_SCANCODE_RIGHTBRACKET, {0x1B}, {0x9B}},
    {SDL_SCANCODE_RETURN, {0x1C}, {0x9C}},
    {SDL_SCANCODE_LCTRL, {0x1D}, {0x9D}},
    {SDL_SCANCODE_A, {0x1E}, {0x9E}},
    {SDL_SCANCODE_S, {0x1F}, {0x9F}},
    {SDL_SCANCODE_D, {0x20}, {0xA0}},
    {SDL_SCANCODE_F, {0x21}, {0xA1}},
    {SDL_SCANCODE_G, {0x22}, {0xA2}},
    {SDL_SCANCODE_H, {0x23}, {0xA3}},
    {SDL_SCANCODE_J, {0x24}, {0xA4}},
    {SDL_SCANCODE_K, {0x25}, {0xA5}},
    {SDL_SCANCODE_L, {0x26}, {0xA6}},
    {SDL_SCANCODE_SEMICOLON, {0x27}, {0xA7}},
    {SDL_SCANCODE_APOSTROPHE, {0x28}, {0xA8}},
    {SDL_SCANCODE_GRAVE, {0x29}, {0xA9}},
    {SDL_SCANCODE_LSHIFT, {0x2A}, {0xAA}},
    {SDL_SCANCODE_BACKSLASH, {0x2B}, {0xAB}},
    {SDL_SCANCODE_Z, {0x2C}, {0xAC}},
    {SDL_SCANCODE_X, {0x2D}, {0xAD}},
    {SDL_SCANCODE_C, {0x2E}, {0xAE}},
    {SDL_SCANCODE_V, {0x2F}, {0xAF}},
    {SDL_SCANCODE_B, {0x30}, {0xB0}},
    {SDL_SCANCODE_N, {0x31}, {0xB1}},
    {SDL_SCANCODE_M, {0x32}, {0xB2}},
    {SDL_SCANCODE_COMMA, {0x33}, {0xB3}},
    {SDL_SCANCODE_PERIOD, {0x34}, {0xB4}},
    {SDL_SCANCODE_SLASH, {0x35}, {0xB5}},
    {SDL_SCANCODE_RSHIFT, {0x36}, {0xB6}},
    {SDL_SCANCODE_KP_MULTIPLY, {0x37}, {0xB7}},
    {SDL_SCANCODE_LALT, {0x38}, {0xB8}},
    {SDL_SCANCODE_SPACE, {0x39}, {0xB9}},
    {SDL_SCANCODE_CAPSLOCK, {0x3A}, {0xBA}},
    {SDL_SCANCODE_F1, {0x3B}, {0xBB}},
    {SDL_SCANCODE_F2, {0x3C}, {0xBC}},
    {SDL_SCANCODE_F3, {0x3D}, {0xBD}},
    {SDL_SCANCODE_F4, {0x3E}, {0xBE}},
    {SDL_SCANCODE_F5, {0x3F}, {0xBF}},
    {SDL_SCANCODE_F6, {0x40}, {0xC0}},
    {SDL_SCANCODE_F7, {0x41}, {0xC1}},
    {SDL_SCANCODE_F8, {0x42}, {0xC2}},
    {SDL_SCANCODE_F9, {0x43}, {0xC3}},
    {SDL_SCANCODE_F10, {0x44}, {0xC4}},
    {SDL_SCANCODE_NUMLOCKCLEAR, {0x45}, {0xC5}},
    {SDL_SCANCODE_SCROLLLOCK, {0x46}, {0xC6}},
    {SDL_SCANCODE_KP_7, {0x47}, {0xC7}},
    {SDL_SCANCODE_KP_8, {0x48}, {0xC8}},
    {SDL_SCANCODE_KP_9, {0x49}, {0xC9}}, // PgUp's code whatever Num Lock says
    {SDL_SCANCODE_KP_MINUS, {0x4A}, {0xCA}},
    {SDL_SCANCODE_KP_4, {0x4B}, {0xCB}}, // Left's code
    {SDL_SCANCODE_KP_5, {0x4C}, {0xCC}},
    {SDL_SCANCODE_KP_6, {0x4D}, {0xCD}}, // Right's code
    {SDL_SCANCODE_KP_PLUS, {0x4E}, {0xCE}},
    {SDL_SCANCODE_KP_1, {0x4F}, {0xCF}},
    {SDL_SCANCODE_KP_2, {0x50}, {0xD0}},
    {SDL_SCANCODE_KP_3, {0x51}, {0xD1}}, // PgDn's code
    {SDL_SCANCODE_KP_0, {0x52}, {0xD2}},
    {SDL_SCANCODE_KP_PERIOD, {0x53}, {0xD3}},
    {SDL_SCANCODE_NONUSBACKSLASH, {0x56}, {0xD6}},
    {SDL_SCANCODE_F11, {0x57}, {0xD7}},
    {SDL_SCANCODE_F12, {0x58}, {0xD8}},
    {SDL_SCANCODE_KP_ENTER, {0xE0, 0x1C}, {0xE0, 0x9C}},
    {SDL_SCANCODE_RCTRL, {0xE0, 0x1D}, {0xE0, 0x9D}},
    {SDL_SCANCODE_KP_DIVIDE, {0xE0, 0x35}, {0xE0, 0xB5}},
    {SDL_SCANCODE_RALT, {0xE0, 0x38}, {0xE0, 0xB8}},
    {SDL_SCANCODE_HOME, {0xE0, 0x47}, {0xE0, 0xC7}},
    {SDL_SCANCODE_UP, {0xE0, 0x48}, {0xE0, 0xC8}},
    {SDL_SCANCODE_PAGEUP, {0xE0, 0x49}, {0xE0, 0xC9}},
    {SDL_SCANCODE_LEFT, {0xE0, 0x4B}, {0xE0, 0xCB}},
    {SDL_SCANCODE_RIGHT, {0xE0, 0x4D}, {0xE0, 0xCD}},
    {SDL_SCANCODE_END, {0xE0, 0x4F}, {0xE0, 0xCF}},
    {SDL_SCANCODE_DOWN, {0xE0, 0x50}, {0xE0, 0xD0}},
    {SDL_SCANCODE_PAGEDOWN, {0xE0, 0x51}, {0xE0, 0xD1}},
    {SDL_SCANCODE_INSERT, {0xE0, 0x52}, {0xE0, 0xD2}},
    {SDL_SCANCODE_DELETE, {0xE0, 0x53}, {0xE0, 0xD3}},
    // Keys the PC keyboard does not have send nothing.
    {SDL_SCANCODE_F13, {}, {}},
    {SDL_SCANCODE_MUTE, {}, {}},
    {SDL_SCANCODE_UNKNOWN, {}, {}},
};

// Copies only the first count bytes, so whatever lies behind them never takes part in a
// comparison, and a count of 0 gives the empty vector that the silent keys expect. The braces pick
// the vector's range constructor, as two pointers cannot be byte elements.
std::vector<std::uint8_t> asVector(const ScanBytes& bytes) {
    return {bytes.bytes, bytes.bytes + bytes.count};
}

// Looks each key up twice, down and up. Whole vectors are compared, so a missing 0xE0 prefix or a
// surplus byte fails just as a wrong code does.
TEST(ScanCodes, EachKeySendsItsMakeAndBreakBytes) {
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.key));
        EXPECT_EQ(asVector(scanCodeBytes(c.key, true)), c.make);
        EXPECT_EQ(asVector(scanCodeBytes(c.key, false)), c.release);
    }
}

// SDL_NUM_SCANCODES is one past the last scancode and -1 lies below the first, so a lookup that
// used either as an index unchecked would read outside its table. Both must give a count of 0,
// like a key without a code.
TEST(ScanCodes, OutOfRangeKeysSendNothing) {
    EXPECT_EQ(scanCodeBytes(static_cast<SDL_Scancode>(SDL_NUM_SCANCODES), true).count, 0u);
    EXPECT_EQ(scanCodeBytes(static_cast<SDL_Scancode>(-1), true).count, 0u);
}

// Left sends 0xE0 0x4B and keypad 4 sends 0x4B alone, so a reader that skips the 0xE0 prefix sees
// the same key for both. The test holds each such pair to that.
TEST(ScanCodes, GreyKeysEndOnTheCodeOfTheKeypadKeyInTheirPlace) {
    const std::pair<SDL_Scancode, SDL_Scancode> pairs[] = {
        {SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4},   {SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6},
        {SDL_SCANCODE_PAGEUP, SDL_SCANCODE_KP_9}, {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_KP_3},
        {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8},     {SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2},
        {SDL_SCANCODE_HOME, SDL_SCANCODE_KP_7},   {SDL_SCANCODE_END, SDL_SCANCODE_KP_1},
        {SDL_SCANCODE_INSERT, SDL_SCANCODE_KP_0}, {SDL_SCANCODE_DELETE, SDL_SCANCODE_KP_PERIOD},
    };
    for (const auto& [grey, keypad] : pairs) {
        SCOPED_TRACE(SDL_GetScancodeName(grey));
        const ScanBytes greyBytes = scanCodeBytes(grey, true);
        const ScanBytes keypadBytes = scanCodeBytes(keypad, true);
        // The counts are asserted, not just expected, because the comparison below reads the
        // second grey byte and the first keypad byte: with fewer bytes it would compare leftovers.
        ASSERT_EQ(greyBytes.count, 2u);
        ASSERT_EQ(keypadBytes.count, 1u);
        EXPECT_EQ(greyBytes.bytes[1], keypadBytes.bytes[0]);
    }
}

// The table is the one place keys are mapped: each SDL key once, each PC key once (but for the
// one ISO position SDL names twice), every make code a make code.
TEST(ScanCodes, TableMapsEachPositionOnce) {
    std::set<int> keys;
    // Counts rows by make code and prefix flag together, since the code alone is not unique: 0x1C
    // is Return without the prefix and keypad Enter with it.
    std::map<std::pair<std::uint8_t, bool>, int> uses;
    for (const ScanCodeEntry& entry : scanCodeTable()) {
        SCOPED_TRACE(SDL_GetScancodeName(static_cast<SDL_Scancode>(entry.usage)));
        EXPECT_TRUE(keys.insert(entry.usage).second);
        // The range keeps the top bit clear, because that bit marks a release; a make code of 0x80
        // or more could not be told from one. The lower bound rules out 0.
        EXPECT_GE(entry.makeCode, 0x01);
        EXPECT_LE(entry.makeCode, 0x7F);
        ++uses[{entry.makeCode, entry.extended}];
    }
    // Walks only the codes that occur in the table, so a position with no row at all passes here;
    // the key by key cases catch that for the keys they list.
    for (const auto& [code, count] : uses) {
        // Plain 0x2B must occur exactly twice, so removing one of its two rows fails just as
        // adding a third would.
        const int expected = (code == std::pair<std::uint8_t, bool>{0x2B, false}) ? 2 : 1;
        EXPECT_EQ(count, expected)
            << "code " << static_cast<int>(code.first) << " extended " << code.second;
    }
}

// A browser names positions by KeyboardEvent.code: the program's keys and the ones whose names
// are easy to get wrong.
TEST(ScanCodes, BrowserCodesSendTheBytesOfTheirPosition) {
    const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
        {"Escape", {0x01}},
        {"F1", {0x3B}},
        {"F10", {0x44}},
        {"F11", {0x57}},
        {"F12", {0x58}},
        {"NumpadAdd", {0x4E}},
        {"NumpadSubtract", {0x4A}},
        {"PageUp", {0xE0, 0x49}},
        {"PageDown", {0xE0, 0x51}},
        {"ArrowLeft", {0xE0, 0x4B}},
        {"ArrowRight", {0xE0, 0x4D}},
        {"ArrowUp", {0xE0, 0x48}},
        {"ArrowDown", {0xE0, 0x50}},
        {"Enter", {0x1C}},
        {"NumpadEnter", {0xE0, 0x1C}},
        {"KeyA", {0x1E}},
        {"Digit0", {0x0B}},
        {"Backquote", {0x29}},
        {"Quote", {0x28}},
        {"Equal", {0x0D}},
        {"Backslash", {0x2B}},
        {"IntlBackslash", {0x56}},
        {"ShiftRight", {0x36}},
        {"AltRight", {0xE0, 0x38}},
        {"MetaLeft", {0xE0, 0x5B}},
        {"ContextMenu", {0xE0, 0x5D}},
        {"NumpadDecimal", {0x53}},
        {"Numpad0", {0x52}},
    };
    for (const auto& [code, make] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(asVector(scanCodeBytesForCode(code, true)), make);
        std::vector<std::uint8_t> release = make;
        // Only the last byte changes on release, the prefix stays: PageUp's 0xE0 0x49 becomes 0xE0
        // 0xC9, the same bytes the key cases give for it.
        release.back() |= kScanBreakBit;
        EXPECT_EQ(asVector(scanCodeBytesForCode(code, false)), release);
    }
    // Names must match in full: a different case or a trailing space finds nothing. Pause and F13
    // are real browser codes, yet they too must send nothing.
    for (const char* unknown : {"", "Fn", "keya", "Pause", "F13", "Escape "}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(scanCodeBytesForCode(unknown, true).count, 0u);
    }
}

// Each browser code names one row, and sends what that row's HID usage sends.
TEST(ScanCodes, BrowserCodeAndUsageOfARowAgree) {
    // Holds strings rather than pointers, so two rows with the same text count as a duplicate even
    // if their literals have different addresses.
    std::set<std::string> codes;
    for (const ScanCodeEntry& entry : scanCodeTable()) {
        // A row may lack a browser name. It has to be skipped before the insert below, as building
        // a std::string from a null pointer is undefined.
        if (entry.code == nullptr) {
            continue;
        }
        SCOPED_TRACE(entry.code);
        EXPECT_TRUE(codes.insert(entry.code).second);
        EXPECT_EQ(asVector(scanCodeBytesForCode(entry.code, true)),
                  asVector(scanCodeBytes(entry.usage, true)));
    }
}

} // namespace
