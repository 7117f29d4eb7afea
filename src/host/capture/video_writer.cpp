#include "host/capture/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "files/output_file.h"
#include "pc/little_endian.h"

namespace {

constexpr int kVideoSlices = 6;
constexpr int kMaxLanes = 8;
constexpr int kMaxCodedThreads = 8; // the lossy encoders'

// Frames given and not yet in the file: the muxer holds the sound back until the pictures of its
// time come to be interleaved with it, so a still screen keeps them waiting no more than this.
constexpr std::size_t kMaxPendingFrames = 60;
// What FFmpeg's own file output buffers at once.
constexpr int kFileIoBufferBytes = 32768;
// What the lanes of an export may hold together: two lanes at 1x.
constexpr std::size_t kExportLaneBudget = std::size_t{110} << 20;
// An FFV1 encoder's packet buffer, made for the worst case and written through: 148 bytes a
// pixel, with its slice states (a few MB, whatever the size) beside it.
constexpr std::size_t kEncoderBytesPerPixel = 148;
constexpr std::size_t kEncoderStateBytes = std::size_t{4} << 20;
// A cluster of the file is held until it is whole; smaller ones hold less, and a recording whose
// write fails keeps all but the last second.
constexpr int kClusterMilliseconds = 1000;
constexpr int kClusterBytes = 1 << 19;
// The longest a picture is held back from the file while the frames after it repeat it.
constexpr std::int64_t kLongestHeldFrames = 60;
// Matroska keeps no rate: a reader measures it from the times of the first pictures, about 40 of
// them, so the first second has a picture for every frame.
constexpr std::int64_t kFramesWrittenWhole = 60;

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// FFmpeg's free functions take the address of the pointer so they can null it; here that is the
// by-value parameter, and unique_ptr looks after its own copy.
struct CodecDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using CodecPointer = std::unique_ptr<AVCodecContext, CodecDeleter>;
using FramePointer = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPointer = std::unique_ptr<AVPacket, PacketDeleter>;

// A picture in the encoder's size and format, its buffer made; 0, or FFmpeg's error.
int makePicture(FramePointer& picture, const AVCodecContext* context) {
    picture.reset(av_frame_alloc());
    picture->format = context->pix_fmt;
    picture->width = context->width;
    picture->height = context->height;
    return av_frame_get_buffer(picture.get(), 0);
}

// Draws indices through the palette (256 x red, green, blue) into a 0RGB32 picture, each pixel
// scale x scale.
void drawPicture(AVFrame* picture, int scale, const std::uint8_t* pixels,
                 const std::uint8_t* palette) {
    std::array<std::uint32_t, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // 0RGB32: the word 0x00RRGGBB in the machine's byte order.
        colours[i] = std::uint32_t{palette[3 * i]} << 16 | std::uint32_t{palette[3 * i + 1]} << 8 |
                     palette[3 * i + 2];
    }
    const int width = kCaptureWidth * scale;
    for (int y = 0; y < kCaptureHeight; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(
            picture->data[0] + static_cast<std::ptrdiff_t>(y) * scale * picture->linesize[0]);
        const std::uint8_t* source = pixels + static_cast<std::size_t>(y) * kCaptureWidth;
        for (int x = 0; x < kCaptureWidth; ++x) {
            std::fill_n(row + x * scale, scale, colours[source[x]]);
        }
        for (int copy = 1; copy < scale; ++copy) {
            std::memcpy(picture->data[0] +
                            (static_cast<std::ptrdiff_t>(y) * scale + copy) * picture->linesize[0],
                        row, static_cast<std::size_t>(width) * sizeof(std::uint32_t));
        }
    }
}

// The palette in BT.709 at limited range: luma, blue and red difference for each index.
struct PaletteYuv {
    std::array<std::uint8_t, 256> y{}, u{}, v{};
};

PaletteYuv paletteYuv(const std::uint8_t* palette) {
    PaletteYuv yuv;
    for (std::size_t i = 0; i < 256; ++i) {
        const double r = palette[3 * i] / 255.0, g = palette[3 * i + 1] / 255.0,
                     b = palette[3 * i + 2] / 255.0;
        const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        const auto level = [](double value) {
            return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
        };
        yuv.y[i] = level(16 + 219 * luma);
        yuv.u[i] = level(128 + 224 * (b - luma) / 1.8556);
        yuv.v[i] = level(128 + 224 * (r - luma) / 1.5748);
    }
    return yuv;
}

// Each chroma column's two screen columns at a scale: the same for every picture of a file.
struct ChromaColumns {
    std::vector<int> left, right;
};

ChromaColumns chromaColumns(int scale) {
    ChromaColumns columns;
    columns.left.resize(static_cast<std::size_t>(kCaptureWidth * scale / 2));
    columns.right.resize(columns.left.size());
    for (std::size_t x = 0; x < columns.left.size(); ++x) {
        columns.left[x] = static_cast<int>(2 * x) / scale;
        columns.right[x] = static_cast<int>(2 * x + 1) / scale;
    }
    return columns;
}

// Draws indices through the palette into a YUV 4:2:0 picture, each pixel scale x scale. A chroma
// sample is the mean of the four pixels it covers: at an even scale, one screen pixel's own.
void drawYuvPicture(AVFrame* picture, int scale, const ChromaColumns& columns,
                    const std::uint8_t* pixels, const std::uint8_t* palette) {
    const PaletteYuv yuv = paletteYuv(palette);
    const int height = kCaptureHeight * scale;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row =
            picture->data[0] + static_cast<std::ptrdiff_t>(y) * picture->linesize[0];
        const std::uint8_t* source = pixels + static_cast<std::size_t>(y / scale) * kCaptureWidth;
        for (int x = 0; x < kCaptureWidth; ++x) {
            std::fill_n(row + x * scale, scale, yuv.y[source[x]]);
        }
    }
    const std::vector<int>& left = columns.left;
    const std::vector<int>& right = columns.right;
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* us = picture->data[1] + static_cast<std::ptrdiff_t>(y) * picture->linesize[1];
        std::uint8_t* vs = picture->data[2] + static_cast<std::ptrdiff_t>(y) * picture->linesize[2];
        const std::uint8_t* top = pixels + static_cast<std::size_t>(2 * y / scale) * kCaptureWidth;
        const std::uint8_t* bottom =
            pixels + static_cast<std::size_t>((2 * y + 1) / scale) * kCaptureWidth;
        for (std::size_t x = 0; x < left.size(); ++x) {
            const std::uint8_t corners[4] = {top[left[x]], top[right[x]], bottom[left[x]],
                                             bottom[right[x]]};
            int u = 2, v = 2; // rounds the mean
            for (const std::uint8_t index : corners) {
                u += yuv.u[index];
                v += yuv.v[index];
            }
            us[x] = static_cast<std::uint8_t>(u / 4);
            vs[x] = static_cast<std::uint8_t>(v / 4);
        }
    }
}

// One FFV1 encoder on a thread of its own. Every frame is a key frame, coded without the ones
// before it, so the lanes take frames in turn and give the same bytes one encoder would; their
// packets go into the file in frame order.
class VideoLane {
  public:
    ~VideoLane() {
        {
            // Set under the mutex so the thread cannot miss it between testing its condition and
            // going to sleep. A frame being coded is finished first; one not yet begun is dropped.
            const std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        // Not joinable when open() failed before it started the thread.
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    // 0, or FFmpeg's error.
    int open(int scale, int threads, bool globalHeader) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_FFV1);
        if (codec == nullptr) {
            return AVERROR_ENCODER_NOT_FOUND;
        }
        scale_ = scale;
        context_.reset(avcodec_alloc_context3(codec));
        AVCodecContext* context = context_.get();
        context->width = kCaptureWidth * scale;
        context->height = kCaptureHeight * scale;
        context->pix_fmt = AV_PIX_FMT_0RGB32;
        context->time_base = AVRational{kVideoRateDenominator, kVideoRateNumerator};
        context->framerate = AVRational{kVideoRateNumerator, kVideoRateDenominator};
        context->level = 3; // a checksum in every slice
        context->gop_size = 1;
        // Slices are coded apart whatever the threads: the same bytes on one or on four.
        context->thread_count = threads;
        context->thread_type = FF_THREAD_SLICE;
        context->flags |= AV_CODEC_FLAG_BITEXACT;
        if (globalHeader) {
            context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        AVDictionary* options = nullptr;
        av_dict_set_int(&options, "slices", kVideoSlices, 0);
        const int opened = avcodec_open2(context, codec, &options);
        av_dict_free(&options);
        if (opened < 0) {
            return opened;
        }
        for (FramePointer& picture : pictures_) {
            if (const int buffered = makePicture(picture, context); buffered < 0) {
                return buffered;
            }
        }
        thread_ = std::thread([this] { run(); });
        return 0;
    }

    AVCodecContext* context() const { return context_.get(); }
    bool busy() const { return busy_; }

    // Starts coding the frame on the lane's thread; the lane must not be busy.
    void start(const std::uint8_t* pixels, const std::uint8_t* palette, std::int64_t pts) {
        {
            // The frame is copied, so the caller may reuse its buffers at once. done_ must be
            // cleared here too: still true from the previous frame, it would let wait() return
            // before this one is coded.
            const std::lock_guard lock(mutex_);
            pixels_.assign(pixels, pixels + kCapturePixels);
            palette_.assign(palette, palette + 768);
            pts_ = pts;
            pending_ = true;
            done_ = false;
        }
        busy_ = true;
        wake_.notify_all();
    }

    // Waits for the frame started last: 0 and its packets, or FFmpeg's error.
    int wait(std::vector<PacketPointer>& packets) {
        std::unique_lock lock(mutex_);
        // Blocks until the thread has stored its result. Taking the packets and clearing busy_
        // leaves the lane ready for the next start().
        finished_.wait(lock, [this] { return done_; });
        busy_ = false;
        packets = std::move(packets_);
        packets_.clear();
        return result_;
    }

  private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            // quit_ is tested before pending_, so shutting down does not code a frame that is
            // still waiting.
            wake_.wait(lock, [this] { return pending_ || quit_; });
            if (quit_) {
                return;
            }
            pending_ = false;
            // Coding runs unlocked so that start() and the destructor do not hold the mutex
            // against it for a whole frame. The frame buffers and packets_ stay untouched
            // meanwhile, because start() needs an idle lane and wait() reads only after done_.
            lock.unlock();
            const int result = encode();
            lock.lock();
            result_ = result;
            done_ = true;
            finished_.notify_all();
        }
    }

    int encode() {
        // The encoder keeps the picture it was sent until the next one comes, so the lane
        // draws into the other: neither is copied or made again.
        AVFrame* picture = pictures_[next_].get();
        next_ ^= 1;
        const int writable = av_frame_make_writable(picture);
        if (writable < 0) {
            return writable;
        }
        drawPicture(picture, scale_, pixels_.data(), palette_.data());
        picture->pts = pts_;
        const int sent = avcodec_send_frame(context_.get(), picture);
        if (sent < 0) {
            return sent;
        }
        for (;;) {
            PacketPointer packet(av_packet_alloc());
            const int got = avcodec_receive_packet(context_.get(), packet.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) {
                return 0;
            }
            if (got < 0) {
                return got;
            }
            packets_.push_back(std::move(packet));
        }
    }

    int scale_ = 1;
    CodecPointer context_;
    std::array<FramePointer, 2> pictures_;
    std::size_t next_ = 0; // the lane thread's: the picture drawn next
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    // Guarded by mutex_: the frame to code and what came of it.
    std::vector<std::uint8_t> pixels_, palette_;
    std::int64_t pts_ = 0;
    bool pending_ = false, done_ = true, quit_ = false;
    int result_ = 0;
    std::vector<PacketPointer> packets_;
    bool busy_ = false; // the main flow's own: a frame started and not yet waited for
};

// Matroska's elements as the muxer writes them: an ID of 1 to 4 bytes, its first byte telling
// how many; a size of 1 to 8 bytes likewise, all ones for "unknown".
constexpr std::uint32_t kSegmentId = 0x18538067, kInfoId = 0x1549A966, kClusterId = 0x1F43B675;
constexpr std::uint32_t kVoidId = 0xEC, kTimestampId = 0xE7, kSimpleBlockId = 0xA3;

struct Element {
    std::uint32_t id = 0;
    std::uint64_t size = 0;    // of the data
    std::size_t headBytes = 0; // the ID and the size
    bool known = true;         // the size
};

// A variable-length field at bytes[at]: its length from its first byte, its value with that
// length's marker bit kept (an ID) or not (a size).
bool readField(const std::vector<std::uint8_t>& bytes, std::size_t at, bool keepMarker,
               std::uint64_t& value, std::size_t& length, bool& allOnes) {
    if (at >= bytes.size() || bytes[at] == 0) {
        return false;
    }
    length = static_cast<std::size_t>(std::countl_zero(bytes[at])) + 1;
    if (at + length > bytes.size()) {
        return false;
    }
    const unsigned first = keepMarker ? bytes[at] : bytes[at] & (0xFFu >> length);
    value = first;
    allOnes = first == (0xFFu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        value = value << 8 | bytes[at + i];
        allOnes = allOnes && bytes[at + i] == 0xFF;
    }
    return true;
}

// The element heading bytes[at], or nothing when its head does not fit in them.
std::optional<Element> readElement(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    Element element;
    std::uint64_t id = 0;
    std::size_t idBytes = 0, sizeBytes = 0;
    bool unused = false, unknown = false;
    if (!readField(bytes, at, true, id, idBytes, unused) || idBytes > 4 ||
        !readField(bytes, at + idBytes, false, element.size, sizeBytes, unknown)) {
        return std::nullopt;
    }
    element.id = static_cast<std::uint32_t>(id);
    element.headBytes = idBytes + sizeBytes;
    element.known = !unknown;
    return element;
}

std::vector<std::uint8_t> readAt(int descriptor, std::int64_t at, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    const ssize_t got = ::pread(descriptor, bytes.data(), count, static_cast<off_t>(at));
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}

std::uint64_t readBigEndian(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

void writeBigEndian(std::uint8_t* bytes, std::size_t count, std::uint64_t value) {
    for (std::size_t i = count; i-- > 0; value >>= 8) {
        bytes[i] = static_cast<std::uint8_t>(value);
    }
}

// The children of the element whose data is data[from, to): f(child, its data) for each, false
// at a child that does not fit.
template <typename F>
bool forEachChild(const std::vector<std::uint8_t>& data, std::size_t from, std::size_t to, F f) {
    for (std::size_t at = from; at < to;) {
        const std::optional<Element> child = readElement(data, at);
        if (!child || !child->known || child->size > to - at - child->headBytes) {
            return false;
        }
        f(*child, at);
        at += child->headBytes + child->size;
    }
    return true;
}

// A file cut after its last whole cluster, without the trailer the muxer would have written: its
// segment gets its size and its information the duration of its pictures, written over the
// places the muxer kept for them, so a player shows how long it is. The file keeps no cues;
// players find its clusters by reading it. False when the file is not as the muxer writes it.
bool markLength(int descriptor, std::int64_t headerBytes, std::int64_t fileBytes,
                double frameMilliseconds) {
    const std::vector<std::uint8_t> header =
        readAt(descriptor, 0, static_cast<std::size_t>(headerBytes));
    std::optional<Element> element = readElement(header, 0); // the EBML header
    const std::size_t segmentAt = element ? element->headBytes + element->size : 0;
    element = readElement(header, segmentAt);
    bool ok = element && element->id == kSegmentId && element->headBytes == 12 && !element->known;
    const std::size_t segmentData = segmentAt + 12;
    // The place kept for the duration: a Void of 11 bytes in the information.
    std::size_t durationAt = 0;
    ok =
        ok &&
        forEachChild(header, segmentData, header.size(), [&](const Element& e, std::size_t at) {
            if (e.id == kInfoId) {
                const std::size_t data = at + e.headBytes;
                forEachChild(header, data, data + e.size, [&](const Element& i, std::size_t inner) {
                    if (i.id == kVoidId && i.headBytes + i.size == 11) {
                        durationAt = inner;
                    }
                });
            }
        });
    // The clusters, head by head, to the last one.
    std::int64_t lastCluster = -1;
    std::uint64_t lastClusterBytes = 0;
    for (std::int64_t at = headerBytes; ok && at < fileBytes;) {
        const std::optional<Element> e = readElement(readAt(descriptor, at, 12), 0);
        ok = e && e->known && static_cast<std::int64_t>(e->headBytes + e->size) <= fileBytes - at;
        if (ok && e->id == kClusterId) {
            lastCluster = at;
            lastClusterBytes = e->headBytes + e->size;
        }
        at += ok ? static_cast<std::int64_t>(e->headBytes + e->size) : 0;
    }
    // Its latest picture: track 1's blocks, timed from the cluster's own timestamp.
    std::int64_t lastPicture = -1;
    if (ok && lastCluster >= 0) {
        const std::vector<std::uint8_t> cluster =
            readAt(descriptor, lastCluster, static_cast<std::size_t>(lastClusterBytes));
        const std::optional<Element> c = readElement(cluster, 0);
        std::int64_t clusterTime = 0;
        ok = c &&
             forEachChild(
                 cluster, c->headBytes, cluster.size(), [&](const Element& i, std::size_t inner) {
                     const std::uint8_t* body = cluster.data() + inner + i.headBytes;
                     if (i.id == kTimestampId && i.size <= 8) {
                         clusterTime = static_cast<std::int64_t>(readBigEndian(body, i.size));
                     } else if (i.id == kSimpleBlockId && i.size >= 4 && body[0] == 0x81) {
                         const auto relative =
                             static_cast<std::int16_t>(readBigEndian(body + 1, 2));
                         lastPicture = std::max(lastPicture, clusterTime + relative);
                     }
                 });
    }
    ok = ok && durationAt != 0 && lastPicture >= 0;
    if (ok) {
        std::uint8_t size[8] = {};
        writeBigEndian(size, 8, static_cast<std::uint64_t>(fileBytes) - segmentData);
        size[0] = 0x01; // eight bytes long, as the muxer left it
        std::uint8_t duration[11] = {0x44, 0x89, 0x88};
        const double milliseconds = static_cast<double>(lastPicture) + frameMilliseconds;
        std::uint64_t bits = 0;
        std::memcpy(&bits, &milliseconds, sizeof bits);
        writeBigEndian(duration + 3, 8, bits);
        ok = ::pwrite(descriptor, size, sizeof size, static_cast<off_t>(segmentAt + 4)) == 8 &&
             ::pwrite(descriptor, duration, sizeof duration, static_cast<off_t>(durationAt)) == 11;
    }
    return ok;
}

} // namespace

VideoLanePlan videoLanePlan(int scale, VideoJob job, unsigned cores) {
    const std::size_t pixels = kCapturePixels * static_cast<std::size_t>(scale) * scale;
    VideoLanePlan plan;
    plan.laneBytes = pixels * (kEncoderBytesPerPixel + 2 * sizeof(std::uint32_t)) +
                     kEncoderStateBytes + kCapturePixels + 768;
    if (job == VideoJob::Export) {
        const auto fit = static_cast<int>(kExportLaneBudget / plan.laneBytes);
        plan.lanes = std::clamp(fit, 1, std::clamp(static_cast<int>(cores), 1, kMaxLanes));
        plan.threadsPerLane = std::clamp(static_cast<int>(cores) / plan.lanes, 1, kVideoSlices);
    }
    plan.boundBytes = plan.laneBytes * static_cast<std::size_t>(plan.lanes);
    return plan;
}

struct VideoWriter::State {
    std::string path;
    OutputFile output; // where the bytes go, under the output rule
    std::string error;
    int scale = 1;
    VideoJob job = VideoJob::Export;
    // The file's bytes up to the end of its header and up to the end of the last cluster the
    // muxer handed over and the file took whole.
    std::int64_t headerBytes = 0;
    std::int64_t wholeBytes = 0;
    AVFormatContext* format = nullptr;
    std::vector<std::unique_ptr<VideoLane>> lanes;
    // The frames given and not yet in the file, in order: a lane's, or a repeat (lane -1).
    struct Pending {
        int lane;
        std::int64_t pts;
    };
    std::deque<Pending> pending;
    std::uint64_t nextLane = 0;
    std::vector<std::uint8_t> lastPixels, lastPalette; // the last frame coded
    // The latest picture coded: it is shown until a frame differs from it, so it waits here
    // until one does (or the file ends) and goes in then.
    PacketPointer heldPicture;
    std::int64_t heldFrame = 0; // when it is shown, in frames
    CodecPointer audio;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    FramePointer sound;
    PacketPointer packet;
    AudioFormat audioFormat;
    std::vector<std::int16_t> pendingSamples; // interleaved, less than one sound frame
    std::int64_t samplesEncoded = 0;
    VideoFormat videoFormat = VideoFormat::Matroska;
    // The lossy formats: one encoder for the pictures, the sound resampled to its encoder's rate
    // and format and queued until a frame of it is whole.
    CodecPointer codedVideo;
    FramePointer picture;
    ChromaColumns chroma;
    SwrContext* resampler = nullptr;
    // The resampler's output, kept from call to call at the most samples one call has made.
    std::uint8_t** resampled = nullptr;
    int resampledRoom = 0;
    AVAudioFifo* soundQueue = nullptr;
    std::uint64_t frames = 0;
    bool headerWritten = false;

    ~State() { close(); }

    // Keeps the first error, since later ones usually follow from it, and returns false so a
    // caller can return the call itself. A code of 0 means FFmpeg gave no reason to add.
    bool fail(const std::string& what, int code = 0) {
        if (error.empty()) {
            error = code != 0 ? what + ": " + avError(code) : what;
        }
        return false;
    }

    // Closes everything and removes the temporary file.
    void close() {
        if (format != nullptr) {
            closeFileIo();
            avformat_free_context(format);
            format = nullptr;
        }
        lanes.clear();
        audio.reset();
        codedVideo.reset();
        swr_free(&resampler);
        freeResampled();
        if (soundQueue != nullptr) {
            av_audio_fifo_free(soundQueue);
            soundQueue = nullptr;
        }
        output.discard();
    }

    void freeResampled() {
        if (resampled != nullptr) {
            av_freep(&resampled[0]);
            av_freep(&resampled);
        }
        resampledRoom = 0;
    }

    // FFmpeg writes through the output's own descriptor; its buffer goes with the context.
    bool openFileIo() {
        auto* buffer = static_cast<unsigned char*>(av_malloc(kFileIoBufferBytes));
        const bool seekable = lseek(output.fd(), 0, SEEK_CUR) >= 0;
        if (buffer != nullptr) {
            format->pb = avio_alloc_context(buffer, kFileIoBufferBytes, 1, &output, nullptr,
                                            writeFileIo, seekable ? seekFileIo : nullptr);
        }
        if (format->pb == nullptr) {
            av_free(buffer);
            return fail("cannot write " + path + ": out of memory");
        }
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        return true;
    }

    void closeFileIo() {
        if (format->pb != nullptr) {
            av_freep(&format->pb->buffer);
            avio_context_free(&format->pb);
        }
    }

    static int writeFileIo(void* opaque, std::uint8_t* bytes, int count) {
        const OutputResult wrote =
            static_cast<OutputFile*>(opaque)->write(bytes, static_cast<std::size_t>(count));
        return wrote ? count : AVERROR(wrote.error);
    }

    static std::int64_t seekFileIo(void* opaque, std::int64_t offset, int whence) {
        const int fd = static_cast<OutputFile*>(opaque)->fd();
        if ((whence & AVSEEK_SIZE) != 0) {
            struct stat status {};
            return fstat(fd, &status) == 0 ? status.st_size : AVERROR(errno);
        }
        const off_t at = lseek(fd, offset, whence & ~AVSEEK_FORCE);
        return at >= 0 ? at : AVERROR(errno);
    }

    bool writePackets(AVCodecContext* codec, AVStream* stream) {
        for (;;) {
            const int got = avcodec_receive_packet(codec, packet.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) {
                return true;
            }
            if (got < 0) {
                return fail("cannot encode", got);
            }
            const std::int64_t frame = packet->pts;
            av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
            if (stream == videoStream) {
                // To the next frame's time, both rounded as the times are: the track's length
                // comes out to the millisecond.
                packet->duration =
                    av_rescale_q(frame + 1, codec->time_base, stream->time_base) - packet->pts;
            }
            packet->stream_index = stream->index;
            if (!writePacket(packet.get())) {
                return false;
            }
        }
    }

    bool writePacket(AVPacket* coded) {
        const int written = av_interleaved_write_frame(format, coded);
        if (written < 0) {
            return fail("cannot write " + path, written);
        }
        if (format->pb->error < 0) {
            return fail("cannot write " + path, format->pb->error);
        }
        // Every packet muxed is flushed: the file holds all it was given.
        wholeBytes = avio_tell(format->pb);
        return true;
    }

    // A recording whose write failed: the file closed and cut back to what it took whole, which
    // ends with a cluster the muxer finished. False when that is no more than the header.
    bool keepWhatIsWhole() {
        if (job != VideoJob::Recording || videoFormat != VideoFormat::Matroska ||
            format == nullptr || format->pb == nullptr || wholeBytes <= headerBytes) {
            return false;
        }
        closeFileIo(); // its last flush fails too, or is cut off here
        if (!output.replaces() || ::ftruncate(output.fd(), wholeBytes) != 0) {
            return false;
        }
        // Without them the file still plays; a player just cannot tell its length.
        markLength(output.fd(), headerBytes, wholeBytes,
                   1000.0 * kVideoRateDenominator / kVideoRateNumerator);
        return true;
    }

    bool encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
        // A null frame tells the encoder that no more will come, and writePackets then drains what
        // it still holds.
        const int sent = avcodec_send_frame(codec, frame);
        if (sent < 0) {
            return fail("cannot encode", sent);
        }
        return writePackets(codec, stream);
    }

    // The file's video track, as context codes it.
    bool addVideoStream(const AVCodecContext* context) {
        videoStream = avformat_new_stream(format, nullptr);
        if (videoStream == nullptr) {
            return fail("cannot add the video track");
        }
        videoStream->time_base = context->time_base;
        // Matroska would keep the rate as a frame's length in whole nanoseconds, which reads back
        // as 19001/317; without it, a reader takes the rate from the frames' times.
        if (videoFormat == VideoFormat::Mp4) {
            videoStream->avg_frame_rate = context->framerate;
            videoStream->r_frame_rate = context->framerate;
        }
        avcodec_parameters_from_context(videoStream->codecpar, context);
        return true;
    }

    // The file's sound track, as context codes it, and the frame its sound goes in.
    bool addSoundStream(const AVCodecContext* context) {
        audioStream = avformat_new_stream(format, nullptr);
        if (audioStream == nullptr) {
            return fail("cannot add the sound track");
        }
        audioStream->time_base = context->time_base;
        avcodec_parameters_from_context(audioStream->codecpar, context);
        sound.reset(av_frame_alloc());
        return true;
    }

    // A new buffer in sound for sampleFrames of the sound encoder's samples.
    bool makeSoundFrame(int sampleFrames) {
        const AVCodecContext* context = audio.get();
        av_frame_unref(sound.get());
        sound->format = context->sample_fmt;
        sound->sample_rate = context->sample_rate;
        av_channel_layout_copy(&sound->ch_layout, &context->ch_layout);
        sound->nb_samples = sampleFrames;
        if (const int buffered = av_frame_get_buffer(sound.get(), 0); buffered < 0) {
            return fail("cannot make a sound frame", buffered);
        }
        return true;
    }

    bool openVideo() {
        const bool globalHeader = (format->oformat->flags & AVFMT_GLOBALHEADER) != 0;
        const VideoLanePlan plan = videoLanePlan(scale, job, std::thread::hardware_concurrency());
        for (int i = plan.lanes; i > 0; --i) {
            lanes.push_back(std::make_unique<VideoLane>());
            if (const int opened = lanes.back()->open(scale, plan.threadsPerLane, globalHeader);
                opened < 0) {
                return fail("cannot start the FFV1 encoder", opened);
            }
        }
        return addVideoStream(lanes.front()->context());
    }

    // A frame's time in the file's time base: rounded there, so lengths summed give the times.
    std::int64_t streamTime(std::int64_t frame) const {
        return av_rescale_q(frame, lanes.front()->context()->time_base, videoStream->time_base);
    }

    // The held picture into the file, shown until endFrame (Matroska keeps that length only as
    // the track's, for its last picture).
    bool writeHeld(std::int64_t endFrame) {
        AVPacket* held = heldPicture.get();
        held->pts = held->dts = streamTime(heldFrame);
        held->duration = streamTime(endFrame) - held->pts;
        held->stream_index = videoStream->index;
        const bool written = writePacket(held);
        heldPicture.reset();
        return written;
    }

    // The lane's frame, waited for, held in place of the picture before it, which goes in.
    bool writeLane(VideoLane& lane) {
        std::vector<PacketPointer> packets;
        if (const int coded = lane.wait(packets); coded < 0) {
            return fail("cannot encode", coded);
        }
        for (PacketPointer& coded : packets) {
            if (heldPicture != nullptr && !writeHeld(coded->pts)) {
                return false;
            }
            heldFrame = coded->pts; // in frames, the lane's time base
            heldPicture = std::move(coded);
        }
        return true;
    }

    // A frame the same as the one before lengthens the held picture. A still screen gets the
    // picture's bytes again each second, so the file never holds a picture back for long: the
    // sound waits for it to be interleaved, and a recording cut short loses it.
    bool writeRepeat(std::int64_t pts) {
        if (heldPicture == nullptr) {
            return fail("cannot encode: a repeat with no frame before it");
        }
        const std::int64_t longest = pts < kFramesWrittenWhole ? 1 : kLongestHeldFrames;
        return pts - heldFrame < longest || writeHeldAgainAt(pts);
    }

    // The held picture into the file, and its bytes held again from frame pts: every picture
    // is a key frame, coded by its bytes alone.
    bool writeHeldAgainAt(std::int64_t pts) {
        PacketPointer again(av_packet_clone(heldPicture.get()));
        if (again == nullptr) {
            return fail("cannot encode: out of memory");
        }
        if (!writeHeld(pts)) {
            return false;
        }
        heldPicture = std::move(again);
        heldFrame = pts;
        return true;
    }

    // The oldest frame not yet in the file.
    bool writeOldest() {
        // Writing strictly from the front keeps the file in frame order, and it means lastPicture
        // belongs to the frame just before when a repeat's turn comes. May block until a lane is
        // done.
        const Pending oldest = pending.front();
        pending.pop_front();
        return oldest.lane < 0 ? writeRepeat(oldest.pts) : writeLane(*lanes[oldest.lane]);
    }

    // A frame the same as the one before is not coded again.
    bool addPicture(const std::uint8_t* pixels, const std::uint8_t* palette) {
        const auto pts = static_cast<std::int64_t>(frames);
        // Comparing with the last coded picture is enough, as any repeats since then were equal to
        // it. The palette counts too: a fade changes the picture while the indices stay the same.
        const bool repeat = frames > 0 &&
                            std::equal(pixels, pixels + kCapturePixels, lastPixels.begin()) &&
                            std::equal(palette, palette + 768, lastPalette.begin());
        if (repeat) {
            pending.push_back(Pending{-1, pts});
            // Repeats wait behind the frames still coded, costing nothing but their place.
            while (pending.size() > kMaxPendingFrames) {
                if (!writeOldest()) {
                    return false;
                }
            }
            return true;
        }
        // With 8 lanes, coded pictures 0 to 7 fill lanes 0 to 7 and picture 8 returns to lane 0.
        const int index = static_cast<int>(nextLane++ % lanes.size());
        VideoLane& lane = *lanes[index];
        // A busy lane's frame is still in pending, so writing from the front reaches it and wait()
        // frees the lane. This also limits the coded frames in flight to the number of lanes.
        while (lane.busy()) {
            if (!writeOldest()) {
                return false;
            }
        }
        lane.start(pixels, palette, pts);
        pending.push_back(Pending{index, pts});
        lastPixels.assign(pixels, pixels + kCapturePixels);
        lastPalette.assign(palette, palette + 768);
        return true;
    }

    // Every frame not yet in the file, oldest first. Matroska keeps a time for each picture and
    // no length, so the last frame has a picture of its own: the file shows when it ends.
    bool writeLanes() {
        while (!pending.empty()) {
            if (!writeOldest()) {
                return false;
            }
        }
        if (heldPicture == nullptr) {
            return true;
        }
        const auto end = static_cast<std::int64_t>(frames);
        return (heldFrame == end - 1 || writeHeldAgainAt(end - 1)) && writeHeld(end);
    }

    // The one encoder of a lossy format, with the settings pixel art wants of it.
    bool openCodedVideo() {
        const bool mp4 = videoFormat == VideoFormat::Mp4;
        const char* name = mp4 ? "libx264" : "libvpx-vp9";
        const AVCodec* codec = avcodec_find_encoder_by_name(name);
        if (codec == nullptr) {
            return fail(std::string("FFmpeg has no ") + name + " encoder");
        }
        codedVideo.reset(avcodec_alloc_context3(codec));
        AVCodecContext* context = codedVideo.get();
        context->width = kCaptureWidth * scale;
        context->height = kCaptureHeight * scale;
        context->pix_fmt = AV_PIX_FMT_YUV420P;
        context->time_base = AVRational{kVideoRateDenominator, kVideoRateNumerator};
        context->framerate = AVRational{kVideoRateNumerator, kVideoRateDenominator};
        context->color_range = AVCOL_RANGE_MPEG;
        context->colorspace = AVCOL_SPC_BT709;
        context->color_primaries = AVCOL_PRI_BT709;
        context->color_trc = AVCOL_TRC_BT709;
        // Each of x264's frame threads holds pictures of its own: a few keep memory bounded.
        context->thread_count =
            std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxCodedThreads);
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        if (mp4) {
            av_dict_set(&options, "preset", "medium", 0);
            av_dict_set(&options, "crf", "18", 0);
        } else {
            context->bit_rate = 0; // quality alone decides
            av_dict_set(&options, "crf", "32", 0);
            av_dict_set(&options, "row-mt", "1", 0);
            av_dict_set(&options, "deadline", "good", 0);
            av_dict_set(&options, "cpu-used", "4", 0);
        }
        const int opened = avcodec_open2(context, codec, &options);
        av_dict_free(&options);
        if (opened < 0) {
            return fail(std::string("cannot start the ") + name + " encoder", opened);
        }
        if (const int buffered = makePicture(picture, context); buffered < 0) {
            return fail("cannot make a picture", buffered);
        }
        chroma = chromaColumns(scale);
        return addVideoStream(context);
    }

    bool addCodedPicture(const std::uint8_t* pixels, const std::uint8_t* palette) {
        // The encoder may still hold the picture it was sent; then this one is drawn anew.
        if (const int writable = av_frame_make_writable(picture.get()); writable < 0) {
            return fail("cannot make a picture", writable);
        }
        drawYuvPicture(picture.get(), scale, chroma, pixels, palette);
        picture->pts = static_cast<std::int64_t>(frames);
        return encode(codedVideo.get(), videoStream, picture.get());
    }

    // AAC in the kit's rate when it is one of AAC's, else 48,000 Hz; Opus in 48,000 Hz alone.
    bool openCodedAudio() {
        const bool mp4 = videoFormat == VideoFormat::Mp4;
        const AVCodec* codec =
            mp4 ? avcodec_find_encoder(AV_CODEC_ID_AAC) : avcodec_find_encoder_by_name("libopus");
        if (codec == nullptr) {
            return fail(mp4 ? "FFmpeg has no AAC encoder" : "FFmpeg has no libopus encoder");
        }
        constexpr int kSharedRateHz = 48000;
        int rate = kSharedRateHz;
        if (mp4) {
            for (const int* r = codec->supported_samplerates; r != nullptr && *r != 0; ++r) {
                if (*r == static_cast<int>(audioFormat.rateHz)) {
                    rate = *r;
                }
            }
        }
        audio.reset(avcodec_alloc_context3(codec));
        AVCodecContext* context = audio.get();
        context->sample_fmt =
            codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        context->sample_rate = rate;
        av_channel_layout_default(&context->ch_layout, audioFormat.channels);
        context->bit_rate = audioFormat.channels == 1 ? 96000 : 160000;
        context->time_base = AVRational{1, rate};
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (const int opened = avcodec_open2(context, codec, nullptr); opened < 0) {
            return fail("cannot start the sound encoder", opened);
        }
        AVChannelLayout layout{};
        av_channel_layout_default(&layout, audioFormat.channels);
        const int made = swr_alloc_set_opts2(&resampler, &context->ch_layout, context->sample_fmt,
                                             rate, &layout, AV_SAMPLE_FMT_S16,
                                             static_cast<int>(audioFormat.rateHz), 0, nullptr);
        av_channel_layout_uninit(&layout);
        if (made < 0 || swr_init(resampler) < 0) {
            return fail("cannot resample the sound", made);
        }
        soundQueue = av_audio_fifo_alloc(context->sample_fmt, audioFormat.channels,
                                         std::max(context->frame_size, 1) * 2);
        if (soundQueue == nullptr) {
            return fail("cannot resample the sound: out of memory");
        }
        return addSoundStream(context);
    }

    // Resamples sampleFrames interleaved 16-bit samples (none: what the resampler holds) into
    // the queue, and encodes every whole frame; at the end, the short last one too.
    bool addCodedSamples(const std::int16_t* samples, int sampleFrames, bool last) {
        AVCodecContext* context = audio.get();
        const int room = swr_get_out_samples(resampler, sampleFrames);
        if (room > resampledRoom) {
            freeResampled();
            if (av_samples_alloc_array_and_samples(&resampled, nullptr, audioFormat.channels, room,
                                                   context->sample_fmt, 0) < 0) {
                return fail("cannot resample the sound: out of memory");
            }
            resampledRoom = room;
        }
        if (room > 0) {
            const auto* in = reinterpret_cast<const std::uint8_t*>(samples);
            const int got = swr_convert(resampler, resampled, room,
                                        samples != nullptr ? &in : nullptr, sampleFrames);
            const int queued =
                got > 0 ? av_audio_fifo_write(soundQueue, reinterpret_cast<void**>(resampled), got)
                        : got;
            if (got < 0 || queued < got) {
                return fail("cannot resample the sound", got < 0 ? got : AVERROR(ENOMEM));
            }
        }
        const int frameSize = context->frame_size > 0 ? context->frame_size : 1024;
        while (av_audio_fifo_size(soundQueue) >= frameSize ||
               (last && av_audio_fifo_size(soundQueue) > 0)) {
            const int count = std::min(frameSize, av_audio_fifo_size(soundQueue));
            // A short last frame is filled out with silence for an encoder that wants whole ones.
            const bool shortAllowed =
                (context->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;
            if (!makeSoundFrame(shortAllowed ? count : frameSize)) {
                return false;
            }
            av_samples_set_silence(sound->data, 0, sound->nb_samples, audioFormat.channels,
                                   context->sample_fmt);
            av_audio_fifo_read(soundQueue, reinterpret_cast<void**>(sound->data), count);
            sound->pts = samplesEncoded;
            samplesEncoded += sound->nb_samples;
            if (!encode(context, audioStream, sound.get())) {
                return false;
            }
        }
        return true;
    }

    // The finished file may have to be read back (MP4 moves its index before the pictures):
    // through a reader of its own over the output's descriptor, as the file may have no name yet.
    struct ReadBack {
        int fd;
        std::int64_t at = 0;
    };

    static int readBack(void* opaque, std::uint8_t* bytes, int count) {
        auto* back = static_cast<ReadBack*>(opaque);
        const ssize_t got = ::pread(back->fd, bytes, static_cast<std::size_t>(count), back->at);
        if (got < 0) {
            return AVERROR(errno);
        }
        back->at += got;
        return got > 0 ? static_cast<int>(got) : AVERROR_EOF;
    }

    static std::int64_t seekBack(void* opaque, std::int64_t offset, int whence) {
        auto* back = static_cast<ReadBack*>(opaque);
        struct stat status {};
        if (fstat(back->fd, &status) != 0) {
            return AVERROR(errno);
        }
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return status.st_size;
        case SEEK_SET:
            back->at = offset;
            break;
        case SEEK_CUR:
            back->at += offset;
            break;
        case SEEK_END:
            back->at = status.st_size + offset;
            break;
        default:
            return AVERROR(EINVAL);
        }
        return back->at;
    }

    static int openReadBack(AVFormatContext* context, AVIOContext** pb, const char*, int flags,
                            AVDictionary**) {
        if ((flags & AVIO_FLAG_WRITE) != 0) {
            return AVERROR(EPERM);
        }
        const auto* self = static_cast<const State*>(context->opaque);
        auto* buffer = static_cast<unsigned char*>(av_malloc(kFileIoBufferBytes));
        auto* back = new (std::nothrow) ReadBack{self->output.fd()};
        *pb = buffer != nullptr && back != nullptr
                  ? avio_alloc_context(buffer, kFileIoBufferBytes, 0, back, readBack, nullptr,
                                       seekBack)
                  : nullptr;
        if (*pb == nullptr) {
            av_free(buffer);
            delete back;
            return AVERROR(ENOMEM);
        }
        return 0;
    }

    static int closeReadBack(AVFormatContext*, AVIOContext* pb) {
        delete static_cast<ReadBack*>(pb->opaque);
        av_freep(&pb->buffer);
        avio_context_free(&pb);
        return 0;
    }

    bool openAudio() {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_FLAC);
        if (codec == nullptr) {
            return fail("FFmpeg has no FLAC encoder");
        }
        audio.reset(avcodec_alloc_context3(codec));
        AVCodecContext* context = audio.get();
        // 8-bit sound goes in 16-bit samples, shifted: nothing is lost.
        context->sample_fmt = AV_SAMPLE_FMT_S16;
        context->sample_rate = static_cast<int>(audioFormat.rateHz);
        av_channel_layout_default(&context->ch_layout, audioFormat.channels);
        context->time_base = AVRational{1, context->sample_rate};
        context->flags |= AV_CODEC_FLAG_BITEXACT;
        if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
            context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        const int opened = avcodec_open2(context, codec, nullptr);
        if (opened < 0) {
            return fail("cannot start the FLAC encoder", opened);
        }
        return addSoundStream(context);
    }

    bool encodeSound(const std::int16_t* samples, int sampleFrames) {
        AVCodecContext* context = audio.get();
        if (!makeSoundFrame(sampleFrames)) {
            return false;
        }
        std::memcpy(sound->data[0], samples,
                    static_cast<std::size_t>(sampleFrames) * audioFormat.channels *
                        sizeof(std::int16_t));
        sound->pts = samplesEncoded;
        samplesEncoded += sampleFrames;
        return encode(context, audioStream, sound.get());
    }

    // Queues samples and encodes every whole sound frame they make.
    bool addSamples(const std::uint8_t* bytes, std::size_t sampleFrames) {
        const std::size_t count = sampleFrames * audioFormat.channels;
        if (audioFormat.bitsPerSample == 8) {
            for (std::size_t i = 0; i < count; ++i) {
                pendingSamples.push_back(static_cast<std::int16_t>((bytes[i] - 128) * 256));
            }
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                pendingSamples.push_back(static_cast<std::int16_t>(readLe16(bytes + 2 * i)));
            }
        }
        if (videoFormat != VideoFormat::Matroska) {
            const bool added =
                addCodedSamples(pendingSamples.data(), static_cast<int>(sampleFrames), false);
            pendingSamples.clear();
            return added;
        }
        const std::size_t frameSamples =
            static_cast<std::size_t>(audio->frame_size) * audioFormat.channels;
        std::size_t used = 0;
        while (pendingSamples.size() - used >= frameSamples) {
            if (!encodeSound(pendingSamples.data() + used, audio->frame_size)) {
                return false;
            }
            used += frameSamples;
        }
        pendingSamples.erase(pendingSamples.begin(),
                             pendingSamples.begin() + static_cast<std::ptrdiff_t>(used));
        return true;
    }
};

// Defined here because the unique_ptr needs the complete State to destroy it, and the header only
// declares it.
VideoWriter::VideoWriter() = default;
VideoWriter::~VideoWriter() = default;

bool VideoWriter::tracksStarted() const {
    return state_ != nullptr && state_->headerWritten;
}

bool VideoWriter::good() const {
    return state_ != nullptr && state_->output.isOpen() && state_->error.empty();
}

const std::string& VideoWriter::error() const {
    // Static, because the function returns a reference that must outlive the call.
    static const std::string none;
    return state_ != nullptr ? state_->error : none;
}

std::uint64_t VideoWriter::framesWritten() const {
    // Counts frames accepted, some of which may still be waiting in lanes. The number stays
    // readable after closing, until the next open().
    return state_ != nullptr ? state_->frames : 0;
}

bool VideoWriter::open(const std::string& path, int scale, VideoJob job) {
    state_ = std::make_unique<State>();
    State& s = *state_;
    s.path = path;
    s.scale = scale;
    s.job = job;
    // The encoders' own statistics would run into the progress line; failures come as error().
    av_log_set_level(AV_LOG_ERROR);
    if (scale < 1 || scale > kMaxVideoScale) {
        return s.fail("the scale must be 1 to " + std::to_string(kMaxVideoScale));
    }
    // Under the output rule, so a failed run leaves no half file under path.
    if (const OutputResult opened = s.output.open(path); !opened) {
        return s.fail("cannot create " + path + ": " + opened.reason);
    }
    return true;
}

bool VideoWriter::startTracks(std::optional<AudioFormat> audio) {
    if (!good() || tracksStarted()) {
        return false;
    }
    State& s = *state_;
    const std::string& path = s.path;
    const std::optional<VideoFormat> chosen = videoFormatOf(path);
    if (!chosen) {
        return s.fail(path + ": unknown video format (" + kVideoFormatsHint + ")");
    }
    s.videoFormat = *chosen;
    const bool lossless = s.videoFormat == VideoFormat::Matroska;
    if (audio && ((audio->channels != 1 && audio->channels != 2) ||
                  (audio->bitsPerSample != 8 && audio->bitsPerSample != 16) || audio->rateHz == 0 ||
                  audio->rateHz > 655350)) {
        return s.fail(lossless ? "a sound format FLAC cannot hold"
                               : "a sound format the file cannot hold");
    }
    const char* muxer = lossless ? "matroska" : s.videoFormat == VideoFormat::Mp4 ? "mp4" : "webm";
    const int allocated = avformat_alloc_output_context2(&s.format, nullptr, muxer, path.c_str());
    if (allocated < 0 || s.format == nullptr) {
        return s.fail(std::string("cannot make a file of ") + muxer, allocated);
    }
    s.packet.reset(av_packet_alloc());
    if (!(lossless ? s.openVideo() : s.openCodedVideo())) {
        return false;
    }
    if (audio) {
        s.audioFormat = *audio;
        if (!(lossless ? s.openAudio() : s.openCodedAudio())) {
            return false;
        }
    }
    if (!s.openFileIo()) {
        return false;
    }
    // Same run, same bytes: no random track identities, no library versions in the file.
    s.format->flags |= AVFMT_FLAG_BITEXACT;
    s.format->flush_packets = 1;
    AVDictionary* options = nullptr;
    if (s.videoFormat != VideoFormat::Mp4) {
        av_dict_set_int(&options, "cluster_time_limit", kClusterMilliseconds, 0);
        av_dict_set_int(&options, "cluster_size_limit", kClusterBytes, 0);
    } else {
        // The index first, so a player starts before the whole file is there.
        av_dict_set(&options, "movflags", "+faststart", 0);
        s.format->opaque = &s;
        s.format->io_open = State::openReadBack;
        s.format->io_close2 = State::closeReadBack;
    }
    const int header = avformat_write_header(s.format, &options);
    av_dict_free(&options);
    if (header < 0) {
        return s.fail("cannot write " + path, header);
    }
    avio_flush(s.format->pb);
    if (s.format->pb->error < 0) {
        return s.fail("cannot write " + path, s.format->pb->error);
    }
    s.headerBytes = s.wholeBytes = avio_tell(s.format->pb);
    s.headerWritten = true;
    return true;
}

bool VideoWriter::addFrame(const std::uint8_t* pixels, const std::uint8_t* palette,
                           const std::uint8_t* samples, std::size_t sampleFrames) {
    if (!good() || !tracksStarted()) {
        return false;
    }
    State& s = *state_;
    const bool added = s.videoFormat == VideoFormat::Matroska ? s.addPicture(pixels, palette)
                                                              : s.addCodedPicture(pixels, palette);
    if (!added) {
        return false;
    }
    ++s.frames;
    if (s.audio != nullptr && sampleFrames > 0 && !s.addSamples(samples, sampleFrames)) {
        return false;
    }
    return true;
}

bool VideoWriter::finish() {
    if (state_ == nullptr || !state_->output.isOpen()) {
        return false;
    }
    State& s = *state_;
    if (!tracksStarted() && s.error.empty()) {
        startTracks(std::nullopt);
    }
    bool ok = s.error.empty();
    const bool lossless = s.videoFormat == VideoFormat::Matroska;
    if (ok && s.audio != nullptr && !lossless) {
        ok = s.addCodedSamples(nullptr, 0, true);
    } else if (ok && s.audio != nullptr && !s.pendingSamples.empty()) {
        // The last sound frame may be short.
        ok = s.encodeSound(s.pendingSamples.data(),
                           static_cast<int>(s.pendingSamples.size() / s.audioFormat.channels));
        s.pendingSamples.clear();
    }
    ok = ok && (lossless ? s.writeLanes() : s.encode(s.codedVideo.get(), s.videoStream, nullptr));
    if (ok && s.audio != nullptr) {
        ok = s.encode(s.audio.get(), s.audioStream, nullptr);
    }
    if (ok) {
        const int trailer = av_write_trailer(s.format);
        if (trailer < 0) {
            ok = s.fail("cannot write " + s.path, trailer);
        }
    }
    if (ok) {
        avio_flush(s.format->pb);
        if (s.format->pb->error < 0) {
            ok = s.fail("cannot write " + s.path, s.format->pb->error);
        }
        s.closeFileIo();
    }
    // A recording whose write failed keeps what it took whole, under its name.
    bool named = ok || s.keepWhatIsWhole();
    if (named) {
        if (const OutputResult committed = s.output.commit(); !committed) {
            named = s.fail("cannot write " + s.path + ": " + committed.reason);
        }
    }
    s.close();
    s.headerWritten = false;
    return ok && named;
}

void VideoWriter::abandon() {
    if (state_ != nullptr) {
        // The error text and frame count survive, but good() is false from here until another
        // open().
        state_->close();
        state_->headerWritten = false;
    }
}
