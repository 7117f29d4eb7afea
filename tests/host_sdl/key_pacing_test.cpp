// Key bytes held behind a make code until the program has had a frame with it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/shared/key_pacing.h"

namespace {

std::vector<std::uint8_t> delivered;

void record(std::uint8_t byte) {
    delivered.push_back(byte);
}

// One step of a case: a key's bytes arriving, or a frame passing ("|").
struct Step {
    std::vector<std::uint8_t> bytes; // empty: a frame passes
};

struct PacingCase {
    const char* name;
    std::vector<Step> steps;
    // What the program sees at each frame: the bytes delivered before each frame passes, then
    // whatever is delivered after the last step.
    std::vector<std::vector<std::uint8_t>> perFrame;
};

const Step kFrame{{}};

const PacingCase kCases[] = {
    {"a tap within one frame: the break waits a frame",
     {{{0x3D}}, {{0xBD}}, kFrame},
     {{0x3D}, {0xBD}}},
    {"press and release in different frames: nothing held",
     {{{0x3D}}, kFrame, {{0xBD}}, kFrame},
     {{0x3D}, {0xBD}, {}}},
    {"two taps in one frame: each make gets a frame of its own",
     {{{0x3D}}, {{0xBD}}, {{0x3E}}, {{0xBE}}, kFrame, kFrame},
     {{0x3D}, {0xBD, 0x3E}, {0xBE}}},
    {"breaks alone are never held", {{{0xBD}}, {{0xBE}}, kFrame}, {{0xBD, 0xBE}, {}}},
    {"a grey key keeps its prefix with its code",
     {{{0xE0, 0x4B}}, {{0xE0, 0xCB}}, kFrame},
     {{0xE0, 0x4B}, {0xE0, 0xCB}}},
    {"Esc tapped: its break waits too", {{{0x01}}, {{0x81}}, kFrame}, {{0x01}, {0x81}}},
    {"typematic repeats, one a frame, pass straight through",
     {{{0x4E}}, kFrame, {{0x4E}}, kFrame, {{0xCE}}, kFrame},
     {{0x4E}, {0x4E}, {0xCE}, {}}},
    {"a held key's repeat within the frame waits behind its make",
     {{{0x4E}}, {{0x4E}}, {{0xCE}}, kFrame, kFrame},
     {{0x4E}, {0x4E}, {0xCE}}},
};

TEST(KeyPacing, EveryMakeCodeIsTheLastByteForAFrame) {
    for (const PacingCase& c : kCases) {
        SCOPED_TRACE(c.name);
        delivered.clear();
        KeyPacer pacer(record);
        std::vector<std::vector<std::uint8_t>> perFrame;
        for (const Step& step : c.steps) {
            if (step.bytes.empty()) {
                perFrame.push_back(delivered);
                delivered.clear();
                pacer.framePassed();
                continue;
            }
            ScanBytes bytes;
            for (std::uint8_t byte : step.bytes) {
                bytes.bytes[bytes.count++] = byte;
            }
            pacer.send(bytes);
        }
        perFrame.push_back(delivered);
        EXPECT_EQ(perFrame, c.perFrame);
        EXPECT_EQ(pacer.heldKeys(), 0u);
    }
}

} // namespace
