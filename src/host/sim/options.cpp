/*
 * Turns the words of the command line into a SimOptions, or into one message about the first thing
 * wrong. parseSimOptions lets getopt_long walk the words and hands each option that has a value to
 * takeValue, which picks the parser by the option's code. Seen runs alongside to refuse a second
 * use of the single options. What depends on the whole line, the disk and the video's format and
 * scale, is settled after the loop.
 */
#include "host/sim/options.h"

#include <charconv>
#include <getopt.h>
#include <string_view>

#include "host/capture/video_output.h"

namespace {

constexpr char kUsage[] =
    "usage: vortelix-sim [OPTIONS] [DISK]\n"
    "Runs the music disk in the folder or ZIP archive DISK (default: the current folder) on a\n"
    "headless virtual PC.\n"
    "  --key T:XX[,XX...]  right after tick T, deliver these bytes (hex) to the keyboard\n"
    "                      interrupt, one after another; repeatable\n"
    "  --dump T:FILE       right after tick T, write the 640x480 screen and the 768 DAC bytes;\n"
    "                      repeatable\n"
    "  --snap T:FILE       right after tick T, write the screen as a 640x480 RGB PNG; repeatable\n"
    "  --trace FILE        one line per event: T EVENT ARGS\n"
    "  --frames N          after tick N the window closes (default 100000)\n"
    "  --wav FILE          the sound output as a WAV file\n"
    "  --text FILE         at exit, the 4,000 bytes of text memory\n"
    "  --clock S           the calendar time at tick 0 in seconds (default 1000000000)\n"
    "  --video FILE        every tick as a frame of a video at 60000/1001 frames per second,\n"
    "                      by FILE's extension: .mkv lossless (FFV1 and FLAC in Matroska),\n"
    "                      .mp4 H.264 and AAC, .webm VP9 and Opus; frame T (from 1) is the\n"
    "                      screen of --snap T, the sound is that of --wav\n"
    "  --scale N           the video's frames N times 640x480, nearest neighbour (1 to 8,\n"
    "                      default 1 for .mkv, 2 for .mp4 and .webm)\n"
    "  -h, --help          show this help and exit\n"
    "  --version           show the version and exit\n";

// getopt_long's answers for the long options; past every character so none is taken for a
// short option.
enum OptionCode : int {
    kKey = 256,
    kDump,
    kSnap,
    kTrace,
    kFrames,
    kWav,
    kText,
    kClock,
    kVideo,
    kScale,
    kVersion,
};

// With a null flag field getopt_long returns the last field, the code that parseSimOptions tests.
// The entry of zeros ends the table.
constexpr option kLongOptions[] = {
    {"key", required_argument, nullptr, kKey},
    {"dump", required_argument, nullptr, kDump},
    {"snap", required_argument, nullptr, kSnap},
    {"trace", required_argument, nullptr, kTrace},
    {"frames", required_argument, nullptr, kFrames},
    {"wav", required_argument, nullptr, kWav},
    {"text", required_argument, nullptr, kText},
    {"clock", required_argument, nullptr, kClock},
    {"video", required_argument, nullptr, kVideo},
    {"scale", required_argument, nullptr, kScale},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// The option's name as the user would type it, for messages.
std::string optionName(int code) {
    // The closing entry has no name, hence the null test. A code that is not in the table is a
    // short option's letter and is shown as "-x".
    for (const option& entry : kLongOptions) {
        if (entry.name != nullptr && entry.val == code) {
            return std::string("--") + entry.name;
        }
    }
    return std::string("-") + static_cast<char>(code);
}

// Succeeds if the whole text is one number that fits the type: "12x" stops before the x, and an
// overflow sets ec. from_chars skips no leading spaces, so " 12" fails too.
template <typename Number> bool parseNumber(std::string_view text, Number& value, int base = 10) {
    // Emptiness is tested first, because front needs a character.
    if (text.empty() || text.front() == '+') {
        return false;
    }
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, base);
    return result.ec == std::errc{} && result.ptr == end;
}

// Ticks are unsigned: "0" is accepted, for what happens before the first frame, and "-1" is not.
bool parseTick(std::string_view text, std::uint64_t& tick) {
    return !text.empty() && text.front() != '-' && parseNumber(text, tick);
}

// "T:REST": the tick and the rest, which must not be empty.
bool splitTick(std::string_view value, std::uint64_t& tick, std::string_view& rest) {
    // The first colon splits, so a file name may hold more of them: "60:a:b.png" is tick 60 and
    // file "a:b.png".
    const std::size_t colon = value.find(':');
    if (colon == std::string_view::npos || !parseTick(value.substr(0, colon), tick)) {
        return false;
    }
    rest = value.substr(colon + 1);
    return !rest.empty();
}

// "120:1C,9C" gives tick 120 and the bytes 0x1C and 0x9C. On failure keys may be partly filled,
// and takeValue then drops it.
bool parseKeys(std::string_view value, SimKeys& keys) {
    std::string_view list;
    if (!splitTick(value, keys.tick, list)) {
        return false;
    }
    while (true) {
        const std::size_t comma = list.find(',');
        // With no comma left, npos makes substr take the whole remainder as the last item.
        const std::string_view item = list.substr(0, comma);
        unsigned byte = 0;
        // Two hex digits at most, so the value is at most 0xFF and the cast below loses nothing.
        // An empty item, as a trailing comma leaves, is refused.
        if (item.empty() || item.size() > 2 || item.front() == '-' ||
            !parseNumber(item, byte, 16)) {
            return false;
        }
        keys.bytes.push_back(static_cast<std::uint8_t>(byte));
        if (comma == std::string_view::npos) {
            return true;
        }
        list.remove_prefix(comma + 1);
    }
}

// An empty value or a second use fails and leaves the field as it was. An empty name has to be
// refused because in the options it means that no such file is wanted.
bool setOnce(std::string& field, bool& seen, std::string_view value) {
    if (seen || value.empty()) {
        return false;
    }
    seen = true;
    field = value;
    return true;
}

// One option's value into the options; false when the value is bad or given twice.
struct Seen {
    // Kept apart from the options because a default looks like a given value: "--frames 100000"
    // sets what is already there, and a second --frames must still be refused.
    bool trace = false, frames = false, wav = false, text = false, clock = false, video = false,
         scale = false;
};

bool takeValue(int code, std::string_view value, SimOptions& options, Seen& seen) {
    switch (code) {
    case kKey: {
        SimKeys keys;
        if (!parseKeys(value, keys)) {
            return false;
        }
        // Repeatable, so each --key adds an entry in the order given.
        options.keys.push_back(std::move(keys));
        return true;
    }
    case kDump:
    case kSnap: {
        SimCapture capture;
        std::string_view file;
        if (!splitTick(value, capture.tick, file)) {
            return false;
        }
        // Copied into a string, because the view points into words that last only as long as the
        // parse.
        capture.file = file;
        capture.png = code == kSnap;
        // Dumps and snaps share one list, which keeps their order relative to each other.
        options.captures.push_back(std::move(capture));
        return true;
    }
    case kTrace:
        return setOnce(options.traceFile, seen.trace, value);
    case kWav:
        return setOnce(options.wavFile, seen.wav, value);
    case kText:
        return setOnce(options.textFile, seen.text, value);
    case kFrames: {
        const bool first = !seen.frames;
        seen.frames = true;
        return first && parseTick(value, options.closeAfterTick);
    }
    case kVideo:
        return setOnce(options.videoFile, seen.video, value);
    case kScale: {
        const bool first = !seen.scale;
        seen.scale = true;
        // The range is tested after the number has been stored, so a bad scale can be left in
        // options. That does no harm, as the caller then returns no options at all.
        return first && parseNumber(value, options.videoScale) && options.videoScale >= 1 &&
               options.videoScale <= kMaxVideoScale;
    }
    case kClock: {
        const bool first = !seen.clock;
        seen.clock = true;
        // The calendar is signed, so a negative number is accepted. One past 32 bits, such as
        // 3000000000, is refused.
        return first && parseNumber(value, options.calendarAtTickZero);
    }
    default:
        return false;
    }
}

} // namespace

const char* simUsage() {
    return kUsage;
}

std::optional<SimOptions> parseSimOptions(const std::vector<std::string>& arguments,
                                          std::string& error) {
    // getopt_long wants a writable argv; these copies live for the whole parse.
    std::vector<std::string> words;
    words.reserve(arguments.size() + 1);
    words.emplace_back("vortelix-sim");
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers are taken once words has its final size, because growing the vector could move
    // the strings and leave them dangling.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    // An argv ends with a null pointer, which argc does not count.
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    SimOptions options;
    Seen seen;
    // ":": a missing value answers ':' rather than '?'. Words that are no option move to the end,
    // where the disk folder is taken. optind 0 starts getopt afresh.
    optind = 0;
    // Keeps getopt from printing messages of its own, so that error is the one report.
    opterr = 0;
    while (true) {
        const int code = getopt_long(argc, argv.data(), ":h", kLongOptions, nullptr);
        if (code == -1) {
            break;
        }
        if (code == '?') {
            // A short option is named by optopt; a long one only by the word it came in, and a
            // long one that getopt names by optopt is one it knows, given a value it takes none of.
            const std::string_view word = argv[optind - 1];
            // "--help=x" comes here with optopt set to 'h' and is reported as --help. An unknown
            // "--nope" leaves optopt 0 and is quoted as typed, and an unknown "-x" is named from
            // its letter.
            if (optopt != 0 && word.starts_with("--")) {
                error = optionName(optopt) + " takes no argument";
            } else {
                error = "unknown option: " + (optopt != 0 ? optionName(optopt) : std::string(word));
            }
            return std::nullopt;
        }
        if (code == ':') {
            // For a long option optopt holds its code from the table, so optionName can give the
            // full name.
            error = optionName(optopt) + " needs a value";
            return std::nullopt;
        }
        if (code == 'h') {
            // The parse goes on after --help or --version, so a later bad option is still an
            // error, and of the two the last one given wins.
            options.action = SimAction::Help;
        } else if (code == kVersion) {
            options.action = SimAction::Version;
        } else if (!takeValue(code, optarg, options, seen)) {
            error = "bad value for " + optionName(code) + ": " + optarg;
            return std::nullopt;
        }
    }
    // The words that are no options now stand from optind on. The first is the disk, and stepping
    // past it lets the next test catch a second one.
    if (optind < argc) {
        options.disk = argv[optind++];
    }
    if (optind < argc) {
        error = "unexpected argument: " + std::string(argv[optind]);
        return std::nullopt;
    }
    // Checked after the loop because --scale may come before or after --video.
    if (!options.videoFile.empty()) {
        const std::optional<VideoFormat> format = videoFormatOf(options.videoFile);
        if (!format) {
            error = options.videoFile + ": unknown video format (" + kVideoFormatsHint + ")";
            return std::nullopt;
        }
        // A scale given by the user stays. Otherwise the format's default replaces the 1 that
        // options started with.
        if (!seen.scale) {
            options.videoScale = videoDefaultScale(*format);
        }
    }
    return options;
}
