// The setup dialog's state machine: lists, preselections, entry fields and each device's
// questions, driven by key strings in the stdin key format.
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "sound/setup_dialog.h"
#include "sound/setup_keys.h"

namespace {

// Arrow keys are three-byte sequences that begin with the same byte as Esc, so the tests put kEsc
// last in any string they press; an Esc followed by "[A" would spell an up arrow.
const std::string kUp = "\x1b[A";
const std::string kDown = "\x1b[B";
const std::string kEnter = "\r";
const std::string kEsc = "\x1b";
const std::string kBackspace = "\x7f";

// A count of zero gives an empty string, which the table-driven tests rely on when the wanted
// entry is already selected or no further Enter is needed.
std::string repeat(const std::string& key, int times) {
    std::string keys;
    for (int i = 0; i < times; ++i) {
        keys += key;
    }
    return keys;
}

// What the fake detection finds, per device, and the devices it was asked about.
struct FakeDevice {
    bool found = false;
    DeviceSettings settings;
};
// Indexed by device number. These are globals because the detection callback receives only a
// device number and a place for settings, with no way to pass a fixture. They outlive a test, so
// findOnlyNoSound() resets the devices and begin() clears the calls.
FakeDevice fakeDevices[kDeviceCount];
std::vector<int> detectCalls;

// Settings are handed over even when the device is reported as not found.
// ADeviceNotFoundFirstIsDetectedForItsCurrentSettings depends on this: a device can fail the
// search and still supply the values its lists preselect.
int fakeDetect(std::int16_t deviceNumber, DeviceSettings* settings) {
    detectCalls.push_back(deviceNumber);
    const FakeDevice& device = fakeDevices[deviceNumber];
    *settings = device.settings;
    return device.found ? 1 : 0;
}

DeviceSettings settingsOf(std::int16_t cardType, std::uint16_t port, std::int16_t irq,
                          std::int16_t dma) {
    DeviceSettings settings;
    settings.cardType = cardType;
    settings.ioPort = port;
    settings.irqNumber = irq;
    settings.dmaChannel = dma;
    return settings;
}

// Only No Sound is found, as on a machine without audio output.
void findOnlyNoSound() {
    // Wipes what an earlier test, or an earlier pass of a loop, left in the shared array.
    for (FakeDevice& device : fakeDevices) {
        device = FakeDevice{};
    }
    fakeDevices[kDeviceNoSound] = {true, settingsOf(1, 0xFFFF, -1, -1)};
}

// The host output found as a Sound Blaster 16 at 220h, IRQ 5, DMA 1.
void findBlaster() {
    // No Sound stays found as well, but it is device 4 and the Sound Blaster is device 3, so a
    // search in ascending order reaches the Blaster first.
    findOnlyNoSound();
    fakeDevices[kDeviceSoundBlaster] = {true, settingsOf(5, 0x220, 5, 1)};
}

// Runs the dialog without a terminal. A test sets up the fake devices, calls begin() to detect and
// open the card list, then feeds key strings through press() and looks at the dialog, the config
// and the recorded questions. SetUp() leaves only No Sound found, so a test that wants another
// device must arrange it before begin(), which is when the search runs.
class SetupDialogTest : public ::testing::Test {
  protected:
    void SetUp() override { findOnlyNoSound(); }
    void begin() {
        detectCalls.clear();
        setupDialogBegin(&dialog, &config, fakeDetect);
        // press() records only changes of question, so the one that is open from the start has to
        // be entered here.
        questions = {dialog.question};
    }
    // Feeds the keys, noting each question that opens.
    void press(const std::string& keys) {
        // The decoder works on unsigned bytes, and some tests type values above 127.
        const auto* bytes = reinterpret_cast<const unsigned char*>(keys.data());
        std::size_t offset = 0;
        while (offset < keys.size()) {
            SetupKey key;
            const std::size_t used =
                setupDecodeKey(bytes + offset, keys.size() - offset, true, &key);
            // A decoder that consumed nothing would keep this loop at the same offset forever. A
            // failed ASSERT here leaves only press(); the calling test carries on.
            ASSERT_GT(used, 0u);
            offset += used;
            // Comparing before and after each single key catches questions that open and close
            // within one string. A key that leaves the question as it is, such as an arrow or a
            // refused entry, adds nothing.
            const SetupQuestion before = dialog.question;
            setupDialogKey(&dialog, key);
            if (dialog.question != before) {
                questions.push_back(dialog.question);
            }
        }
    }
    std::vector<std::string> entries() const {
        // Only the first count slots belong to the current list, so the range ends there and not
        // at the end of the array.
        return std::vector<std::string>(dialog.list.entries,
                                        dialog.list.entries + dialog.list.count);
    }
    std::string selectedEntry() const { return dialog.list.entries[dialog.list.selected]; }
    // The length decides where the text ends, so no terminator is relied on.
    std::string fieldText() const {
        return std::string(reinterpret_cast<const char*>(dialog.field.text), dialog.field.length);
    }

    // Fresh for each test, but begin() does not reset it, so a test that begins several times and
    // checks the config must clear it itself.
    SoundConfig config;
    SetupDialog dialog;
    std::vector<SetupQuestion> questions;
};

// The position in this list stands for both device and model. Entry 0 is device 0, entries 1 to 3
// are device 1, entry 4 is device 2, entries 5 to 9 are device 3 and entry 10 is device 4. Sound
// Blaster card type 5 is therefore entry 4 + 5 = 9, and Pro Audio Spectrum type 3 is entry 3.
const std::vector<std::string> kCardEntries = {
    "Gravis UltraSound (GF1 hardware mixing)",
    "Pro Audio Spectrum",
    "Pro Audio Spectrum plus",
    "Pro Audio Spectrum 16",
    "Windows Sound System (Crystal/Analog CODEC)",
    "Sound Blaster 1.0 or clone (DSP v1.xx)",
    "Sound Blaster 1.5 (DSP v2.00)",
    "Sound Blaster 2.0 (DSP v2.01)",
    "Sound Blaster Pro (DSP v3.xx)",
    "Sound Blaster 16 (DSP v4.00+)",
    "No Sound",
};
constexpr int kNoSoundEntry = 10;
constexpr int kBlaster16Entry = 9;

// With only No Sound found the search has to go through all five devices before it succeeds, and
// the last entry is preselected. The 11 entries fit in the 14-row window, so the top row stays 0.
TEST_F(SetupDialogTest, CardListHasEveryModelInOrderAfterDetectingEachDevice) {
    begin();
    EXPECT_EQ(dialog.status, SetupStatus::Asking);
    EXPECT_FALSE(dialog.inField);
    EXPECT_STREQ(dialog.title, "Select Sound Card");
    EXPECT_EQ(entries(), kCardEntries);
    EXPECT_EQ(detectCalls, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(dialog.list.selected, kNoSoundEntry);
    EXPECT_EQ(dialog.list.top, 0);
}

// Both device 1 and device 3 would be found here. The search ends at device 1, so the Blaster is
// not asked, and card type 2 selects the second Pro Audio Spectrum model.
TEST_F(SetupDialogTest, DetectionStopsAtTheFirstDeviceFound) {
    findBlaster();
    fakeDevices[kDeviceProAudioSpectrum] = {true, settingsOf(2, 0x384, 7, 3)};
    begin();
    EXPECT_EQ(detectCalls, (std::vector<int>{0, 1}));
    EXPECT_EQ(selectedEntry(), "Pro Audio Spectrum plus");
}

struct CardPreselection {
    int device;
    std::int16_t cardType;
    const char* entry;
};

// The device picks the group of entries and the card type picks the model in it. Types 9 and -1
// lie outside the Sound Blaster's 1 to 5 and fall back to entry 5 without leaving the device's
// group.
TEST_F(SetupDialogTest, FoundDeviceAndModelArePreselected) {
    const CardPreselection cases[] = {
        {kDeviceSoundBlaster, 5, "Sound Blaster 16 (DSP v4.00+)"},
        {kDeviceSoundBlaster, 2, "Sound Blaster 1.5 (DSP v2.00)"},
        // A model the device does not have: the device's first model.
        {kDeviceSoundBlaster, 9, "Sound Blaster 1.0 or clone (DSP v1.xx)"},
        {kDeviceSoundBlaster, -1, "Sound Blaster 1.0 or clone (DSP v1.xx)"},
        {kDeviceProAudioSpectrum, 3, "Pro Audio Spectrum 16"},
        {kDeviceGravisUltraSound, 1, "Gravis UltraSound (GF1 hardware mixing)"},
        {kDeviceWindowsSoundSystem, 1, "Windows Sound System (Crystal/Analog CODEC)"},
    };
    for (const CardPreselection& c : cases) {
        SCOPED_TRACE(c.entry);
        // Without this the device found in the previous case would still be found, and one with a
        // lower number would win the search.
        findOnlyNoSound();
        fakeDevices[c.device] = {true, settingsOf(c.cardType, 0xFFFF, -1, -1)};
        begin();
        EXPECT_EQ(selectedEntry(), c.entry);
    }
}

TEST_F(SetupDialogTest, NothingFoundPreselectsTheFirstEntry) {
    fakeDevices[kDeviceNoSound] = FakeDevice{};
    begin();
    EXPECT_EQ(dialog.list.selected, 0);
}

// Down moves from entry 9 to entry 10. The search stopped at device 3, so No Sound was never
// detected: its port, IRQ and DMA values do not come from the fake. The rate is 44100 although no
// rate was asked, and the output mode stays 0.
TEST_F(SetupDialogTest, NoSoundAsksNothingMore) {
    findBlaster();
    begin();
    press(kDown + kEnter);
    EXPECT_EQ(dialog.status, SetupStatus::Done);
    EXPECT_EQ(questions, std::vector<SetupQuestion>{SetupQuestion::Card});
    EXPECT_EQ(config.deviceNumber, 4);
    EXPECT_EQ(config.cardType, 1);
    EXPECT_EQ(config.ioPort, 0xFFFF);
    EXPECT_EQ(config.irqNumber, -1);
    EXPECT_EQ(config.dmaChannel, -1);
    EXPECT_EQ(config.mixingRate, 44100);
    EXPECT_EQ(config.outputMode, 0);
    EXPECT_EQ(detectCalls.size(), 4u); // nothing detected after the card
}

// Each device's questions, from the found Sound Blaster 16 (entry 9), confirming every
// preselection.
struct DeviceCase {
    const char* name;
    int entry;
    std::vector<SetupQuestion> questions;
    SoundConfig result;
    std::vector<int> detectedAfterCard;
};

// Each case starts from the same found Blaster, so the cases differ only in whether the chosen
// card belongs to the device already detected.
class DeviceQuestionsTest : public SetupDialogTest,
                            public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceQuestionsTest, AsksItsQuestionsInOrder) {
    const DeviceCase& c = GetParam();
    findBlaster();
    begin();
    // Drops the calls made by the opening search, leaving only those caused by choosing a card.
    detectCalls.clear();
    // Negative means up. Entry 3 gives 3 - 9 = -6, so six Ups; entry 10 gives one Down; entry 9
    // gives no key at all.
    const int moves = c.entry - kBlaster16Entry;
    press(repeat(moves < 0 ? kUp : kDown, moves < 0 ? -moves : moves));
    ASSERT_EQ(dialog.list.selected, c.entry);
    // One Enter per expected question, the card included. A device that asked more would still be
    // Asking afterwards.
    press(repeat(kEnter, static_cast<int>(c.questions.size())));
    EXPECT_EQ(dialog.status, SetupStatus::Done);
    EXPECT_EQ(questions, c.questions);
    // Choosing another device detects it again, even one the search had already tried. Another
    // model of the found device, such as the Sound Blaster Pro, reuses the settings at hand, and
    // No Sound needs none.
    EXPECT_EQ(detectCalls, c.detectedAfterCard);
    EXPECT_EQ(config.deviceNumber, c.result.deviceNumber);
    EXPECT_EQ(config.cardType, c.result.cardType);
    EXPECT_EQ(config.ioPort, c.result.ioPort);
    EXPECT_EQ(config.irqNumber, c.result.irqNumber);
    EXPECT_EQ(config.dmaChannel, c.result.dmaChannel);
    EXPECT_EQ(config.mixingRate, c.result.mixingRate);
    EXPECT_EQ(config.outputMode, c.result.outputMode);
}

using Q = SetupQuestion;
// Card comes first and five more questions follow, so these cases press Enter six times.
const std::vector<Q> kAllFive = {Q::Card, Q::Port, Q::Irq, Q::Dma, Q::MixingRate, Q::OutputMode};

// The fakes for the devices not found hold default settings, and the first entry of each list is
// then preselected: 210h, 388h or 530h, IRQ 2, DMA 0. The Blaster cases take 220h, 5 and 1 from
// findBlaster(). Gravis UltraSound is never asked for IRQ or DMA, so both stay -1. Output mode 9
// is the preselected 16-bit mono.
INSTANTIATE_TEST_SUITE_P(
    Devices, DeviceQuestionsTest,
    ::testing::Values(
        DeviceCase{"GravisUltraSound",
                   0,
                   {Q::Card, Q::Port, Q::OutputMode},
                   {0, 1, 0x210, -1, -1, 44100, 9},
                   {0}},
        DeviceCase{"ProAudioSpectrum16", 3, kAllFive, {1, 3, 0x388, 2, 0, 44100, 9}, {1}},
        DeviceCase{"WindowsSoundSystem", 4, kAllFive, {2, 1, 0x530, 2, 0, 44100, 9}, {2}},
        DeviceCase{"SoundBlasterPro", 8, kAllFive, {3, 4, 0x220, 5, 1, 44100, 9}, {}},
        DeviceCase{"SoundBlaster16", 9, kAllFive, {3, 5, 0x220, 5, 1, 44100, 9}, {}},
        DeviceCase{"NoSound", 10, {Q::Card}, {4, 1, 0xFFFF, -1, -1, 44100, 0}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The lists a device asks, title and entries exactly.
struct ListCase {
    int cardEntry;
    int enters; // Enter presses after the card to reach the list
    const char* title;
    std::vector<std::string> entries;
    const char* preselected;
};

class DeviceListTest : public SetupDialogTest, public ::testing::WithParamInterface<ListCase> {};

// Goes up to entry 0 first and then down by cardEntry, so the table can use plain list positions.
// With cardEntry 9 and enters 2, the card, port and IRQ are confirmed and the DMA list is open.
TEST_P(DeviceListTest, ShowsTitleEntriesAndPreselection) {
    const ListCase& c = GetParam();
    findBlaster();
    begin();
    press(repeat(kUp, kBlaster16Entry) + repeat(kDown, c.cardEntry) + kEnter +
          repeat(kEnter, c.enters));
    ASSERT_EQ(dialog.status, SetupStatus::Asking);
    EXPECT_FALSE(dialog.inField);
    EXPECT_STREQ(dialog.title, c.title);
    EXPECT_EQ(entries(), c.entries);
    EXPECT_EQ(selectedEntry(), c.preselected);
    // Every list asked after the card must fit in the window without scrolling.
    EXPECT_LE(dialog.list.count, kSetupVisibleEntries);
}

const std::vector<std::string> kIrqs = {"2", "3", "4", "5", "7", "9", "10", "11", "12", "15"};
const std::vector<std::string> kDmas = {"0", "1", "3", "5", "6", "7"};
const std::vector<std::string> kRates = {"8000Hz",  "11025Hz", "16000Hz", "22050Hz",
                                         "32000Hz", "38000Hz", "44100Hz", "Other"};
const std::vector<std::string> kAllModes = {"8-bit mono", "8-bit stereo", "16-bit mono",
                                            "16-bit stereo"};
const char* kPortTitle = "Select Sound Card I/O Port Address";

// Gravis UltraSound reaches the output mode after one Enter because it skips IRQ, DMA and rate,
// and it offers only the 16-bit modes. The Blaster rows preselect the detected values; the other
// cards' rows preselect the first entry.
INSTANTIATE_TEST_SUITE_P(
    Lists, DeviceListTest,
    ::testing::Values(
        ListCase{
            0, 0, kPortTitle, {"210h", "220h", "230h", "240h", "250h", "260h", "Other"}, "210h"},
        ListCase{0, 1, "Select output mode", {"16-bit mono", "16-bit stereo"}, "16-bit mono"},
        ListCase{1, 0, kPortTitle, {"388h", "384h", "38Ch", "288h", "Other"}, "388h"},
        ListCase{4, 0, kPortTitle, {"530h", "604h", "E80h", "F40h", "Other"}, "530h"},
        ListCase{
            9, 0, kPortTitle, {"210h", "220h", "230h", "240h", "250h", "260h", "Other"}, "220h"},
        ListCase{9, 1, "Select Sound Card IRQ Number", kIrqs, "5"},
        ListCase{9, 2, "Select Sound Card DMA Channel Number", kDmas, "1"},
        ListCase{9, 3, "Select mixing rate", kRates, "44100Hz"},
        ListCase{9, 4, "Select output mode", kAllModes, "16-bit mono"},
        ListCase{2, 1, "Select Sound Card IRQ Number", kIrqs, "2"},
        ListCase{2, 2, "Select Sound Card DMA Channel Number", kDmas, "0"}));

// Detected settings must carry over to the preselection in three lists in a row. None of E80h, 11
// and 3 is the first entry of its list, so a fall-back to the first entry would show.
TEST_F(SetupDialogTest, ADeviceNotFoundFirstIsDetectedForItsCurrentSettings) {
    findBlaster();
    // Only the settings are replaced. found stays false, so the search passes device 2 and goes on
    // to the Blaster.
    fakeDevices[kDeviceWindowsSoundSystem].settings = settingsOf(1, 0xE80, 11, 3);
    begin(); // finds the Blaster; the Windows Sound System reports settings but is not found
    detectCalls.clear();
    press(repeat(kUp, kBlaster16Entry - 4) + kEnter);
    EXPECT_EQ(detectCalls, std::vector<int>{kDeviceWindowsSoundSystem});
    EXPECT_EQ(selectedEntry(), "E80h");
    press(kEnter);
    EXPECT_EQ(selectedEntry(), "11");
    press(kEnter);
    EXPECT_EQ(selectedEntry(), "3");
}

// Some key counts overshoot on purpose and lean on the lists stopping at their ends. The port goes
// from position 1 down 4 to 260h. The IRQ goes from position 3 down 9 and stops at 15, the last
// entry; the DMA goes up 3 from position 1 and stops at 0. The rate goes up 6 from 44100Hz to
// 8000Hz, and one Up from 16-bit mono gives 8-bit stereo, saved as 6.
TEST_F(SetupDialogTest, ChoicesOtherThanThePreselectionAreWhatIsSaved) {
    findBlaster();
    begin();
    // SB16: port 260h (last before Other), IRQ 15, DMA 0, 8000Hz, 8-bit stereo.
    press(kEnter + repeat(kDown, 4) + kEnter + repeat(kDown, 9) + kEnter + repeat(kUp, 3) + kEnter +
          repeat(kUp, 6) + kEnter + repeat(kUp, 1) + kEnter);
    EXPECT_EQ(dialog.status, SetupStatus::Done);
    EXPECT_EQ(config.ioPort, 0x260);
    EXPECT_EQ(config.irqNumber, 15);
    EXPECT_EQ(config.dmaChannel, 0);
    EXPECT_EQ(config.mixingRate, 8000);
    EXPECT_EQ(config.outputMode, 6);
}

TEST_F(SetupDialogTest, EscInAnyListCancelsAndKeepsWhatWasChosen) {
    findBlaster();
    // Esc at the card list, then at each later list of the Sound Blaster.
    for (int enters = 0; enters <= 5; ++enters) {
        SCOPED_TRACE(enters);
        // The previous pass stored its answers here, which would hide a value this pass should
        // leave untouched.
        config = SoundConfig{};
        begin();
        press(repeat(kEnter, enters) + kEsc);
        EXPECT_EQ(dialog.status, SetupStatus::Cancelled);
        // Each answer reaches the config only when its own list is confirmed. After one Enter the
        // device is 3 but the port is still 0xFFFF, although detection has already reported 220h;
        // the detected value only chooses the preselection.
        EXPECT_EQ(config.deviceNumber, enters > 0 ? 3 : -1);
        EXPECT_EQ(config.ioPort, enters > 1 ? 0x220 : 0xFFFF);
        EXPECT_EQ(config.irqNumber, enters > 2 ? 5 : -1);
        EXPECT_EQ(config.dmaChannel, enters > 3 ? 1 : -1);
        EXPECT_EQ(config.outputMode, 0);
        press(kEnter); // nothing after the end
        EXPECT_EQ(dialog.status, SetupStatus::Cancelled);
    }
}

// Lists do not wrap: No Sound is the last entry, so Down stays on it, and 20 Ups from entry 10 end
// at entry 0.
TEST_F(SetupDialogTest, ArrowsStopAtTheEndsOfAList) {
    begin();
    press(kDown);
    EXPECT_EQ(dialog.list.selected, kNoSoundEntry);
    press(repeat(kUp, 20));
    EXPECT_EQ(dialog.list.selected, 0);
    press("x5 " + kBackspace); // typing means nothing in a list
    EXPECT_EQ(dialog.list.selected, 0);
    EXPECT_EQ(dialog.status, SetupStatus::Asking);
}

// Cancelling without a key must be final too: a later Enter may not bring the dialog back or
// answer the card question.
TEST_F(SetupDialogTest, CloseCancelsLikeEsc) {
    begin();
    setupDialogCancel(&dialog);
    EXPECT_EQ(dialog.status, SetupStatus::Cancelled);
    press(kEnter);
    EXPECT_EQ(dialog.status, SetupStatus::Cancelled);
}

// The window of a list longer than 14 entries: moves, then the expected selection and top row.
struct ScrollCase {
    int preselect;
    int moves;
    int selected;
    int top;
};

// With 20 entries and 14 rows the top row is at most 6. Selecting 15 directly puts the top at 15 -
// 13 = 2, the least scrolling that shows it. From there two Ups reach 13 with the top still 2,
// because the window moves only when the selection would leave it.
TEST(SetupListTest, WindowKeepsTheSelectionInViewFourteenRowsAtATime) {
    const ScrollCase cases[] = {
        {0, 0, 0, 0},   {0, 13, 13, 0},  {0, 14, 14, 1},  {0, 19, 19, 6},  {0, 40, 19, 6},
        {19, 0, 19, 6}, {19, -13, 6, 6}, {19, -14, 5, 5}, {19, -40, 0, 0}, {10, 0, 10, 0},
        {15, 0, 15, 2}, {15, -2, 13, 2}, {15, 4, 19, 6},
    };
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.preselect << " " << c.moves);
        SetupList list;
        list.count = 20;
        setupListSelect(&list, c.preselect);
        for (int i = 0; i < (c.moves < 0 ? -c.moves : c.moves); ++i) {
            setupListMove(&list, c.moves < 0 ? -1 : 1);
            // Checked after every single move, so a window that is wrong for one step and right
            // again at the end still fails. The last check keeps the window from running past the
            // final entry.
            ASSERT_GE(list.selected, list.top);
            ASSERT_LT(list.selected, list.top + kSetupVisibleEntries);
            ASSERT_LE(list.top + kSetupVisibleEntries, list.count);
        }
        EXPECT_EQ(list.selected, c.selected);
        EXPECT_EQ(list.top, c.top);
    }
}

// Entry fields: typed keys, then whether Enter accepts them (and the value) or asks again.
struct FieldCase {
    // The value is not looked at when the keys are to be refused.
    const char* keys;
    bool accepted;
    std::uint16_t value;
};

class PortFieldTest : public SetupDialogTest, public ::testing::WithParamInterface<FieldCase> {};

// Other is at position 6 and 220h is preselected at position 1, hence five Downs. Three hex digits
// reach at most 0xFFF, so the length limit alone keeps a port within 16 bits. A refused entry
// reopens the same question with an empty field and leaves the port as it was.
TEST_P(PortFieldTest, AcceptsOneToThreeHexDigitsInEitherCase) {
    const FieldCase& c = GetParam();
    findBlaster();
    begin();
    press(kEnter + repeat(kDown, 5) + kEnter); // 260h, then Other
    ASSERT_TRUE(dialog.inField);
    EXPECT_STREQ(dialog.title, "Enter Sound Card I/O Port Address (in HEXADECIMAL)");
    EXPECT_EQ(dialog.field.maxLength, 3);
    press(std::string(c.keys) + kEnter);
    if (c.accepted) {
        EXPECT_EQ(dialog.question, SetupQuestion::Irq);
        EXPECT_EQ(config.ioPort, c.value);
    } else {
        EXPECT_EQ(dialog.question, SetupQuestion::PortEntry);
        EXPECT_EQ(dialog.field.length, 0);
        EXPECT_EQ(config.ioPort, 0xFFFF);
        press("2a0" + kEnter); // asked again, a good answer goes through
        EXPECT_EQ(dialog.question, SetupQuestion::Irq);
        EXPECT_EQ(config.ioPort, 0x2A0);
    }
}

// Octal escapes end after three digits, so "\1775" is Backspace and then 5; written as "\x7f5" the
// 5 would become part of the escape. Wrong characters such as g or a trailing space are accepted
// while typing and make the whole entry fail on Enter.
INSTANTIATE_TEST_SUITE_P(
    Entries, PortFieldTest,
    ::testing::Values(FieldCase{"220", true, 0x220}, FieldCase{"e8f", true, 0xE8F},
                      FieldCase{"E8F", true, 0xE8F}, FieldCase{"aBc", true, 0xABC},
                      FieldCase{"0", true, 0x000}, FieldCase{"fff", true, 0xFFF},
                      FieldCase{"1234", true, 0x123},      // a fourth character is not taken
                      FieldCase{"22\1775", true, 0x25},    // 22, Backspace, 5
                      FieldCase{"2\b\b\b3", true, 0x3},    // Backspace on empty does nothing
                      FieldCase{"2\001\0370", true, 0x20}, // control characters are not typed
                      FieldCase{"", false, 0},             // empty is refused, not port 0
                      FieldCase{"g", false, 0}, FieldCase{"22 ", false, 0},
                      FieldCase{"2h", false, 0}, FieldCase{"-1", false, 0},
                      FieldCase{"\xff", false, 0}));

class RateFieldTest : public SetupDialogTest, public ::testing::WithParamInterface<FieldCase> {};

// Four Enters confirm card, port, IRQ and DMA, and one Down moves from 44100Hz to Other. Unlike
// the port field, five digits can exceed 16 bits, so the range has to be checked: 65536 must be
// refused and not wrap round to 0. After a refusal the rate is still 44100.
TEST_P(RateFieldTest, AcceptsOneTo65535InDecimal) {
    const FieldCase& c = GetParam();
    findBlaster();
    begin();
    press(repeat(kEnter, 4) + kDown + kEnter); // SB16 defaults, then Other rate
    ASSERT_TRUE(dialog.inField);
    EXPECT_STREQ(dialog.title, "Enter Mixing Rate (in DECIMAL)");
    EXPECT_EQ(dialog.field.maxLength, 5);
    press(std::string(c.keys) + kEnter);
    if (c.accepted) {
        EXPECT_EQ(dialog.question, SetupQuestion::OutputMode);
        EXPECT_EQ(config.mixingRate, c.value);
    } else {
        EXPECT_EQ(dialog.question, SetupQuestion::MixingRateEntry);
        EXPECT_EQ(dialog.field.length, 0);
        EXPECT_EQ(config.mixingRate, 44100);
        press("12000" + kEnter);
        EXPECT_EQ(config.mixingRate, 12000);
    }
}

// The literal is split after "\x7f" because the 8 would otherwise be read as part of the hex
// escape. Zero is refused here, although the port field accepts it, and leading zeros are
// harmless: "0080" is decimal 80.
INSTANTIATE_TEST_SUITE_P(
    Entries, RateFieldTest,
    ::testing::Values(FieldCase{"44100", true, 44100}, FieldCase{"1", true, 1},
                      FieldCase{"65535", true, 65535}, FieldCase{"0080", true, 80},
                      FieldCase{"123456", true, 12345},
                      FieldCase{"9\x7f"
                                "8",
                                true, 8},
                      FieldCase{"", false, 0}, FieldCase{"0", false, 0},
                      FieldCase{"00000", false, 0}, FieldCase{"65536", false, 0},
                      FieldCase{"99999", false, 0}, FieldCase{"8k", false, 0},
                      FieldCase{" 8000", false, 0}, FieldCase{"-5", false, 0}));

// The rate field holds five characters, so the space, 0xFF, ~, 0x80 and a fill it and b is
// dropped. Nothing is checked for being a digit until Enter. Two Backspaces then remove a and 0x80
// one at a time.
TEST_F(SetupDialogTest, FieldTakesCharacters32To255UpToItsLength) {
    findBlaster();
    begin();
    press(repeat(kEnter, 4) + kDown + kEnter);
    press(std::string(" \xff~\x80"
                      "a") +
          "b");
    EXPECT_EQ(fieldText(), " \xff~\x80"
                           "a");
    press(kBackspace + kBackspace);
    EXPECT_EQ(fieldText(), " \xff~");
    press(kUp + kDown); // arrows do nothing in a field
    EXPECT_EQ(fieldText(), " \xff~");
    EXPECT_TRUE(dialog.inField);
}

// Esc in a field, unlike in a list, does not cancel: it throws away the typed text and opens the
// next question. The port stays 0xFFFF, not the 220h that was preselected, because choosing Other
// stores no port.
TEST_F(SetupDialogTest, EscInAFieldKeepsTheValueAndGoesOn) {
    findBlaster();
    begin();
    press(kEnter + repeat(kDown, 5) + kEnter + "2a" + kEsc);
    EXPECT_EQ(dialog.status, SetupStatus::Asking);
    EXPECT_EQ(dialog.question, SetupQuestion::Irq);
    EXPECT_EQ(config.ioPort, 0xFFFF);
    press(kEnter + kEnter + kDown + kEnter + "22" + kEsc);
    EXPECT_EQ(dialog.question, SetupQuestion::OutputMode);
    EXPECT_EQ(config.mixingRate, 44100);
    press(kEnter);
    EXPECT_EQ(dialog.status, SetupStatus::Done);
    EXPECT_EQ(questions,
              (std::vector<SetupQuestion>{Q::Card, Q::Port, Q::PortEntry, Q::Irq, Q::Dma,
                                          Q::MixingRate, Q::MixingRateEntry, Q::OutputMode}));
}

// Gravis UltraSound preselects 210h at position 0, so Other is six Downs away, one more than for
// the Blaster. A typed port must follow the same path as a listed one and skip IRQ, DMA and rate.
// Down from 16-bit mono picks 16-bit stereo, saved as 10.
TEST_F(SetupDialogTest, GravisPortFieldLeadsToTheOutputMode) {
    findBlaster();
    begin();
    press(repeat(kUp, kBlaster16Entry) + kEnter + repeat(kDown, 6) + kEnter + "2E0" + kEnter);
    EXPECT_EQ(config.ioPort, 0x2E0);
    EXPECT_EQ(dialog.question, SetupQuestion::OutputMode);
    press(kDown + kEnter);
    EXPECT_EQ(config.outputMode, 10);
    EXPECT_EQ(dialog.status, SetupStatus::Done);
}

} // namespace
