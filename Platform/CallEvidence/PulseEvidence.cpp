#include "Platform/CallEvidence/PulseEvidence.h"

#include <pulse/pulseaudio.h>

#include <charconv>
#include <map>
#include <memory>

namespace tessary::platform::callevidence {
namespace {

struct Source {
  bool monitor = false;
  bool running = false;
};

struct Query {
  std::string defaultSource;
  std::map<std::uint32_t, Source> sources;
  std::map<std::uint32_t, std::string> sourceNames;
  std::vector<std::pair<std::uint32_t, CaptureStream>> outputs;
  bool failed = false;
};

std::optional<std::string> property(pa_proplist* list, const char* key) {
  const char* value = pa_proplist_gets(list, key);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

class Connection {
 public:
  Connection() : loop_(pa_mainloop_new()) {
    if (loop_) context_ = pa_context_new(pa_mainloop_get_api(loop_), "Tessary call detection");
  }
  ~Connection() {
    if (context_) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    if (loop_) pa_mainloop_free(loop_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool connect(std::chrono::steady_clock::time_point deadline) {
    if (!context_ || pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    while (true) {
      const pa_context_state_t state = pa_context_get_state(context_);
      if (state == PA_CONTEXT_READY) return true;
      if (!PA_CONTEXT_IS_GOOD(state) || !iterate(deadline)) return false;
    }
  }
  // Runs the loop until the operation is done.
  bool wait(pa_operation* operation, std::chrono::steady_clock::time_point deadline) {
    if (!operation) return false;
    bool ok = true;
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
      if (!iterate(deadline)) {
        pa_operation_cancel(operation);
        ok = false;
        break;
      }
    }
    pa_operation_unref(operation);
    return ok;
  }
  pa_context* context() const { return context_; }

 private:
  bool iterate(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (pa_mainloop_prepare(loop_, static_cast<int>(std::min<long long>(left.count(), 100000))) < 0) return false;
    if (pa_mainloop_poll(loop_) < 0) return false;
    return pa_mainloop_dispatch(loop_) >= 0;
  }

  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
};

void onServer(pa_context*, const pa_server_info* info, void* data) {
  auto* query = static_cast<Query*>(data);
  if (info && info->default_source_name) query->defaultSource = info->default_source_name;
}

void onSource(pa_context*, const pa_source_info* info, int eol, void* data) {
  auto* query = static_cast<Query*>(data);
  if (eol < 0) query->failed = true;
  if (!info) return;
  query->sources[info->index] = {info->monitor_of_sink != PA_INVALID_INDEX, info->state == PA_SOURCE_RUNNING};
  query->sourceNames[info->index] = info->name ? info->name : "";
}

void onOutput(pa_context*, const pa_source_output_info* info, int eol, void* data) {
  auto* query = static_cast<Query*>(data);
  if (eol < 0) query->failed = true;
  if (!info || info->corked) return;
  CaptureStream stream;
  if (auto pid = property(info->proplist, PA_PROP_APPLICATION_PROCESS_ID)) {
    std::int32_t value = -1;
    if (std::from_chars(pid->data(), pid->data() + pid->size(), value).ec == std::errc()) stream.pid = value;
  }
  stream.binary = property(info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
  stream.appName = property(info->proplist, PA_PROP_APPLICATION_NAME);
  stream.appID = property(info->proplist, PA_PROP_APPLICATION_ID);
  if (!stream.appID) stream.appID = property(info->proplist, "pipewire.access.portal.app_id");
  query->outputs.emplace_back(info->source, std::move(stream));
}

}  // namespace

std::optional<PulseEvidence> readPulseEvidence(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  Connection connection;
  if (!connection.connect(deadline)) return std::nullopt;
  Query query;
  pa_context* context = connection.context();
  if (!connection.wait(pa_context_get_server_info(context, onServer, &query), deadline) ||
      !connection.wait(pa_context_get_source_info_list(context, onSource, &query), deadline) ||
      !connection.wait(pa_context_get_source_output_info_list(context, onOutput, &query), deadline) ||
      query.failed) {
    return std::nullopt;
  }
  PulseEvidence evidence;
  for (const auto& [index, name] : query.sourceNames) {
    if (name == query.defaultSource) evidence.defaultSourceRunning = query.sources[index].running;
  }
  for (auto& [source, stream] : query.outputs) {
    auto found = query.sources.find(source);
    if (found == query.sources.end() || found->second.monitor) continue;
    evidence.capturing.push_back(std::move(stream));
  }
  return evidence;
}

}  // namespace tessary::platform::callevidence
