// The library reader: lookups, states and refusals, byte and word reads, bad headers.
#include "library_bytes.h"

#include <cctype>
#include <sys/stat.h>

using namespace restest;

namespace {

// Drives the reader through its one open library and one open member, state that the calls share
// without a handle. The working order is open, find, read, end, close; a call made out of turn
// answers 0, or -1 for a read, and leaves the state as it was. Most tests build a file with
// rawLibrary, and the ones about damage then overwrite offsets, sizes or the magic in those bytes
// before opening it. A bad header is refused when the library is opened, while a bad member extent
// shows up later, as -1 from the reads.
Bytes marker(std::uint8_t first, std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(first + i);
    }
    return bytes;
}

// SAME and same are equal when case is ignored, so the earlier one has to win. TWELVECHARSX has
// exactly the 12 characters that are compared, and last is stored in lower case, so the stored
// name needs folding as well as the asked one. MDISK.PAL comes first, which puts its data at
// offset 0.
const std::vector<RawMember> kMembers = {
    {"MDISK.PAL", marker(0x10, 8)},
    {"F10UP.GFX", marker(0x20, 4)},
    {"SAME", {0x31}},
    {"same", {0x32}},
    {"EMPTY.BIN", {}},
    {"TWELVECHARSX", {0x40, 0x41}},
    {"last", {0x50}},
};

struct Lookup {
    const char* asked;
    bool found;
    Bytes bytes; // what the found member reads as
};

void PrintTo(const Lookup& c, std::ostream* out) {
    *out << c.asked;
}

class LookupTest : public LibraryTest, public testing::WithParamInterface<Lookup> {};

// Each case opens the same library afresh, so no member or position carries over from another
// lookup.
TEST_P(LookupTest, FindsTheFirstEntryEqualIgnoringCaseUpTo12Characters) {
    ASSERT_TRUE(open(rawLibrary(kMembers)));
    const Lookup& lookup = GetParam();
    ASSERT_EQ(libFindMember(lookup.asked), lookup.found ? 1 : 0);
    if (lookup.found) {
        EXPECT_EQ(readAll(), lookup.bytes);
        // Reading up to -1 uses the member up but does not end it; this call still has something
        // to end and answers 1.
        EXPECT_EQ(libEndMember(), 1);
    } else {
        EXPECT_EQ(libReadByte(), -1) << "no member is open after a failed lookup";
        EXPECT_EQ(libEndMember(), 0);
    }
}

// same reads 0x31, the byte of the earlier entry SAME. twelvecharsxYZ is found because it is cut
// to 12 characters first, while MDISK.PALX has 10, is compared whole and does not match MDISK.PAL.
// MDISK and TWELVECHARS show that the beginning of a stored name is not enough.
INSTANTIATE_TEST_SUITE_P(
    Names, LookupTest,
    testing::Values(
        Lookup{"MDISK.PAL", true, marker(0x10, 8)}, Lookup{"mdisk.pal", true, marker(0x10, 8)},
        Lookup{"MdIsK.pAl", true, marker(0x10, 8)}, Lookup{"F10UP.GFX", true, marker(0x20, 4)},
        Lookup{"SAME", true, {0x31}}, Lookup{"same", true, {0x31}}, Lookup{"EMPTY.BIN", true, {}},
        Lookup{"TWELVECHARSX", true, {0x40, 0x41}}, Lookup{"twelvecharsxYZ", true, {0x40, 0x41}},
        Lookup{"LAST", true, {0x50}}, Lookup{"MDISK", false, {}}, Lookup{"MDISK.PA", false, {}},
        Lookup{"MDISK.PALX", false, {}}, Lookup{"TWELVECHARS", false, {}}, Lookup{"", false, {}},
        Lookup{"F10UP.GFY", false, {}}),
    [](const testing::TestParamInfo<Lookup>& info) {
        // The index keeps the names apart and gives the empty name a usable one, 14_.
        std::string name = std::to_string(info.index) + "_";
        for (const char* c = info.param.asked; *c != 0; ++c) {
            // The cast is needed because isalnum is undefined for a negative char.
            name.push_back(std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_');
        }
        return name;
    });

// The file is just a 7-byte header and the 4-byte offset pointing at it. Asking for LIB checks
// that the header's own letters are not taken for a name.
TEST_F(LibraryTest, EmptyLibraryOpensAndEveryLookupFails) {
    ASSERT_TRUE(open(rawLibrary({})));
    for (const char* name : {"MDISK.PAL", "", "LIB"}) {
        EXPECT_EQ(libFindMember(name), 0) << name;
    }
    EXPECT_EQ(libClose(), 1);
}

// A read gives -1 here just as it does with no member open, so the result of libFindMember is what
// tells an empty member from a missing one.
TEST_F(LibraryTest, MemberOfSize0IsFoundAndReadsMinus1) {
    ASSERT_TRUE(open(rawLibrary(kMembers)));
    ASSERT_EQ(libFindMember("EMPTY.BIN"), 1);
    EXPECT_EQ(libReadByte(), -1);
    EXPECT_EQ(libReadWord(), -1);
    EXPECT_EQ(libEndMember(), 1);
}

TEST_F(LibraryTest, WithNoLibraryEveryCallIsRefused) {
    EXPECT_EQ(libClose(), 0);
    EXPECT_EQ(libFindMember("MDISK.PAL"), 0);
    EXPECT_EQ(libReadByte(), -1);
    EXPECT_EQ(libReadWord(), -1);
    EXPECT_EQ(libEndMember(), 0);
}

TEST_F(LibraryTest, WithNoMemberOpenReadsAndEndAreRefused) {
    ASSERT_TRUE(open(rawLibrary(kMembers)));
    EXPECT_EQ(libReadByte(), -1);
    EXPECT_EQ(libReadWord(), -1);
    EXPECT_EQ(libEndMember(), 0);
    ASSERT_EQ(libFindMember("MDISK.PAL"), 1);
    // The refused reads above must not have taken anything: the member still starts at its first
    // byte.
    EXPECT_EQ(libReadByte(), 0x10);
}

// Even the member already open cannot be looked up again before it is ended, since that would send
// its reader back to the start.
TEST_F(LibraryTest, LookupWhileAMemberIsOpenKeepsItAndItsPosition) {
    ASSERT_TRUE(open(rawLibrary(kMembers)));
    ASSERT_EQ(libFindMember("MDISK.PAL"), 1);
    EXPECT_EQ(libReadByte(), 0x10);
    EXPECT_EQ(libFindMember("F10UP.GFX"), 0);
    EXPECT_EQ(libFindMember("MDISK.PAL"), 0);
    EXPECT_EQ(libReadByte(), 0x11);
    EXPECT_EQ(libEndMember(), 1);
    EXPECT_EQ(libEndMember(), 0);
    ASSERT_EQ(libFindMember("F10UP.GFX"), 1);
    EXPECT_EQ(libReadByte(), 0x20);
}

TEST_F(LibraryTest, FindingAgainStartsTheMemberOver) {
    ASSERT_TRUE(open(rawLibrary(kMembers)));
    ASSERT_EQ(libFindMember("MDISK.PAL"), 1);
    // The bytes 10 11 read low byte first, giving 0x1110.
    EXPECT_EQ(libReadWord(), 0x1110);
    ASSERT_EQ(libEndMember(), 1);
    EXPECT_EQ(libReadByte(), -1) << "an ended member reads nothing";
    ASSERT_EQ(libFindMember("mdisk.pal"), 1);
    EXPECT_EQ(readAll(), marker(0x10, 8));
}

TEST_F(LibraryTest, SecondOpenIsRefusedAndKeepsTheFirstLibrary) {
    ASSERT_TRUE(open(rawLibrary(kMembers)));
    // The stem other gives this file its own path. With the default stem writeTemp would truncate
    // the very file that is open.
    std::string other = writeTemp(rawLibrary({{"OTHER.PAL", {1}}}), "other");
    EXPECT_EQ(libOpen(other.c_str()), 0);
    EXPECT_EQ(libFindMember("OTHER.PAL"), 0);
    ASSERT_EQ(libFindMember("LAST"), 1);
    EXPECT_EQ(libReadByte(), 0x50);
}

TEST_F(LibraryTest, ReopensAfterClose) {
    ASSERT_TRUE(open(rawLibrary(kMembers)));
    ASSERT_EQ(libFindMember("LAST"), 1);
    EXPECT_EQ(libClose(), 1) << "close ends the open member too";
    EXPECT_EQ(libReadByte(), -1);
    EXPECT_EQ(libEndMember(), 0);
    std::string other = writeTemp(rawLibrary({{"OTHER.PAL", {7}}}), "other");
    ASSERT_EQ(libOpen(other.c_str()), 1);
    ASSERT_EQ(libFindMember("OTHER.PAL"), 1);
    EXPECT_EQ(libReadByte(), 7);
    EXPECT_EQ(libFindMember("LAST"), 0);
}

// The bytes 00 80 make 0x8000, which is -32768 as a signed word. A stored FF FF equals the answer
// at the end of a member, so a caller cannot tell them apart by the value.
TEST_F(LibraryTest, WordsAreLittleEndianSigned) {
    ASSERT_TRUE(open(rawLibrary({{"W", {0x34, 0x12, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x7F, 0x99}}})));
    ASSERT_EQ(libFindMember("W"), 1);
    EXPECT_EQ(libReadWord(), 0x1234);
    EXPECT_EQ(libReadWord(), -1) << "the stored word 0xFFFF";
    EXPECT_EQ(libReadWord(), -32768);
    EXPECT_EQ(libReadWord(), 0x7FFF);
    // The member's last byte is followed in the file by the header; the word takes the member's
    // last byte and the next byte of the stream, and the member is then used up.
    EXPECT_EQ(libReadWord(), static_cast<std::int16_t>(0x4C99));
    EXPECT_EQ(libReadWord(), -1);
    EXPECT_EQ(libReadByte(), -1);
}

TEST_F(LibraryTest, ReadsPastTheEndStayAtMinus1) {
    ASSERT_TRUE(open(rawLibrary(kMembers)));
    ASSERT_EQ(libFindMember("F10UP.GFX"), 1);
    EXPECT_EQ(readAll(), marker(0x20, 4));
    // Byte and word reads alternate so that neither kind can bring the member back to life for the
    // other.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(libReadByte(), -1);
        EXPECT_EQ(libReadWord(), -1);
    }
    ASSERT_EQ(libEndMember(), 1);
    ASSERT_EQ(libFindMember("SAME"), 1);
    EXPECT_EQ(libReadByte(), 0x31) << "the stream follows the next lookup, not the old reads";
}

TEST_F(LibraryTest, WordEndingInsideTheFileEndReadsMinus1) {
    // A member whose extent claims more bytes than the file holds: the file ends inside a word.
    Bytes library = rawLibrary({{"W", {1, 2}}});
    std::size_t sizeField = entryAt(library, 0) + kEntrySizeField;
    putU32(library, sizeField, static_cast<std::uint32_t>(library.size() + 10));
    // Moves the member to the last byte of the file. A word then gets one byte and no second,
    // answers -1 and does not give the first byte back, so the byte read after it is -1 too.
    putU32(library, entryAt(library, 0) + kEntryOffsetField,
           static_cast<std::uint32_t>(library.size() - 1));
    ASSERT_TRUE(open(library));
    ASSERT_EQ(libFindMember("W"), 1);
    EXPECT_EQ(libReadWord(), -1);
    EXPECT_EQ(libReadByte(), -1);
}

TEST_F(LibraryTest, MemberRunningPastTheFileReadsToTheFileEndThenMinus1) {
    Bytes library = rawLibrary({{"FIRST", {1, 2, 3}}, {"LONG", {9, 8}}});
    // The largest signed 32-bit size. LONG starts at 3, so start plus size would overflow a signed
    // 32-bit sum; the reads have to go on to the file's end regardless, through header, directory
    // and offset.
    putU32(library, entryAt(library, 1) + kEntrySizeField, 0x7FFFFFFF);
    ASSERT_TRUE(open(library));
    ASSERT_EQ(libFindMember("LONG"), 1);
    Bytes bytes = readAll();
    ASSERT_EQ(bytes.size(), library.size() - 3);
    EXPECT_EQ(bytes, Bytes(library.begin() + 3, library.end()));
    EXPECT_EQ(libReadByte(), -1);
    EXPECT_EQ(libReadWord(), -1);
}

struct BadHeader {
    const char* what;
    Bytes file;
};

void PrintTo(const BadHeader& c, std::ostream* out) {
    *out << c.what;
}

// Changes the last four bytes alone; the header stays in place with nothing pointing to it.
Bytes withHeaderOffset(std::uint32_t offset) {
    Bytes library = rawLibrary(kMembers);
    putU32(library, library.size() - 4, offset);
    return library;
}

// The text must have at least three characters. It replaces the magic where the offset points and
// leaves count and directory intact.
Bytes withMagic(const char* magic) {
    Bytes library = rawLibrary(kMembers);
    std::uint32_t header = headerOffsetOf(library);
    for (int i = 0; i < 3; ++i) {
        library[header + static_cast<std::uint32_t>(i)] = static_cast<std::uint8_t>(magic[i]);
    }
    return library;
}

Bytes cutInsideHeader() {
    // The header offset points 3 bytes before the end of the file: the header is cut short.
    Bytes library = rawLibrary(kMembers);
    putU32(library, library.size() - 4, static_cast<std::uint32_t>(library.size() - 3));
    return library;
}

class BadHeaderTest : public LibraryTest, public testing::WithParamInterface<BadHeader> {};

// Opening is refused while a library is open, so the good file at the end opens only if the
// refusal left no half-open state behind.
TEST_P(BadHeaderTest, IsRefusedAndLeftClosed) {
    EXPECT_EQ(libOpen(writeTemp(GetParam().file).c_str()), 0) << GetParam().what;
    EXPECT_EQ(libFindMember("MDISK.PAL"), 0);
    EXPECT_EQ(libClose(), 0) << "nothing was left open";
    EXPECT_TRUE(open(rawLibrary(kMembers))) << "a good library opens after the refusal";
}

// The first three files are too short for the 4-byte offset, and the fourth is an offset that
// points at itself. 0x7FFFFFF0 is positive but far past the end, while 0xFFFFFFFF is -1 when taken
// as signed. The magic lib is refused because case counts there, unlike in member names.
INSTANTIATE_TEST_SUITE_P(
    Files, BadHeaderTest,
    testing::Values(BadHeader{"empty file", {}}, BadHeader{"one byte", {'L'}},
                    BadHeader{"three bytes", {'L', 'I', 'B'}},
                    BadHeader{"only an offset of 0", {0, 0, 0, 0}},
                    BadHeader{"offset at member data", withHeaderOffset(0)},
                    BadHeader{"offset past the end", withHeaderOffset(0x7FFFFFF0)},
                    BadHeader{"offset 0xFFFFFFFF", withHeaderOffset(0xFFFFFFFF)},
                    BadHeader{"header cut by the end", cutInsideHeader()},
                    BadHeader{"magic LIX", withMagic("LIX")},
                    BadHeader{"magic lib", withMagic("lib")}),
    caseName<BadHeaderTest::ParamType>);

// On POSIX systems a folder can be opened for reading and only the reads fail, so a successful
// open proves nothing yet.
TEST_F(LibraryTest, MissingFileOrAFolderIsRefused) {
    EXPECT_EQ(libOpen(tempPath("missing").c_str()), 0);
    EXPECT_EQ(libClose(), 0);
    EXPECT_EQ(libOpen(testing::TempDir().c_str()), 0);
    EXPECT_EQ(libClose(), 0);
}

// Opening a FIFO for reading normally blocks until something opens it for writing. If the reader
// did that, this test would hang instead of failing.
TEST_F(LibraryTest, AFifoIsRefusedWithoutWaitingForAWriter) {
    std::string path = tempPath("fifo");
    // mkfifo fails when the path exists, for example after a run that was stopped halfway.
    std::filesystem::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(libOpen(path.c_str()), 0);
    EXPECT_EQ(libClose(), 0);
    std::filesystem::remove(path);
}

TEST_F(LibraryTest, DirectoryRunningPastTheFileEndFindsItsWholeEntriesOnly) {
    Bytes library = rawLibrary({{"A", {1}}, {"B", {2}}});
    std::uint32_t header = headerOffsetOf(library);
    // These two bytes are the entry count after the magic and two reserved bytes, now 65535 with
    // two entries stored. B is found before the directory runs out; the search for C meets the
    // file's end and must stop there as not found.
    library[header + 5] = 0xFF;
    library[header + 6] = 0xFF;
    ASSERT_TRUE(open(library));
    ASSERT_EQ(libFindMember("B"), 1);
    EXPECT_EQ(libReadByte(), 2);
    ASSERT_EQ(libEndMember(), 1);
    EXPECT_EQ(libFindMember("C"), 0);
}

// As signed numbers the offset of NEG is -16 and the size of NEGSIZE is the lowest possible, while
// FAR starts far beyond the file. The lookup goes by name alone and succeeds, so a caller learns
// of the damage from the first read.
TEST_F(LibraryTest, EntryWithUnreachableExtentReadsMinus1) {
    Bytes library = rawLibrary({{"NEG", {1}}, {"FAR", {2}}, {"NEGSIZE", {3}}});
    putU32(library, entryAt(library, 0) + kEntryOffsetField, 0xFFFFFFF0);
    putU32(library, entryAt(library, 1) + kEntryOffsetField, 0x7FFFFFFF);
    putU32(library, entryAt(library, 2) + kEntrySizeField, 0x80000000);
    ASSERT_TRUE(open(library));
    for (const char* name : {"NEG", "FAR", "NEGSIZE"}) {
        ASSERT_EQ(libFindMember(name), 1) << name;
        EXPECT_EQ(libReadByte(), -1) << name;
        EXPECT_EQ(libReadWord(), -1) << name;
        EXPECT_EQ(libEndMember(), 1);
    }
}

TEST_F(LibraryTest, NameFieldWithoutNulComparesItsFirst12Characters) {
    Bytes library = rawLibrary({{"ABCDEFGHIJKL", {5}}});
    // Without its NUL the stored name runs on into the reserved bytes, so the comparison has to
    // stop after 12 characters by itself.
    library[entryAt(library, 0) + 12] = 'M'; // the 13th byte should be a NUL
    ASSERT_TRUE(open(library));
    ASSERT_EQ(libFindMember("abcdefghijkl"), 1);
    EXPECT_EQ(libReadByte(), 5);
}

} // namespace
