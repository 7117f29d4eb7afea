// The library writer's archive layout, its name rules and its reading of damaged files.
#include "libwriter.h"

#include "res/library.h"

#include <filesystem>
#include <gtest/gtest.h>

using libwriter::Bytes;

namespace {

// Builds small archives in memory with libraryBytes and checks their bytes against a fixed layout,
// then reads archives back along two paths: the program's own reader, which works on one open
// library and needs libFindMember before libReadByte, and parseLibrary with memberBytes. Positions
// are counted from 7 header bytes, 27 per directory entry and 4 for the closing offset. Damaged
// input is made by changing single fields of a good archive or by writing a few bytes by hand.
std::uint32_t u32At(const Bytes& bytes, std::size_t at) {
    // The top byte is widened first because 0x80 or more shifted left by 24 does not fit an int.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

TEST(ArchiveTest, LayoutIsDataThenHeaderThenDirectoryThenOffset) {
    Bytes file = libwriter::libraryBytes({{"B.PAL", {1, 2, 3}}, {"A.GFX", {4, 5}}});
    ASSERT_EQ(file.size(), 5 + 7 + 2 * 27 + 4u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 5), (Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(u32At(file, file.size() - 4), 5u);
    EXPECT_EQ(Bytes(file.begin() + 5, file.begin() + 12), (Bytes{'L', 'I', 'B', 0, 0, 2, 0}));
    // The header starts at 5 and ends at 12, so the second entry starts at 39.
    std::size_t second = 12 + 27;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[second])), "A.GFX");
    // Five letters leave 8 of the 13 name bytes to be zero.
    for (std::size_t k = 5; k < 13; ++k) {
        EXPECT_EQ(file[second + k], 0) << "name field NUL-filled";
    }
    // A.GFX lies behind the 3 bytes of B.PAL: members keep the order given.
    EXPECT_EQ(u32At(file, second + 19), 3u);
    EXPECT_EQ(u32At(file, second + 23), 2u);
}

TEST(ArchiveTest, TheReaderFindsEveryMember) {
    std::vector<libwriter::Member> members;
    for (int i = 0; i < 40; ++i) {
        // Member i holds i bytes of value i, so M0.BIN also covers an empty member.
        members.push_back({"M" + std::to_string(i) + ".BIN",
                           Bytes(static_cast<std::size_t>(i), static_cast<std::uint8_t>(i))});
    }
    std::string path = (std::filesystem::path(testing::TempDir()) / "archive_all.gfx").string();
    libwriter::writeLibrary(path, members);
    ASSERT_EQ(libOpen(path.c_str()), 1);
    for (const libwriter::Member& member : members) {
        ASSERT_EQ(libFindMember(member.name.c_str()), 1) << member.name;
        Bytes read;
        for (std::int16_t b = libReadByte(); b >= 0; b = libReadByte()) {
            read.push_back(static_cast<std::uint8_t>(b));
        }
        EXPECT_EQ(read, member.bytes);
        libEndMember();
    }
    libClose();
}

TEST(ArchiveTest, RefusesBadNames) {
    for (const char* name : {"", "THIRTEEN.CHRS", "A/B", "..", ".", "A B", "A\\B", "\x7f"}) {
        EXPECT_THROW(libwriter::libraryBytes({{name, {}}}), libwriter::Error) << name;
    }
    EXPECT_NO_THROW(libwriter::libraryBytes({{"TWELVE.CHARS", {}}}));
    EXPECT_THROW(libwriter::libraryBytes({{"MDISK.PAL", {}}, {"mdisk.pal", {}}}), libwriter::Error);
}

TEST(ArchiveTest, ParsesLikeTheReader) {
    Bytes file = libwriter::libraryBytes({{"ONE", {1}}, {"TWO", {2, 2}}});
    libwriter::Library library = libwriter::parseLibrary(file);
    ASSERT_EQ(library.entries.size(), 2u);
    EXPECT_EQ(library.entries[1].name, "TWO");
    EXPECT_EQ(libwriter::memberBytes(library, library.entries[1]), (Bytes{2, 2}));
    EXPECT_EQ(libwriter::findEntry(library, "two"), &library.entries[1]);
    EXPECT_EQ(libwriter::findEntry(library, "TW"), nullptr);
    EXPECT_FALSE(library.directoryCut);

    Bytes cut = file;
    // The data ends at 3 and the count is 5 bytes into the header, hence index 8.
    cut[1 + 2 + 5] = 9; // count 9 in a directory of 2
    libwriter::Library cutLibrary = libwriter::parseLibrary(cut);
    EXPECT_TRUE(cutLibrary.directoryCut);
    EXPECT_EQ(cutLibrary.entries.size(), 2u);

    for (Bytes bad : {Bytes{}, Bytes{1, 2, 3}, Bytes{0, 0, 0, 0},
                      Bytes{'L', 'I', 'B', 0, 0, 0, 0, 0, 0, 0, 0}}) {
        if (bad.size() == 11) {
            bad[7] = 1; // header at 1: "IB"
        }
        EXPECT_THROW(libwriter::parseLibrary(bad), libwriter::Error);
    }
}

TEST(ArchiveTest, MemberBytesStopAtTheFileEnd) {
    Bytes file = libwriter::libraryBytes({{"ONE", {1, 2, 3}}});
    libwriter::Library library = libwriter::parseLibrary(file);
    libwriter::Entry entry = library.entries[0];
    entry.size = 0x7FFFFFFF;
    // The size is clipped at the end of the whole file, directory included: 41 bytes here, not 3.
    EXPECT_EQ(libwriter::memberBytes(library, entry).size(), file.size());
    entry.offset = -5;
    EXPECT_TRUE(libwriter::memberBytes(library, entry).empty());
    // Offset plus size now exceeds a signed 32-bit integer.
    entry.offset = 0x7FFFFFF0;
    EXPECT_TRUE(libwriter::memberBytes(library, entry).empty());
}

} // namespace
