#include "Capture/Live/PulseRecorder.h"

#include <pulse/pulseaudio.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "Core/Domain/PCM.h"
#include "Core/Runtime/Cancellation.h"
#include "Core/Runtime/Task.h"

namespace tessary::pulse {

namespace {

class MainloopLock {
 public:
  explicit MainloopLock(pa_threaded_mainloop* mainloop) : mainloop_(mainloop) {
    pa_threaded_mainloop_lock(mainloop_);
  }
  ~MainloopLock() { pa_threaded_mainloop_unlock(mainloop_); }
  MainloopLock(const MainloopLock&) = delete;
  MainloopLock& operator=(const MainloopLock&) = delete;

 private:
  pa_threaded_mainloop* mainloop_;
};

std::string environmentName(const char* variable) {
  const char* value = std::getenv(variable);
  return value ? std::string(value) : std::string();
}

bool contextGone(int state) {
  return state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED;
}

// The server objects of one connection, torn down in order. Callbacks are
// cleared first so nothing reaches the recorder while it goes.
void tearDown(pa_threaded_mainloop* mainloop, pa_context* context, pa_stream* stream, bool lockHeld) {
  if (!lockHeld) pa_threaded_mainloop_lock(mainloop);
  if (stream) {
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    if (pa_stream_get_state(stream) != PA_STREAM_UNCONNECTED) pa_stream_disconnect(stream);
    pa_stream_unref(stream);
  }
  if (context) {
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
  }
  if (!lockHeld) pa_threaded_mainloop_unlock(mainloop);
}

}  // namespace

PulseRecorder::PulseRecorder(std::string streamName) : streamName_(std::move(streamName)) {}

PulseRecorder::~PulseRecorder() {
  stop();
}

std::string PulseRecorder::lastError() const {
  if (!context_) return pa_strerror(PA_ERR_BADSTATE);
  return pa_strerror(pa_context_errno(context_));
}

void PulseRecorder::connect() {
  if (mainloop_) throw PulseFailure("already connected");
  mainloop_ = pa_threaded_mainloop_new();
  if (!mainloop_) throw PulseFailure("cannot create the PulseAudio main loop");
  pa_threaded_mainloop_set_name(mainloop_, "tessary-pulse");
  context_ = pa_context_new(pa_threaded_mainloop_get_api(mainloop_), "Tessary");
  if (!context_) {
    stop();
    throw PulseFailure("cannot create a PulseAudio context");
  }
  pa_context_set_state_callback(context_, &PulseRecorder::onContextState, this);
  // The server address comes from PULSE_SERVER or the user's configuration;
  // a missing server is an error, not a reason to start one.
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    std::string error = lastError();
    stop();
    throw PulseFailure(error);
  }
  if (pa_threaded_mainloop_start(mainloop_) < 0) {
    stop();
    throw PulseFailure("cannot start the PulseAudio main loop");
  }
  std::unique_lock lock(mutex_);
  bool answered = waitCancellableFor(changed_, lock, kServerTimeout, [&] {
    return contextState_ == PA_CONTEXT_READY || contextGone(contextState_);
  });
  const bool ready = contextState_ == PA_CONTEXT_READY;
  lock.unlock();
  if (!ready) {
    std::string error;
    {
      MainloopLock pulse(mainloop_);
      error = answered ? lastError() : "the audio server did not answer";
    }
    stop();
    throw PulseFailure(error);
  }
}

void PulseRecorder::query(const char* what, const std::function<void*()>& issue) {
  if (!context_) throw PulseFailure("not connected");
  {
    std::lock_guard lock(mutex_);
    queryDone_ = false;
  }
  pa_operation* operation;
  {
    MainloopLock pulse(mainloop_);
    operation = static_cast<pa_operation*>(issue());
    if (!operation) throw PulseFailure(lastError());
  }
  std::unique_lock lock(mutex_);
  bool answered = false;
  try {
    answered = waitCancellableFor(changed_, lock, kServerTimeout,
                                  [&] { return queryDone_ || contextGone(contextState_); });
  } catch (...) {
    lock.unlock();
    MainloopLock pulse(mainloop_);
    pa_operation_cancel(operation);
    pa_operation_unref(operation);
    throw;
  }
  const bool done = queryDone_;
  lock.unlock();
  MainloopLock pulse(mainloop_);
  if (!done) pa_operation_cancel(operation);
  pa_operation_unref(operation);
  if (!answered) throw PulseFailure(std::string("the audio server did not answer the ") + what + " query");
  if (!done) throw PulseFailure(lastError());
}

PulseRecorder::ServerDefaults PulseRecorder::serverDefaults() {
  query("server", [&] { return pa_context_get_server_info(context_, &PulseRecorder::onServerInfo, this); });
  std::lock_guard lock(mutex_);
  return defaults_;
}

std::optional<SourceDevice> PulseRecorder::sourceInfo(const std::string& name) {
  {
    std::lock_guard lock(mutex_);
    source_.reset();
  }
  query("source", [&] {
    return pa_context_get_source_info_by_name(context_, name.c_str(), &PulseRecorder::onSourceInfo, this);
  });
  std::lock_guard lock(mutex_);
  return source_;
}

std::optional<PulseRecorder::SinkMonitor> PulseRecorder::sinkInfo(const std::string& name) {
  {
    std::lock_guard lock(mutex_);
    sink_.reset();
  }
  query("sink", [&] {
    return pa_context_get_sink_info_by_name(context_, name.c_str(), &PulseRecorder::onSinkInfo, this);
  });
  std::lock_guard lock(mutex_);
  return sink_;
}

std::optional<SourceDevice> PulseRecorder::defaultInput() {
  std::string name = environmentName("PULSE_SOURCE");
  const bool chosenByUser = !name.empty();
  if (!chosenByUser) name = serverDefaults().sourceName;
  if (name.empty()) return std::nullopt;
  auto device = sourceInfo(name);
  if (device && device->isMonitor && !chosenByUser) return std::nullopt;
  return device;
}

std::optional<SourceDevice> PulseRecorder::defaultOutputMonitor() {
  std::string name = environmentName("PULSE_SINK");
  if (name.empty()) name = serverDefaults().sinkName;
  if (name.empty()) return std::nullopt;
  auto sink = sinkInfo(name);
  if (!sink || sink->monitorName.empty()) return std::nullopt;
  return SourceDevice{sink->monitorName, sink->sampleRate, sink->channels, true};
}

void PulseRecorder::prepare(SamplesHandler onSamples, FailureHandler onFailure) {
  if (!context_) throw PulseFailure("not connected");
  const AudioFormat canonical = AudioFormat::pcm16kMono();
  pa_sample_spec spec{};
  spec.format = PA_SAMPLE_FLOAT32NE;
  spec.rate = static_cast<std::uint32_t>(canonical.sampleRate);
  spec.channels = static_cast<std::uint8_t>(canonical.channels);
  pa_channel_map map;
  pa_channel_map_init_mono(&map);

  MainloopLock pulse(mainloop_);
  if (stream_) throw PulseFailure("stream already prepared");
  stream_ = pa_stream_new(context_, streamName_.c_str(), &spec, &map);
  if (!stream_) throw PulseFailure(lastError());
  onSamples_ = std::move(onSamples);
  onFailure_ = std::move(onFailure);
  pa_stream_set_state_callback(stream_, &PulseRecorder::onStreamState, this);
  pa_stream_set_read_callback(stream_, &PulseRecorder::onStreamReadable, this);
}

void PulseRecorder::start(const std::string& device, std::uint32_t fragmentFrames, bool pinned) {
  if (!stream_) throw PulseFailure("stream not prepared");
  pa_buffer_attr attributes;
  std::memset(&attributes, 0xff, sizeof attributes);  // every field: the server's choice
  attributes.fragsize = std::max<std::uint32_t>(1, fragmentFrames) * sizeof(float);
  {
    MainloopLock pulse(mainloop_);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY |
                                                      (pinned ? PA_STREAM_DONT_MOVE : PA_STREAM_NOFLAGS));
    if (pa_stream_connect_record(stream_, device.c_str(), &attributes, flags) < 0) {
      throw PulseFailure(lastError());
    }
  }
  std::unique_lock lock(mutex_);
  bool answered = waitCancellableFor(changed_, lock, kServerTimeout, [&] {
    return streamState_ == PA_STREAM_READY || streamState_ == PA_STREAM_FAILED ||
           streamState_ == PA_STREAM_TERMINATED || contextGone(contextState_);
  });
  if (streamState_ == PA_STREAM_READY) {
    running_ = true;
    return;
  }
  lock.unlock();
  MainloopLock pulse(mainloop_);
  throw PulseFailure(answered ? lastError() : "the audio server did not start the stream");
}

void PulseRecorder::stop() noexcept {
  if (!mainloop_) return;
  {
    std::lock_guard lock(mutex_);
    running_ = false;
  }
  pa_threaded_mainloop* mainloop = std::exchange(mainloop_, nullptr);
  pa_context* context = std::exchange(context_, nullptr);
  pa_stream* stream = std::exchange(stream_, nullptr);
  if (pa_threaded_mainloop_in_thread(mainloop)) {
    // A handler asked to stop: the loop cannot join itself, so it finishes on
    // another thread once this callback has returned. The handlers stay until
    // the recorder goes, since one of them is running now.
    tearDown(mainloop, context, stream, /*lockHeld=*/true);
    spawnDetached([mainloop] {
      pa_threaded_mainloop_stop(mainloop);
      pa_threaded_mainloop_free(mainloop);
    });
    return;
  }
  tearDown(mainloop, context, stream, /*lockHeld=*/false);
  pa_threaded_mainloop_stop(mainloop);
  pa_threaded_mainloop_free(mainloop);
  // Drops what the handlers hold (the caller's sink) once no callback can run.
  onSamples_ = nullptr;
  onFailure_ = nullptr;
  partialSample_.clear();
}

void PulseRecorder::onContextState(pa_context* context, void* self) {
  auto* recorder = static_cast<PulseRecorder*>(self);
  {
    std::lock_guard lock(recorder->mutex_);
    recorder->contextState_ = pa_context_get_state(context);
  }
  recorder->changed_.notify_all();
}

void PulseRecorder::onServerInfo(pa_context*, const pa_server_info* info, void* self) {
  auto* recorder = static_cast<PulseRecorder*>(self);
  {
    std::lock_guard lock(recorder->mutex_);
    recorder->defaults_ = {};
    if (info && info->default_source_name) recorder->defaults_.sourceName = info->default_source_name;
    if (info && info->default_sink_name) recorder->defaults_.sinkName = info->default_sink_name;
    recorder->queryDone_ = true;
  }
  recorder->changed_.notify_all();
}

// Called once with the device (eol 0) and then once more with eol 1; an
// unknown name gives only eol -1.
void PulseRecorder::onSourceInfo(pa_context*, const pa_source_info* info, int eol, void* self) {
  auto* recorder = static_cast<PulseRecorder*>(self);
  {
    std::lock_guard lock(recorder->mutex_);
    if (eol == 0 && info) {
      recorder->source_ = SourceDevice{info->name ? info->name : "", static_cast<int>(info->sample_spec.rate),
                                       static_cast<int>(info->sample_spec.channels),
                                       info->monitor_of_sink != PA_INVALID_INDEX};
      return;
    }
    recorder->queryDone_ = true;
  }
  recorder->changed_.notify_all();
}

void PulseRecorder::onSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* self) {
  auto* recorder = static_cast<PulseRecorder*>(self);
  {
    std::lock_guard lock(recorder->mutex_);
    if (eol == 0 && info) {
      recorder->sink_ =
          SinkMonitor{info->monitor_source_name ? info->monitor_source_name : "",
                      static_cast<int>(info->sample_spec.rate), static_cast<int>(info->sample_spec.channels)};
      return;
    }
    recorder->queryDone_ = true;
  }
  recorder->changed_.notify_all();
}

void PulseRecorder::onStreamState(pa_stream* stream, void* self) {
  auto* recorder = static_cast<PulseRecorder*>(self);
  const int state = pa_stream_get_state(stream);
  bool failedWhileRunning;
  {
    std::lock_guard lock(recorder->mutex_);
    recorder->streamState_ = state;
    failedWhileRunning = state == PA_STREAM_FAILED && recorder->running_;
    if (failedWhileRunning) recorder->running_ = false;
  }
  recorder->changed_.notify_all();
  if (failedWhileRunning && recorder->onFailure_) {
    recorder->onFailure_(pa_strerror(pa_context_errno(pa_stream_get_context(stream))));
  }
}

void PulseRecorder::onStreamReadable(pa_stream* stream, std::size_t, void* self) {
  static_cast<PulseRecorder*>(self)->readAvailable(stream);
}

// Takes everything readable now as one batch. A hole in the server's buffer
// becomes silence so the sample count, and with it every later timestamp,
// stays true.
void PulseRecorder::readAvailable(pa_stream* stream) {
  std::vector<unsigned char> bytes = std::move(partialSample_);
  partialSample_.clear();
  while (pa_stream_readable_size(stream) > 0) {
    const void* data = nullptr;
    std::size_t length = 0;
    if (pa_stream_peek(stream, &data, &length) < 0 || length == 0) break;
    if (data) {
      const auto* begin = static_cast<const unsigned char*>(data);
      bytes.insert(bytes.end(), begin, begin + length);
    } else {
      bytes.insert(bytes.end(), length, 0);
    }
    pa_stream_drop(stream);
  }
  const std::size_t whole = bytes.size() / sizeof(float);
  partialSample_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(whole * sizeof(float)), bytes.end());
  if (whole == 0 || !onSamples_) return;
  std::vector<float> samples(whole);
  std::memcpy(samples.data(), bytes.data(), whole * sizeof(float));
  onSamples_(std::move(samples));
}

}  // namespace tessary::pulse
