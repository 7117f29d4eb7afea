#pragma once
// A recording of the virtual display and its sound at 60000/1001 frames per second, as both hosts
// write it: lossless (FFV1 and FLAC in Matroska), or for sharing, H.264 and AAC in MP4 or VP9 and
// Opus in WebM. Both hosts reach the writer through the video plugin, so FFmpeg's libraries are
// loaded only by a run that records.
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "files/interrupted_outputs.h"
#include "pc/audio.h"

constexpr int kCaptureWidth = 640;
constexpr int kCaptureHeight = 480;
constexpr std::size_t kCapturePixels = std::size_t{kCaptureWidth} * kCaptureHeight;
constexpr int kVideoRateNumerator = 60000;
constexpr int kVideoRateDenominator = 1001;
constexpr int kMaxVideoScale = 8;

// The file's format, by its name's extension in any case.
enum class VideoFormat { Matroska, Mp4, WebM };
constexpr char kVideoFormatsHint[] = "use .mkv, .mp4 or .webm";

// The format a path is written in, or nothing for an extension none has. A FIFO or device,
// written into as it is, takes Matroska whatever its name: the one format that streams.
inline std::optional<VideoFormat> videoFormatOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    std::string extension;
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        extension = path.substr(dot + 1);
        std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        });
    }
    if (extension == "mkv") {
        return VideoFormat::Matroska;
    }
    if (extension == "mp4") {
        return VideoFormat::Mp4;
    }
    if (extension == "webm") {
        return VideoFormat::WebM;
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 &&
        (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode))) {
        return VideoFormat::Matroska;
    }
    return std::nullopt;
}

// The scale a format takes unless one is asked for: the lossy ones code colour at half the
// size each way, so at 2 every screen pixel keeps its own.
constexpr int videoDefaultScale(VideoFormat format) {
    return format == VideoFormat::Matroska ? 1 : 2;
}

// What a file is for. An export codes as fast as the machine goes, on as many encoders as fit a
// memory budget; a recording of the window keeps pace with it on one encoder thread, and when a
// write fails it keeps what is whole in the file.
enum class VideoJob { Export, Recording };

class VideoOutput {
  public:
    virtual ~VideoOutput() = default; // an unfinished file is removed

    // Opens path by the output rule (files/output_file.h: a temporary beside a file, a FIFO or
    // device written into), in the format videoFormatOf(path) names, for frames scaled by scale
    // (1 to kMaxVideoScale, nearest neighbour), with the encoders job takes. False with error()
    // set when it cannot.
    virtual bool open(const std::string& path, int scale, VideoJob job) = 0;
    // Before the first frame: the tracks, with a sound track in audio's rate and channels when
    // audio is given. False with error() set.
    virtual bool startTracks(std::optional<AudioFormat> audio) = 0;
    virtual bool tracksStarted() const = 0;
    // Open, and nothing has failed.
    virtual bool good() const = 0;
    // One frame: kCapturePixels colour indices row by row, shown through palette (256 x red,
    // green, blue on the 0..255 scale), and the samples heard during it, interleaved in the
    // track's format (sampleFrames of them; ignored without a sound track).
    virtual bool addFrame(const std::uint8_t* pixels, const std::uint8_t* palette,
                          const std::uint8_t* samples, std::size_t sampleFrames) = 0;
    // Flushes the encoders, finishes the file (with a video track alone when no track was
    // started) and gives it its name. False with error() set; then nothing is left under either
    // name, but for a recording whose write failed: its file ends after the last frames whole
    // in it, with their sound, and has its name.
    virtual bool finish() = 0;
    // Removes the temporary file; nothing is left.
    virtual void abandon() = 0;
    virtual const std::string& error() const = 0;
    virtual std::uint64_t framesWritten() const = 0;
};

// The video plugin: a module holding the writer and FFmpeg, with one C entry point.
constexpr char kVideoPluginFile[] = "vortelix-video.so";
constexpr char kVideoPluginEntry[] = "vortelixVideoOutputNew";
// Raised whenever VideoOutput or AudioFormat changes, so a plugin from another build is refused
// rather than called through a table it does not share.
constexpr int kVideoPluginInterface = 3;
// The entry point: a new writer the caller deletes, or null when interface is not the plugin's.
// The writer registers its temporaries through temporaries, the loading program's registry of
// what its signal handlers remove (files/interrupted_outputs.h).
using VideoPluginEntry = VideoOutput* (*)(int interface,
                                          const InterruptedOutputsCalls* temporaries);
