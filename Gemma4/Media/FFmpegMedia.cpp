#include "Gemma4/Media/FFmpegMedia.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <limits>
#include <memory>

namespace tessary::gemma4::media {
namespace {

struct FormatCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameCloser {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketCloser {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScalerCloser {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};

using Format = std::unique_ptr<AVFormatContext, FormatCloser>;
using Codec = std::unique_ptr<AVCodecContext, CodecCloser>;
using Frame = std::unique_ptr<AVFrame, FrameCloser>;
using Packet = std::unique_ptr<AVPacket, PacketCloser>;

Format openFile(const std::filesystem::path& file) {
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  AVFormatContext* context = nullptr;
  const int opened = avformat_open_input(&context, file.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) throw MediaReadError("cannot open " + file.string());
  Format format(context);
  if (avformat_find_stream_info(context, nullptr) < 0) throw MediaReadError("cannot read " + file.string());
  return format;
}

struct VideoStream {
  int index = -1;
  Codec codec;
};

VideoStream openVideoStream(AVFormatContext* format) {
  const AVCodec* decoder = nullptr;
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (index < 0 || !decoder) throw MediaReadError("no video stream");
  Codec codec(avcodec_alloc_context3(decoder));
  if (!codec || avcodec_parameters_to_context(codec.get(), format->streams[index]->codecpar) < 0 ||
      avcodec_open2(codec.get(), decoder, nullptr) < 0)
    throw MediaReadError("cannot open the video decoder");
  return VideoStream{index, std::move(codec)};
}

// The frame as RGB, alpha laid over black.
RGBImage toRGB(const AVFrame* frame) {
  std::unique_ptr<SwsContext, ScalerCloser> scaler(
      sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
                     frame->height, AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr));
  if (!scaler) throw MediaReadError("cannot convert the picture");
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(frame->width) * frame->height * 4);
  std::uint8_t* planes[4] = {rgba.data(), nullptr, nullptr, nullptr};
  int strides[4] = {frame->width * 4, 0, 0, 0};
  sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
  RGBImage image{frame->width, frame->height, std::vector<std::uint8_t>(rgba.size() / 4 * 3)};
  for (std::size_t i = 0, n = rgba.size() / 4; i < n; ++i) {
    const unsigned alpha = rgba[i * 4 + 3];
    for (int c = 0; c < 3; ++c) image.rgb[i * 3 + c] = static_cast<std::uint8_t>((rgba[i * 4 + c] * alpha + 127) / 255);
  }
  return image;
}

RGBImage rotated(const RGBImage& image, int quarterTurnsClockwise) {
  const int turns = ((quarterTurnsClockwise % 4) + 4) % 4;
  if (turns == 0) return image;
  const int w = image.width, h = image.height;
  RGBImage out;
  out.width = turns == 2 ? w : h;
  out.height = turns == 2 ? h : w;
  out.rgb.resize(image.rgb.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int nx = x, ny = y;
      if (turns == 1) nx = h - 1 - y, ny = x;
      if (turns == 2) nx = w - 1 - x, ny = h - 1 - y;
      if (turns == 3) nx = y, ny = w - 1 - x;
      for (int c = 0; c < 3; ++c)
        out.rgb[(static_cast<std::size_t>(ny) * out.width + nx) * 3 + c] =
            image.rgb[(static_cast<std::size_t>(y) * w + x) * 3 + c];
    }
  return out;
}

// Clockwise quarter turns that make the stream's frames upright.
int uprightTurns(const AVStream* stream) {
  const auto* matrix = reinterpret_cast<const int32_t*>(
      av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
  if (!matrix) return 0;
  const double degrees = av_display_rotation_get(matrix);  // counter-clockwise
  if (std::isnan(degrees)) return 0;
  return static_cast<int>(std::lround(-degrees / 90.0));
}

// Decodes packets of `stream` into `onFrame` until it returns false.
template <class OnFrame>
void decodeFrames(AVFormatContext* format, VideoStream& stream, OnFrame onFrame) {
  Packet packet(av_packet_alloc());
  Frame frame(av_frame_alloc());
  bool draining = false;
  while (true) {
    if (!draining) {
      const int read = av_read_frame(format, packet.get());
      if (read < 0) {
        draining = true;
        avcodec_send_packet(stream.codec.get(), nullptr);
      } else {
        if (packet->stream_index == stream.index) avcodec_send_packet(stream.codec.get(), packet.get());
        av_packet_unref(packet.get());
      }
    }
    while (true) {
      const int received = avcodec_receive_frame(stream.codec.get(), frame.get());
      if (received == AVERROR(EAGAIN)) break;
      if (received < 0) return;
      const bool more = onFrame(frame.get());
      av_frame_unref(frame.get());
      if (!more) return;
    }
  }
}

}  // namespace

std::optional<RGBImage> decodePicture(const std::filesystem::path& file) {
  try {
    auto format = openFile(file);
    auto stream = openVideoStream(format.get());
    std::optional<RGBImage> image;
    decodeFrames(format.get(), stream, [&](const AVFrame* frame) {
      image = toRGB(frame);
      return false;
    });
    return image;
  } catch (const MediaReadError&) {
    return std::nullopt;
  }
}

std::optional<RGBImage> resized(const RGBImage& image, int width, int height) {
  if (image.width <= 0 || image.height <= 0 || width <= 0 || height <= 0) return std::nullopt;
  std::unique_ptr<SwsContext, ScalerCloser> scaler(sws_getContext(image.width, image.height, AV_PIX_FMT_RGB24, width,
                                                                  height, AV_PIX_FMT_RGB24, SWS_LANCZOS, nullptr,
                                                                  nullptr, nullptr));
  if (!scaler) return std::nullopt;
  RGBImage out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
  const std::uint8_t* source[4] = {image.rgb.data(), nullptr, nullptr, nullptr};
  const int sourceStrides[4] = {image.width * 3, 0, 0, 0};
  std::uint8_t* target[4] = {out.rgb.data(), nullptr, nullptr, nullptr};
  const int targetStrides[4] = {width * 3, 0, 0, 0};
  sws_scale(scaler.get(), source, sourceStrides, 0, image.height, target, targetStrides);
  return out;
}

VideoInfo probeVideo(const std::filesystem::path& file) {
  auto format = openFile(file);
  VideoInfo info;
  info.durationSeconds = format->duration == AV_NOPTS_VALUE ? std::numeric_limits<double>::quiet_NaN()
                                                            : static_cast<double>(format->duration) / AV_TIME_BASE;
  const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index >= 0) {
    info.hasVideoStream = true;
    const AVRational rate = format->streams[index]->avg_frame_rate.num > 0 ? format->streams[index]->avg_frame_rate
                                                                          : format->streams[index]->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) info.nominalFrameRate = static_cast<float>(av_q2d(rate));
  }
  return info;
}

RGBImage frameAt(const std::filesystem::path& file, double seconds) {
  auto format = openFile(file);
  auto stream = openVideoStream(format.get());
  const AVStream* avStream = format->streams[stream.index];
  const double timeBase = av_q2d(avStream->time_base);
  const double start = avStream->start_time == AV_NOPTS_VALUE ? 0 : avStream->start_time * timeBase;
  const auto target = static_cast<std::int64_t>((seconds - 0.5 + start) / timeBase);
  av_seek_frame(format.get(), stream.index, std::max<std::int64_t>(target, 0), AVSEEK_FLAG_BACKWARD);
  avcodec_flush_buffers(stream.codec.get());

  std::optional<RGBImage> best;
  double bestDistance = 0.5 + 1e-9;
  decodeFrames(format.get(), stream, [&](const AVFrame* frame) {
    const std::int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) return true;
    const double time = pts * timeBase - start;
    if (time > seconds + 0.5) return false;
    const double distance = std::fabs(time - seconds);
    if (distance <= bestDistance) {
      best = toRGB(frame);
      bestDistance = distance;
    }
    return true;
  });
  if (!best) throw MediaReadError("no frame near " + std::to_string(seconds) + " s");
  return rotated(*best, uprightTurns(avStream));
}

}  // namespace tessary::gemma4::media
