/*
 * Sends scan codes through the keyboard controller and checks what the interrupt handler leaves in
 * lastScanCode and escPressed. The handler has done its work by the time keyboardControllerDeliver
 * returns, so the results are read straight after. The vector and the two variables are global, so
 * each keyboardInstall here is paired with a keyboardRemove.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "input/keyboard.h"
#include "pc/keyboard_controller.h"
#include "pc/ports.h"
#include "pc/vectors.h"

namespace {

struct KeyCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::uint8_t lastScanCode;
    std::uint16_t escPressed;
};

class KeyboardHandler : public ::testing::TestWithParam<KeyCase> {
  protected:
    void SetUp() override {
        previous = getInterruptVector(kKeyboardVector);
        keyboardInstall();
    }
    void TearDown() override { keyboardRemove(); }
    InterruptRoutine previous = nullptr;
};

TEST_P(KeyboardHandler, KeepsLastByteAndEscState) {
    const KeyCase& c = GetParam();
    // Nothing here resets the count, so the test compares its growth.
    std::uint32_t eoiBefore = picEndOfInterruptCount();
    for (std::uint8_t byte : c.bytes) {
        keyboardControllerDeliver(byte);
    }
    EXPECT_EQ(lastScanCode, c.lastScanCode);
    EXPECT_EQ(escPressed, c.escPressed);
    // One end-of-interrupt per byte, sent by the handler itself.
    EXPECT_EQ(picEndOfInterruptCount() - eoiBefore, c.bytes.size());
}

// A key's break code is its make code with bit 7 set: Esc goes down as 0x01 and up as 0x81.
// Another key's break, such as 0xBD for 0x3D, must leave escPressed at 1.
INSTANTIATE_TEST_SUITE_P(
    Bytes, KeyboardHandler,
    ::testing::Values(KeyCase{"EscDown", {0x01}, 0x01, 1},
                      KeyCase{"EscDownUp", {0x01, 0x81}, 0x81, 0},
                      KeyCase{"EscHeldThroughOtherKeys", {0x01, 0x3D, 0xBD}, 0xBD, 1},
                      KeyCase{"TypematicRepeat", {0x4E, 0x4E, 0x4E}, 0x4E, 0},
                      KeyCase{"GreyArrowEndsOnKeypadCode", {0xE0, 0x4B}, 0x4B, 0},
                      KeyCase{"PrefixAlone", {0xE0}, 0xE0, 0},
                      KeyCase{"EscBreakWithoutMake", {0x81}, 0x81, 0},
                      KeyCase{"EscAgainAfterRelease", {0x01, 0x81, 0x01}, 0x01, 1}),
    [](const auto& info) { return info.param.name; });

TEST(KeyboardInstall, TakesAndGivesBackVector9) {
    InterruptRoutine before = getInterruptVector(kKeyboardVector);
    keyboardControllerDeliver(0x01);
    keyboardInstall();
    EXPECT_EQ(getInterruptVector(kKeyboardVector), &keyboardInterrupt);
    // Esc is cleared, the last byte is kept.
    EXPECT_EQ(escPressed, 0);
    keyboardRemove();
    EXPECT_EQ(getInterruptVector(kKeyboardVector), before);
    // After removal a byte goes to the BIOS routine, not to the handler.
    std::uint8_t kept = lastScanCode;
    // The byte must differ from the kept one, or an unchanged lastScanCode would prove nothing.
    keyboardControllerDeliver(kept == 0x3B ? 0x3C : 0x3B);
    EXPECT_EQ(lastScanCode, kept);
}

TEST(KeyboardInstall, KeepsLastScanCodeFromBefore) {
    keyboardInstall();
    keyboardControllerDeliver(0x44);
    keyboardRemove();
    keyboardInstall();
    EXPECT_EQ(lastScanCode, 0x44);
    keyboardRemove();
}

} // namespace
