#pragma once
// The setup dialog's logic: its lists and entry fields as a state machine fed one key at a time.
// It draws nothing and reads nothing; a front end shows its state and hands it the keys.
#include <cstdint>

#include "sound/config.h"
#include "sound/devices.h"

inline constexpr const char* kSetupHeading = "MIDAS Sound System v0.40a configuration";
inline constexpr const char* kSetupHint = "Use arrows to select, Enter to confirm or Esc to cancel";

constexpr int kSetupVisibleEntries = 14; // rows a list shows at a time; the window scrolls
constexpr int kSetupMaxEntries = 20;
constexpr int kSetupEntryTextSize = 48;
constexpr int kSetupFieldMaxLength = 5;
constexpr std::int32_t kSetupOther = -2; // the value of an "Other" entry

enum class SetupKeyKind { Up, Down, Enter, Escape, Backspace, Character };
struct SetupKey {
    SetupKeyKind kind = SetupKeyKind::Escape;
    unsigned char character = 0; // for Character
};

enum class SetupQuestion {
    Card,
    Port,
    PortEntry,
    Irq,
    Dma,
    MixingRate,
    MixingRateEntry,
    OutputMode,
};
enum class SetupStatus { Asking, Done, Cancelled };

// A list question: entries, the value each sets, the selection and the first row shown.
struct SetupList {
    int count = 0;
    char entries[kSetupMaxEntries][kSetupEntryTextSize] = {};
    std::int32_t values[kSetupMaxEntries] = {};
    int selected = 0;
    int top = 0;
};

// An entry field: the characters typed so far, at most maxLength.
struct SetupField {
    int maxLength = 0;
    int length = 0;
    unsigned char text[kSetupFieldMaxLength + 1] = {};
};

// A device's detection: 1 when found, settings filled (deviceDetect has this form).
using SetupDetect = int (*)(std::int16_t deviceNumber, DeviceSettings* settings);

struct SetupDialog {
    SetupStatus status = SetupStatus::Asking;
    SetupQuestion question = SetupQuestion::Card;
    bool inField = false; // the question is an entry field, not a list
    const char* title = "";
    SetupList list;
    SetupField field;
    SoundConfig* config = nullptr; // receives each answer as it is given
    SetupDetect detect = nullptr;
    std::int16_t foundDevice = -1; // the first device detection found
    DeviceSettings found;          // its settings
    DeviceSettings current;        // the chosen device's settings, for the preselections
};

// Runs the detection of devices 0 to 4 (stopping at the first found) and opens the first list.
void setupDialogBegin(SetupDialog* dialog, SoundConfig* config, SetupDetect detect);
// Feeds one key; keys after the dialog ended are ignored.
void setupDialogKey(SetupDialog* dialog, SetupKey key);
// Ends the dialog as if Esc was pressed in a list (the window was closed).
void setupDialogCancel(SetupDialog* dialog);

// The list's window logic, shared with any list: count entries, selection kept visible.
void setupListSelect(SetupList* list, int selected);
void setupListMove(SetupList* list, int delta);
