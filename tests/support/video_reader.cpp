/*
 * Decodes a recorded file in one pass and fills a DecodedVideo with track data, chosen frames as
 * RGB and all the sound it can convert. Packets go by stream index to one of two decoders, and
 * drain passes what comes out to the picture or the sound path. A picture's length is known only
 * when the next one arrives, so ShownPicture holds it back until then. At the end both decoders
 * are flushed, and the last picture is taken separately.
 */
#include "support/video_reader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Owns its codec context. A failed or skipped openDecoder may leave context null, which
// avcodec_free_context accepts.
struct Decoder {
    AVCodecContext* context = nullptr;
    int stream = -1;
    ~Decoder() { avcodec_free_context(&context); }
};

// False when the file has no such track, no decoder is found for it or the decoder will not open;
// name may already be set in the last case.
bool openDecoder(AVFormatContext* format, AVMediaType type, Decoder& decoder, std::string& name) {
    const AVCodec* codec = nullptr;
    decoder.stream = av_find_best_stream(format, type, -1, -1, &codec, 0);
    if (decoder.stream < 0 || codec == nullptr) {
        return false;
    }
    name = codec->name;
    decoder.context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder.context, format->streams[decoder.stream]->codecpar);
    return avcodec_open2(decoder.context, codec, nullptr) == 0;
}

std::vector<std::uint8_t> rgbOf(const AVFrame* frame) {
    // The buffer starts as zeros, so a frame in a pixel format other than the two handled below
    // comes back black.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(frame->width) * frame->height * 3);
    for (int y = 0; y < frame->height; ++y) {
        // Rows are linesize bytes apart, which can be more than the width needs; the signed type
        // also allows a negative step.
        const std::uint8_t* row =
            frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
        for (int x = 0; x < frame->width; ++x) {
            std::uint8_t* out = rgb.data() + (static_cast<std::size_t>(y) * frame->width + x) * 3;
            if (frame->format == AV_PIX_FMT_BGR0) {
                out[0] = row[4 * x + 2];
                out[1] = row[4 * x + 1];
                out[2] = row[4 * x];
            } else if (frame->format == AV_PIX_FMT_YUV420P) {
                // Limited range puts black at 16 and white at 235: (235 - 16) / 219 = 1, which
                // becomes 255.
                const double luma = (row[x] - 16) / 219.0;
                // Each colour sample covers 2 x 2 pixels, so pixels (2, 2) and (3, 3) both read
                // sample (1, 1). The value 128 stands for no colour and maps to 0.
                const double u =
                    (frame->data[1]
                                [static_cast<std::ptrdiff_t>(y / 2) * frame->linesize[1] + x / 2] -
                     128) /
                    224.0;
                const double v =
                    (frame->data[2]
                                [static_cast<std::ptrdiff_t>(y / 2) * frame->linesize[2] + x / 2] -
                     128) /
                    224.0;
                const double rgb[3] = {luma + 1.5748 * v, luma - 0.1873 * u - 0.4681 * v,
                                       luma + 1.8556 * u};
                for (int c = 0; c < 3; ++c) {
                    // Some YUV combinations lie outside RGB, so the result is clamped before it is
                    // narrowed to a byte.
                    out[c] =
                        static_cast<std::uint8_t>(std::clamp(std::lround(rgb[c] * 255), 0L, 255L));
                }
            }
        }
    }
    return rgb;
}

// The picture shown last, kept until the next one tells which frames it covers.
struct ShownPicture {
    AVFrame* picture = nullptr;
    std::uint64_t number = 0; // its first frame, from 1
    ~ShownPicture() { av_frame_free(&picture); }
};

// The kept frames from the shown picture's first up to (not with) frame until.
void takeShownFrames(const ShownPicture& shown, std::uint64_t until,
                     const std::set<std::uint64_t>& keep, DecodedVideo& video) {
    // With a picture first shown at frame 3, until 6 and keep {1, 4, 5, 6}, this adds frames 4 and
    // 5 with the same pixels. Frame 6 belongs to the next picture.
    for (auto k = keep.lower_bound(shown.number); k != keep.end() && *k < until; ++k) {
        video.frames.push_back(rgbOf(shown.picture));
        video.frameNumbers.push_back(*k);
    }
}

void takeVideoFrame(const AVFrame* frame, AVRational timeBase, const std::set<std::uint64_t>& keep,
                    ShownPicture& shown, DecodedVideo& video) {
    const double seconds =
        static_cast<double>(frame->best_effort_timestamp) * timeBase.num / timeBase.den;
    video.pictureSeconds.push_back(seconds);
    // Times become frame positions relative to the first picture. One shown 0.050 s later is at
    // 2.997, rounded to 3, so its number is 4 and the picture before it covers frames 1 to 3.
    const double frames = (seconds - video.pictureSeconds.front()) * 60000 / 1001;
    const std::uint64_t number = static_cast<std::uint64_t>(std::max(0L, std::lround(frames))) + 1;
    if (shown.picture != nullptr) {
        // The old picture must be written out before it is replaced below, since this is the first
        // moment its end is known.
        takeShownFrames(shown, number, keep, video);
    }
    av_frame_free(&shown.picture);
    // The clone holds its own reference to the pixels, so they outlive the av_frame_unref in
    // drain.
    shown.picture = av_frame_clone(frame);
    shown.number = number;
    video.frameCount = number;
}

void takeSoundFrame(const AVFrame* frame, DecodedVideo& video) {
    const int channels = frame->ch_layout.nb_channels;
    if (frame->format == AV_SAMPLE_FMT_S16) {
        const auto* samples = reinterpret_cast<const std::int16_t*>(frame->data[0]);
        video.samples.insert(video.samples.end(), samples, samples + frame->nb_samples * channels);
    } else if (frame->format == AV_SAMPLE_FMT_FLT || frame->format == AV_SAMPLE_FMT_FLTP) {
        // Planar sound has one plane per channel, packed sound has all channels in turn in the
        // first plane; both are stored interleaved.
        const bool planar = frame->format == AV_SAMPLE_FMT_FLTP;
        for (int i = 0; i < frame->nb_samples; ++i) {
            for (int c = 0; c < channels; ++c) {
                const float value =
                    planar ? reinterpret_cast<const float*>(frame->extended_data[c])[i]
                           : reinterpret_cast<const float*>(frame->data[0])[i * channels + c];
                // Full scale 1.0 gives 32768, one more than 16 bits hold, and is clamped to 32767.
                video.samples.push_back(static_cast<std::int16_t>(
                    std::clamp(std::lround(value * 32768.0), -32768L, 32767L)));
            }
        }
    }
}

void drain(Decoder& decoder, AVFrame* frame, AVRational timeBase, bool isVideo,
           const std::set<std::uint64_t>& keep, ShownPicture& shown, DecodedVideo& video) {
    // A packet may yield no frame or several, so frames are taken until the decoder wants more
    // input or has ended.
    while (avcodec_receive_frame(decoder.context, frame) == 0) {
        if (isVideo) {
            takeVideoFrame(frame, timeBase, keep, shown, video);
        } else {
            takeSoundFrame(frame, video);
        }
        av_frame_unref(frame);
    }
}

} // namespace

DecodedVideo decodeVideo(const std::filesystem::path& file, const std::set<std::uint64_t>& keep) {
    DecodedVideo video;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) != 0) {
        video.error = "cannot open " + file.string();
        return video;
    }
    // Closes the file on every return below. The decoders are declared later and so are freed
    // first.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> closer(
        format, [](AVFormatContext* f) { avformat_close_input(&f); });
    if (avformat_find_stream_info(format, nullptr) < 0) {
        video.error = "no stream information";
        return video;
    }
    video.container = format->iformat->name;
    Decoder pictures, sound;
    if (!openDecoder(format, AVMEDIA_TYPE_VIDEO, pictures, video.videoCodec)) {
        video.error = "no video track";
        return video;
    }
    const AVStream* stream = format->streams[pictures.stream];
    video.width = stream->codecpar->width;
    video.height = stream->codecpar->height;
    video.rateNumerator = stream->r_frame_rate.num;
    video.rateDenominator = stream->r_frame_rate.den;
    video.averageNumerator = stream->avg_frame_rate.num;
    video.averageDenominator = stream->avg_frame_rate.den;
    if (const char* name =
            av_get_pix_fmt_name(static_cast<AVPixelFormat>(stream->codecpar->format))) {
        video.pixelFormat = name;
    }
    const AVRational pictureBase = stream->time_base;
    // A file without sound is no error: the sound fields just keep their defaults.
    const bool hasSound = openDecoder(format, AVMEDIA_TYPE_AUDIO, sound, video.audioCodec);
    if (hasSound) {
        video.sampleRate = sound.context->sample_rate;
        video.channels = sound.context->ch_layout.nb_channels;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    ShownPicture shown;
    while (av_read_frame(format, packet) == 0) {
        if (packet->stream_index == pictures.stream) {
            avcodec_send_packet(pictures.context, packet);
            drain(pictures, frame, pictureBase, true, keep, shown, video);
        } else if (hasSound && packet->stream_index == sound.stream) {
            avcodec_send_packet(sound.context, packet);
            drain(sound, frame, pictureBase, false, keep, shown, video);
        }
        av_packet_unref(packet);
    }
    // A null packet tells the decoder that the input has ended, which releases the pictures it was
    // still holding back.
    avcodec_send_packet(pictures.context, nullptr);
    drain(pictures, frame, pictureBase, true, keep, shown, video);
    if (hasSound) {
        avcodec_send_packet(sound.context, nullptr);
        drain(sound, frame, pictureBase, false, keep, shown, video);
    }
    if (shown.picture != nullptr) {
        // No later picture sets an end, so until is one past its own number.
        takeShownFrames(shown, shown.number + 1, keep, video); // the last shows one frame
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    // Set last, so the early returns leave it false with error filled in.
    video.opened = true;
    return video;
}
