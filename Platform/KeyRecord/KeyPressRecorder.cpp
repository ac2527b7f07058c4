#include "Platform/KeyRecord/KeyPressRecorder.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace tessary::platform::keys {

struct KeyPressRecorder::State {
  // One connection drives the context, the other is blocked delivering it.
  Display* control = nullptr;
  Display* data = nullptr;
  XRecordContext context = 0;
  unsigned char keycode = 0;
  Handler handler;
  std::thread thread;
  std::atomic<bool> recording{false};

  static void deliver(XPointer closure, XRecordInterceptData* intercepted) {
    auto* state = reinterpret_cast<State*>(closure);
    if (intercepted->category == XRecordStartOfData) state->recording = true;
    if (intercepted->category == XRecordFromServer && intercepted->data_len > 0) {
      const auto* event = reinterpret_cast<const xEvent*>(intercepted->data);
      if ((event->u.u.type & 0x7f) == KeyPress && event->u.u.detail == state->keycode) {
        state->handler(intercepted->server_time);
      }
    }
    XRecordFreeData(intercepted);
  }

  void close() {
    if (context) XRecordFreeContext(control, context);
    context = 0;
    if (data) XCloseDisplay(data);
    if (control) XCloseDisplay(control);
    data = control = nullptr;
  }
};

KeyPressRecorder::KeyPressRecorder() = default;

KeyPressRecorder::~KeyPressRecorder() { stop(); }

bool KeyPressRecorder::running() const { return state_ != nullptr; }

bool KeyPressRecorder::start(unsigned long keysym, Handler onPress) {
  if (state_) return true;
  auto state = std::make_unique<State>();
  state->handler = std::move(onPress);
  state->control = XOpenDisplay(nullptr);
  if (!state->control) return false;
  int major = 0, minor = 0;
  state->keycode = static_cast<unsigned char>(XKeysymToKeycode(state->control, keysym));
  if (!state->keycode || !XRecordQueryVersion(state->control, &major, &minor)) {
    state->close();
    return false;
  }
  state->data = XOpenDisplay(nullptr);
  XRecordRange* range = XRecordAllocRange();
  if (!state->data || !range) {
    if (range) XFree(range);
    state->close();
    return false;
  }
  range->device_events.first = KeyPress;
  range->device_events.last = KeyPress;
  XRecordClientSpec clients = XRecordAllClients;
  state->context = XRecordCreateContext(state->control, 0, &clients, 1, &range, 1);
  XFree(range);
  if (!state->context) {
    state->close();
    return false;
  }
  XSync(state->control, False);
  State* raw = state.get();
  state->thread = std::thread([raw] {
    XRecordEnableContext(raw->data, raw->context, &State::deliver, reinterpret_cast<XPointer>(raw));
  });
  state_ = std::move(state);
  // Presses before the server starts delivering would be missed.
  for (int i = 0; i < 200 && !raw->recording; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return true;
}

void KeyPressRecorder::stop() {
  if (!state_) return;
  // Ends the delivering call on the other connection.
  XRecordDisableContext(state_->control, state_->context);
  XFlush(state_->control);
  if (state_->thread.joinable()) state_->thread.join();
  state_->close();
  state_.reset();
}

}  // namespace tessary::platform::keys
