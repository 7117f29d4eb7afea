// The setup's questions in order: card, then port, IRQ, DMA, mixing rate and output mode as far as
// the chosen device asks them. Every answer goes straight into the configuration.
#include "sound/setup_dialog.h"

#include <cstdio>
#include <cstring>

namespace {

// The IRQ question offers these numbers whatever the device. A current setting missing here, such
// as 6, is matched by no entry, so entryOf falls back to index 0 and the list opens on 2.
constexpr std::int32_t kIrqNumbers[] = {2, 3, 4, 5, 7, 9, 10, 11, 12, 15};
constexpr std::int32_t kDmaChannels[] = {0, 1, 3, 5, 6, 7};
constexpr std::int32_t kMixingRates[] = {8000, 11025, 16000, 22050, 32000, 38000, 44100};
// An index into kMixingRates that askMixingRate also uses as a list index. This works because the
// rates are added first and in table order, with "Other" behind them, so a rate inserted before
// 44100 must move this number too.
constexpr int kPreselectedRate = 6; // 44100Hz

struct OutputModeEntry {
    const char* text;
    std::uint16_t value;
};
// The order matters: askOutputMode preselects the last mono entry it adds, so 16-bit mono wins
// over 8-bit mono on a device that supports both.
constexpr OutputModeEntry kOutputModes[] = {
    {"8-bit mono", kOutput8Bit | kOutputMono},
    {"8-bit stereo", kOutput8Bit | kOutputStereo},
    {"16-bit mono", kOutput16Bit | kOutputMono},
    {"16-bit stereo", kOutput16Bit | kOutputStereo},
};

// fieldKey drops characters below this, the control codes. Whether a character is a valid digit is
// decided only when Enter is pressed.
constexpr unsigned char kFirstTypedCharacter = 32;

// Appends a copy of the text, so callers may pass a local buffer. Text beyond 47 characters is cut
// to leave room for the terminator, and an entry beyond kSetupMaxEntries is dropped without
// notice.
void addEntry(SetupList& list, const char* text, std::int32_t value) {
    if (list.count >= kSetupMaxEntries) {
        return;
    }
    std::snprintf(list.entries[list.count], kSetupEntryTextSize, "%s", text);
    list.values[list.count] = value;
    ++list.count;
}

// The entry holding value, else the first.
int entryOf(const SetupList& list, std::int32_t value) {
    for (int i = 0; i < list.count; ++i) {
        if (list.values[i] == value) {
            return i;
        }
    }
    return 0;
}

// Uses the configuration's device number as an index, so chooseCard must have stored it first.
// That is why askNext runs only after a card was chosen.
const SoundDevice& chosenDevice(const SetupDialog& dialog) {
    return soundDevices[dialog.config->deviceNumber];
}

// Starts from an empty list, so selection and scroll position of the previous question cannot
// carry over. The title is kept as a pointer and has to outlive the question, as string literals
// do.
void openList(SetupDialog& dialog, SetupQuestion question, const char* title) {
    dialog.question = question;
    dialog.inField = false;
    dialog.title = title;
    dialog.list = SetupList{};
}

// maxLength must not exceed kSetupFieldMaxLength, because fieldKey checks only maxLength before it
// writes into the field's text.
void openField(SetupDialog& dialog, SetupQuestion question, const char* title, int maxLength) {
    dialog.question = question;
    dialog.inField = true;
    dialog.title = title;
    dialog.field = SetupField{};
    dialog.field.maxLength = maxLength;
}

// Lists one entry per model of each device and packs both numbers into the entry's value. With no
// device found, foundDevice is -1 and matches nothing, so the first entry stays preselected.
void askCard(SetupDialog& dialog) {
    openList(dialog, SetupQuestion::Card, "Select Sound Card");
    int preselected = 0;
    for (int device = 0; device < kDeviceCount; ++device) {
        const SoundDevice& entry = soundDevices[device];
        for (int model = 1; model <= entry.modelCount; ++model) {
            // The found device's reported model; its first model when it reports none.
            if (device == dialog.foundDevice &&
                (model == dialog.found.cardType ||
                 (model == 1 &&
                  (dialog.found.cardType < 1 || dialog.found.cardType > entry.modelCount)))) {
                // The count before addEntry is the index the new entry is about to get.
                preselected = dialog.list.count;
            }
            // Device 2, model 3 gives 2 * 16 + 3 = 35, which chooseCard splits again: 35 / 16 = 2
            // and 35 % 16 = 3. This needs model numbers to stay below 16.
            addEntry(dialog.list, entry.models[model - 1], device * 16 + model);
        }
    }
    setupListSelect(&dialog.list, preselected);
}

void askPort(SetupDialog& dialog) {
    openList(dialog, SetupQuestion::Port, "Select Sound Card I/O Port Address");
    const SoundDevice& device = chosenDevice(dialog);
    for (int i = 0; i < device.portCount; ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "%03Xh", static_cast<unsigned>(device.ports[i]));
        addEntry(dialog.list, text, device.ports[i]);
    }
    addEntry(dialog.list, "Other", kSetupOther);
    setupListSelect(&dialog.list, entryOf(dialog.list, dialog.current.ioPort));
}

void askIrq(SetupDialog& dialog) {
    openList(dialog, SetupQuestion::Irq, "Select Sound Card IRQ Number");
    for (std::int32_t irq : kIrqNumbers) {
        char text[8];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(irq));
        addEntry(dialog.list, text, irq);
    }
    setupListSelect(&dialog.list, entryOf(dialog.list, dialog.current.irqNumber));
}

void askDma(SetupDialog& dialog) {
    openList(dialog, SetupQuestion::Dma, "Select Sound Card DMA Channel Number");
    for (std::int32_t dma : kDmaChannels) {
        char text[8];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(dma));
        addEntry(dialog.list, text, dma);
    }
    setupListSelect(&dialog.list, entryOf(dialog.list, dialog.current.dmaChannel));
}

// The rate opens on a fixed entry, while the port, IRQ and DMA lists open on the value in
// dialog.current.
void askMixingRate(SetupDialog& dialog) {
    openList(dialog, SetupQuestion::MixingRate, "Select mixing rate");
    for (std::int32_t rate : kMixingRates) {
        char text[12];
        std::snprintf(text, sizeof text, "%dHz", static_cast<int>(rate));
        addEntry(dialog.list, text, rate);
    }
    addEntry(dialog.list, "Other", kSetupOther);
    setupListSelect(&dialog.list, kPreselectedRate);
}

void askOutputMode(SetupDialog& dialog) {
    openList(dialog, SetupQuestion::OutputMode, "Select output mode");
    const std::uint16_t supported = chosenDevice(dialog).outputModes;
    int lastMono = 0;
    for (const OutputModeEntry& mode : kOutputModes) {
        // Both the sample size and the channel bit of a mode must be supported. A device with both
        // sizes but only mono is offered two entries, the 8-bit and the 16-bit mono one.
        if ((mode.value & supported) != mode.value) {
            continue;
        }
        if (mode.value & kOutputMono) {
            // Taken before the entry is added, so it is that entry's index. With all four modes
            // listed it ends as 2, 16-bit mono; without a mono mode it stays 0.
            lastMono = dialog.list.count;
        }
        addEntry(dialog.list, mode.text, mode.value);
    }
    setupListSelect(&dialog.list, lastMono);
}

// Asks the first question after `after` that the chosen device asks; ends the dialog when none.
void askNext(SetupDialog& dialog, SetupQuestion after) {
    const SoundDevice& device = chosenDevice(dialog);
    const SetupQuestion order[] = {SetupQuestion::Port, SetupQuestion::Irq, SetupQuestion::Dma,
                                   SetupQuestion::MixingRate, SetupQuestion::OutputMode};
    // The entry fields continue where their list would have.
    if (after == SetupQuestion::PortEntry) {
        after = SetupQuestion::Port;
    }
    if (after == SetupQuestion::MixingRateEntry) {
        after = SetupQuestion::MixingRate;
    }
    // Card is not in the order table, so after it the very first question already counts. For any
    // other value the loop skips up to and including the match: after Irq, Port and Irq are passed
    // over and Dma is the first one considered.
    bool passed = after == SetupQuestion::Card;
    for (SetupQuestion question : order) {
        if (!passed) {
            passed = question == after;
            continue;
        }
        switch (question) {
        case SetupQuestion::Port:
            if (device.asksPort) {
                return askPort(dialog);
            }
            break;
        case SetupQuestion::Irq:
            if (device.asksIrq) {
                return askIrq(dialog);
            }
            break;
        case SetupQuestion::Dma:
            if (device.asksDma) {
                return askDma(dialog);
            }
            break;
        case SetupQuestion::MixingRate:
            if (device.asksMixingRate) {
                return askMixingRate(dialog);
            }
            break;
        case SetupQuestion::OutputMode:
            if (device.asksOutputMode) {
                return askOutputMode(dialog);
            }
            break;
        default:
            break;
        }
    }
    // Reached when no later question applies, which includes a device that asks nothing beyond its
    // card.
    dialog.status = SetupStatus::Done;
}

void chooseCard(SetupDialog& dialog, std::int32_t value) {
    const auto deviceNumber = static_cast<std::int16_t>(value / 16);
    dialog.config->deviceNumber = deviceNumber;
    dialog.config->cardType = static_cast<std::int16_t>(value % 16);
    const SoundDevice& device = soundDevices[deviceNumber];
    // The preselections show the device's current settings, so a device other than the one
    // found first is detected now.
    if (deviceNumber == dialog.foundDevice) {
        dialog.current = dialog.found;
    } else {
        // Reset first, so settings of a device chosen earlier never show up as this one's.
        // Detection runs only if the port, IRQ or DMA is asked, the questions whose preselection
        // reads dialog.current.
        dialog.current = DeviceSettings{};
        if (device.asksPort || device.asksIrq || device.asksDma) {
            dialog.detect(deviceNumber, &dialog.current);
        }
    }
    askNext(dialog, SetupQuestion::Card);
}

// Stores the selected value and moves on. The card question and the "Other" entries return early
// because they open the next question themselves; falling through to askNext would replace it.
void confirmList(SetupDialog& dialog) {
    const std::int32_t value = dialog.list.values[dialog.list.selected];
    SoundConfig& config = *dialog.config;
    switch (dialog.question) {
    case SetupQuestion::Card:
        return chooseCard(dialog, value);
    case SetupQuestion::Port:
        if (value == kSetupOther) {
            // Three hexadecimal digits reach at most FFFh, or 4095, so the port typed always fits
            // the 16-bit setting.
            return openField(dialog, SetupQuestion::PortEntry,
                             "Enter Sound Card I/O Port Address (in HEXADECIMAL)", 3);
        }
        config.ioPort = static_cast<std::uint16_t>(value);
        break;
    case SetupQuestion::Irq:
        config.irqNumber = static_cast<std::int16_t>(value);
        break;
    case SetupQuestion::Dma:
        config.dmaChannel = static_cast<std::int16_t>(value);
        break;
    case SetupQuestion::MixingRate:
        if (value == kSetupOther) {
            return openField(dialog, SetupQuestion::MixingRateEntry,
                             "Enter Mixing Rate (in DECIMAL)", 5);
        }
        config.mixingRate = static_cast<std::uint16_t>(value);
        break;
    case SetupQuestion::OutputMode:
        config.outputMode = static_cast<std::uint16_t>(value);
        break;
    default:
        break;
    }
    // The question is passed by value, which askNext relies on: opening the next list overwrites
    // dialog.question.
    askNext(dialog, dialog.question);
}

// The value of a hexadecimal digit in either case, or -1: 'c' gives 'c' - 'a' + 10 = 12.
int hexDigit(unsigned char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The port typed, or -1 when it is not one to 3 hexadecimal digits. An empty field is refused
// rather than read as port 0.
std::int32_t parsePort(const SetupField& field) {
    if (field.length == 0) {
        return -1;
    }
    std::int32_t port = 0;
    for (int i = 0; i < field.length; ++i) {
        const int digit = hexDigit(field.text[i]);
        if (digit < 0) {
            return -1;
        }
        // Typing 220 gives 2, then 2 * 16 + 2 = 34, then 34 * 16 + 0 = 544, which is 220h.
        port = port * 16 + digit;
    }
    return port;
}

// The rate typed, or -1 unless it is 1 to 65535 in decimal digits.
std::int32_t parseMixingRate(const SetupField& field) {
    if (field.length == 0) {
        return -1;
    }
    std::int32_t rate = 0;
    for (int i = 0; i < field.length; ++i) {
        const unsigned char c = field.text[i];
        if (c < '0' || c > '9') {
            return -1;
        }
        rate = rate * 10 + (c - '0');
    }
    // The range is checked once at the end, because the field's five digits make at most 99999,
    // which a 32-bit value holds. An entry of only zeros is refused here.
    return rate >= 1 && rate <= 65535 ? rate : -1;
}

// Leaves maxLength alone, so the same question can be typed again under the same limit.
void clearField(SetupField& field) {
    field.length = 0;
    std::memset(field.text, 0, sizeof field.text);
}

// Serves both entry fields; whatever is not the port entry is the mixing rate. A refused entry
// changes neither the question nor the configuration, only the typed text.
void confirmField(SetupDialog& dialog) {
    SetupField& field = dialog.field;
    if (dialog.question == SetupQuestion::PortEntry) {
        const std::int32_t port = parsePort(field);
        if (port < 0) {
            return clearField(field); // asks again
        }
        dialog.config->ioPort = static_cast<std::uint16_t>(port);
    } else {
        const std::int32_t rate = parseMixingRate(field);
        if (rate < 0) {
            return clearField(field); // asks again
        }
        dialog.config->mixingRate = static_cast<std::uint16_t>(rate);
    }
    askNext(dialog, dialog.question);
}

void listKey(SetupDialog& dialog, SetupKey key) {
    switch (key.kind) {
    case SetupKeyKind::Up:
        return setupListMove(&dialog.list, -1);
    case SetupKeyKind::Down:
        return setupListMove(&dialog.list, 1);
    case SetupKeyKind::Enter:
        return confirmList(dialog);
    case SetupKeyKind::Escape:
        // Answers given before Esc stay in the configuration, as nothing here restores the old
        // values.
        return setupDialogCancel(&dialog);
    default:
        return; // typing means nothing in a list
    }
}

void fieldKey(SetupDialog& dialog, SetupKey key) {
    SetupField& field = dialog.field;
    switch (key.kind) {
    case SetupKeyKind::Character:
        // The text array is one byte longer than the largest maxLength, so a full field still ends
        // in a zero byte.
        if (key.character >= kFirstTypedCharacter && field.length < field.maxLength) {
            field.text[field.length++] = key.character;
        }
        return;
    case SetupKeyKind::Backspace:
        if (field.length > 0) {
            field.text[--field.length] = 0;
        }
        return;
    case SetupKeyKind::Enter:
        return confirmField(dialog);
    case SetupKeyKind::Escape:
        // The setting keeps its value; the setup goes on.
        return askNext(dialog, dialog.question);
    default:
        return;
    }
}

} // namespace

// Clamps the selection into the list, then scrolls the window just far enough to show it. With 14
// visible rows and top at 0, selecting entry 14 moves top to 1; selecting entry 0 afterwards moves
// it back to 0.
void setupListSelect(SetupList* list, int selected) {
    if (list->count <= 0) {
        list->selected = list->top = 0;
        return;
    }
    if (selected < 0) {
        selected = 0;
    }
    if (selected >= list->count) {
        selected = list->count - 1;
    }
    list->selected = selected;
    if (list->selected < list->top) {
        list->top = list->selected;
    }
    if (list->selected >= list->top + kSetupVisibleEntries) {
        list->top = list->selected - kSetupVisibleEntries + 1;
    }
}

// The clamping in setupListSelect means Up on the first entry and Down on the last stay put
// instead of wrapping round.
void setupListMove(SetupList* list, int delta) {
    setupListSelect(list, list->selected + delta);
}

// Keeps the configuration pointer and the detection function for the whole dialog: answers are
// written through the one, and chooseCard may call the other again. Both must stay valid until the
// dialog ends.
void setupDialogBegin(SetupDialog* dialog, SoundConfig* config, SetupDetect detect) {
    *dialog = SetupDialog{};
    dialog->config = config;
    dialog->detect = detect;
    for (std::int16_t device = 0; device < kDeviceCount; ++device) {
        DeviceSettings settings;
        if (detect(device, &settings)) {
            dialog->foundDevice = device;
            dialog->found = settings;
            break;
        }
    }
    askCard(*dialog);
}

void setupDialogKey(SetupDialog* dialog, SetupKey key) {
    // The last question's list or field is still in place after the end, so without this check a
    // further Enter would answer it again.
    if (dialog->status != SetupStatus::Asking) {
        return;
    }
    if (dialog->inField) {
        fieldKey(*dialog, key);
    } else {
        listKey(*dialog, key);
    }
}

void setupDialogCancel(SetupDialog* dialog) {
    // A dialog that is already done stays done, so closing the window afterwards does not turn a
    // finished setup into a cancelled one.
    if (dialog->status == SetupStatus::Asking) {
        dialog->status = SetupStatus::Cancelled;
    }
}
