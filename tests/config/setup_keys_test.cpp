// The setup's key bytes without a terminal.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "sound/setup_keys.h"

namespace {

// Keys as short names, so a table row reads as the sequence it expects.
std::string name(const SetupKey& key) {
    switch (key.kind) {
    case SetupKeyKind::Up:
        return "Up";
    case SetupKeyKind::Down:
        return "Down";
    case SetupKeyKind::Enter:
        return "Enter";
    case SetupKeyKind::Escape:
        return "Esc";
    case SetupKeyKind::Backspace:
        return "Bksp";
    case SetupKeyKind::Character:
        return std::string("'") + static_cast<char>(key.character) + "'";
    }
    // Reached only when kind holds none of the listed values; no table row expects it, so the
    // comparison then fails.
    return "?";
}

// Decodes everything, as at the end of input.
std::vector<std::string> decodeAll(const std::string& bytes) {
    std::vector<std::string> keys;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t offset = 0;
    // Each call gets what is left, and the count it returns moves offset on. The true says that no
    // more bytes will come, so a lone Esc is decoded rather than held back.
    while (offset < bytes.size()) {
        SetupKey key;
        const std::size_t used = setupDecodeKey(data + offset, bytes.size() - offset, true, &key);
        // Zero would leave offset where it is and loop for ever; stopping makes the test fail
        // instead of hanging.
        if (used == 0) {
            break;
        }
        offset += used;
        keys.push_back(name(key));
    }
    return keys;
}

struct KeyCase {
    std::string bytes;
    std::vector<std::string> keys;
};

TEST(SetupKeysTest, DecodesTheKeyBytes) {
    // Esc followed by bytes that make no arrow counts alone, and decoding goes on at the next
    // byte. For "\x1b[\x1b[A" the calls use 1, 1 and 3 bytes: Esc, '[' and Up.
    const KeyCase cases[] = {
        {"\x1b", {"Esc"}},
        {"\r", {"Enter"}},
        {"\n", {"Enter"}},
        {"\r\n", {"Enter", "Enter"}},
        {"\x1b[A", {"Up"}},
        {"\x1b[B", {"Down"}},
        {"\b", {"Bksp"}},
        {"\x7f", {"Bksp"}},
        {"a7 ", {"'a'", "'7'", "' '"}},
        {"\x1b\x1b", {"Esc", "Esc"}},
        {"\x1b[", {"Esc", "'['"}},
        {"\x1b[C", {"Esc", "'['", "'C'"}},
        {"\x1bx", {"Esc", "'x'"}},
        {"\x1b\r", {"Esc", "Enter"}},
        {"\x1b\x1b[B", {"Esc", "Down"}},
        {"\x1b[\x1b[A", {"Esc", "'['", "Up"}},
        {"[A", {"'['", "'A'"}},
        {"\x1b[B\x1b[B\r", {"Down", "Down", "Enter"}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        EXPECT_EQ(decodeAll(c.bytes), c.keys);
    }
}

TEST(SetupKeysTest, OtherBytesAreTypedCharacters) {
    for (int byte = 0; byte < 256; ++byte) {
        if (byte == 0x1B || byte == 0x0D || byte == 0x0A || byte == 0x08 || byte == 0x7F) {
            continue;
        }
        const unsigned char bytes[1] = {static_cast<unsigned char>(byte)};
        SetupKey key;
        ASSERT_EQ(setupDecodeKey(bytes, 1, false, &key), 1u);
        EXPECT_EQ(key.kind, SetupKeyKind::Character);
        // Bytes from 0x80 up must come back positive: 0xFF is compared as 255, so a sign-extended
        // -1 would fail.
        EXPECT_EQ(key.character, byte);
    }
}

// Before the end of input, an Esc that could still begin an arrow waits for more bytes.
TEST(SetupKeysTest, WaitsForMoreOnlyWhileAnArrowIsPossible) {
    // A count of 0 asks for more bytes. In "\x1b[x" the third byte rules an arrow out, so only the
    // Esc is used and "[x" is left for later calls.
    const struct {
        std::string bytes;
        std::size_t used;
    } cases[] = {
        {"", 0}, {"\x1b", 0}, {"\x1b[", 0}, {"\x1bx", 1}, {"\x1b[x", 1}, {"\x1b[A", 3}, {"x", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        SetupKey key;
        EXPECT_EQ(setupDecodeKey(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                 c.bytes.size(), false, &key),
                  c.used);
    }
    SetupKey key;
    // Nothing to decode gives 0 even at the end of input; with a size of 0 the null pointer must
    // not be read.
    EXPECT_EQ(setupDecodeKey(nullptr, 0, true, &key), 0u);
}

} // namespace
