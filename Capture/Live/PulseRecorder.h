// One PulseAudio record stream on a server connection of its own: samples
// arrive as 32-bit float, one channel, 16000 per second (the server converts
// and mixes down), on the connection's own thread. The microphone is the
// default source; the system audio is the monitor of the default sink.
//
// Device choice follows libpulse's own tools: the PULSE_SOURCE and PULSE_SINK
// environment variables, when set, name the devices in place of the server's
// defaults; PULSE_SERVER names the server.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_server_info;
struct pa_source_info;
struct pa_sink_info;

namespace tessary::pulse {

// A PulseAudio call that failed, with the server's description of why.
class PulseFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SourceDevice {
  std::string name;
  int sampleRate = 0;
  int channels = 0;
  bool isMonitor = false;  // the monitor of a sink, not an input
};

class PulseRecorder {
 public:
  using SamplesHandler = std::function<void(std::vector<float>)>;
  // The stream stopped on its own with an error (device removed, server gone).
  using FailureHandler = std::function<void(const std::string&)>;

  // How long one answer of the server may take before the call fails.
  static constexpr std::chrono::seconds kServerTimeout{5};

  explicit PulseRecorder(std::string streamName);
  ~PulseRecorder();
  PulseRecorder(const PulseRecorder&) = delete;
  PulseRecorder& operator=(const PulseRecorder&) = delete;

  // Connects to the server. Throws PulseFailure.
  void connect();

  // The input to record the user from: PULSE_SOURCE, else the server's default
  // source. Absent when there is none, or when the server's default is only a
  // monitor (a server without inputs falls back to one, which would record
  // the speakers). Throws PulseFailure.
  std::optional<SourceDevice> defaultInput();

  // The monitor source of PULSE_SINK, else of the server's default sink.
  // Absent when there is no such sink. Throws PulseFailure.
  std::optional<SourceDevice> defaultOutputMonitor();

  // Makes the stream and installs the handlers, which run on the connection's
  // thread until `stop()`. Throws PulseFailure.
  void prepare(SamplesHandler onSamples, FailureHandler onFailure);

  // Records from `device` in fragments of about `fragmentFrames` samples;
  // returns once the stream runs. A `pinned` stream fails when its device
  // goes away; otherwise the server may move it to another source. Throws
  // PulseFailure.
  void start(const std::string& device, std::uint32_t fragmentFrames, bool pinned = false);

  // Ends the stream and the connection. After it returns no handler runs
  // (when called from a handler, the rest of the teardown finishes on another
  // thread). Idempotent.
  void stop() noexcept;

 private:
  static void onContextState(pa_context* context, void* self);
  static void onServerInfo(pa_context* context, const pa_server_info* info, void* self);
  static void onSourceInfo(pa_context* context, const pa_source_info* info, int eol, void* self);
  static void onSinkInfo(pa_context* context, const pa_sink_info* info, int eol, void* self);
  static void onStreamState(pa_stream* stream, void* self);
  static void onStreamReadable(pa_stream* stream, std::size_t bytes, void* self);

  struct ServerDefaults {
    std::string sourceName;
    std::string sinkName;
  };
  ServerDefaults serverDefaults();
  std::optional<SourceDevice> sourceInfo(const std::string& name);
  struct SinkMonitor {
    std::string monitorName;
    int sampleRate = 0;
    int channels = 0;
  };
  std::optional<SinkMonitor> sinkInfo(const std::string& name);

  // Issues one query under the mainloop lock and waits for its last answer.
  void query(const char* what, const std::function<void*()>& issue);
  std::string lastError() const;
  void readAvailable(pa_stream* stream);

  const std::string streamName_;
  pa_threaded_mainloop* mainloop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;

  // Handlers run on the mainloop thread under its lock.
  SamplesHandler onSamples_;
  FailureHandler onFailure_;
  std::vector<unsigned char> partialSample_;  // bytes of a float split across reads

  // What the mainloop thread reports back to a waiting caller.
  std::mutex mutex_;
  std::condition_variable_any changed_;
  int contextState_ = 0;
  int streamState_ = 0;
  bool running_ = false;
  bool queryDone_ = false;
  ServerDefaults defaults_;
  std::optional<SourceDevice> source_;
  std::optional<SinkMonitor> sink_;
};

}  // namespace tessary::pulse
