#include "host/sim/options.h"

#include <charconv>
#include <limits>
#include <string_view>

#include "host/capture/video_writer.h"

namespace {

constexpr char kUsage[] =
    "usage: vortelix-sim [OPTIONS]\n"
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
    "  --video FILE        every tick as a frame of a lossless video (FFV1 and FLAC in\n"
    "                      Matroska, 60000/1001 frames per second); frame T (from 1) is the\n"
    "                      screen of --snap T, the sound is that of --wav\n"
    "  --scale N           the video's frames N times 640x480, nearest neighbour (1 to 8,\n"
    "                      default 1)\n";

template <typename Number> bool parseNumber(std::string_view text, Number& value, int base = 10) {
    if (text.empty() || text.front() == '+') {
        return false;
    }
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, base);
    return result.ec == std::errc{} && result.ptr == end;
}

bool parseTick(std::string_view text, std::uint64_t& tick) {
    return !text.empty() && text.front() != '-' && parseNumber(text, tick);
}

// "T:REST": the tick and the rest, which must not be empty.
bool splitTick(std::string_view value, std::uint64_t& tick, std::string_view& rest) {
    const std::size_t colon = value.find(':');
    if (colon == std::string_view::npos || !parseTick(value.substr(0, colon), tick)) {
        return false;
    }
    rest = value.substr(colon + 1);
    return !rest.empty();
}

bool parseKeys(std::string_view value, SimKeys& keys) {
    std::string_view list;
    if (!splitTick(value, keys.tick, list)) {
        return false;
    }
    while (true) {
        const std::size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        unsigned byte = 0;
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

bool setOnce(std::string& field, bool& seen, std::string_view value) {
    if (seen || value.empty()) {
        return false;
    }
    seen = true;
    field = value;
    return true;
}

} // namespace

const char* simUsage() {
    return kUsage;
}

std::optional<SimOptions> parseSimOptions(const std::vector<std::string>& arguments,
                                          std::string& error) {
    SimOptions options;
    bool seenTrace = false, seenFrames = false, seenWav = false, seenText = false,
         seenClock = false, seenVideo = false, seenScale = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view name = arguments[i];
        std::string_view value;
        bool hasValue = false;
        if (const std::size_t equals = name.find('=');
            name.starts_with("--") && equals != std::string_view::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            hasValue = true;
        }
        const bool known = name == "--key" || name == "--dump" || name == "--snap" ||
                           name == "--trace" || name == "--frames" || name == "--wav" ||
                           name == "--text" || name == "--clock" || name == "--video" ||
                           name == "--scale";
        if (!known) {
            error = "unknown argument: " + std::string(arguments[i]);
            return std::nullopt;
        }
        if (!hasValue) {
            if (i + 1 >= arguments.size()) {
                error = std::string(name) + " needs a value";
                return std::nullopt;
            }
            value = arguments[++i];
        }
        bool good = false;
        if (name == "--key") {
            SimKeys keys;
            good = parseKeys(value, keys);
            if (good) {
                options.keys.push_back(std::move(keys));
            }
        } else if (name == "--dump" || name == "--snap") {
            SimCapture capture;
            std::string_view file;
            good = splitTick(value, capture.tick, file);
            if (good) {
                capture.file = file;
                capture.png = name == "--snap";
                options.captures.push_back(std::move(capture));
            }
        } else if (name == "--trace") {
            good = setOnce(options.traceFile, seenTrace, value);
        } else if (name == "--wav") {
            good = setOnce(options.wavFile, seenWav, value);
        } else if (name == "--text") {
            good = setOnce(options.textFile, seenText, value);
        } else if (name == "--video") {
            good = setOnce(options.videoFile, seenVideo, value);
        } else if (name == "--scale") {
            good = !seenScale && parseNumber(value, options.videoScale) &&
                   options.videoScale >= 1 && options.videoScale <= kMaxVideoScale;
            seenScale = true;
        } else if (name == "--frames") {
            good = !seenFrames && parseTick(value, options.closeAfterTick);
            seenFrames = true;
        } else {
            good = !seenClock && parseNumber(value, options.calendarAtTickZero);
            seenClock = true;
        }
        if (!good) {
            error = "bad value for " + std::string(name) + ": " + std::string(value);
            return std::nullopt;
        }
    }
    return options;
}
