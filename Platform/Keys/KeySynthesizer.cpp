#include "Platform/Keys/KeySynthesizer.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tessary::platform::keys {
namespace {

Display* display() {
  // One connection for the process; synthetic keys are posted from one thread.
  static Display* const connection = [] {
    Display* d = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (d && !XTestQueryExtension(d, &event, &error, &major, &minor)) {
      XCloseDisplay(d);
      return static_cast<Display*>(nullptr);
    }
    return d;
  }();
  return connection;
}

// Keycodes of the modifier keys that are down now.
std::vector<KeyCode> heldModifiers(Display* d) {
  char keys[32] = {};
  XQueryKeymap(d, keys);
  std::vector<KeyCode> held;
  XModifierKeymap* map = XGetModifierMapping(d);
  if (!map) return held;
  for (int i = 0; i < 8 * map->max_keypermod; ++i) {
    const KeyCode code = map->modifiermap[i];
    if (code != 0 && (keys[code / 8] & (1 << (code % 8)))) held.push_back(code);
  }
  XFreeModifiermap(map);
  return held;
}

class ModifiersReleased {
 public:
  explicit ModifiersReleased(Display* d) : d_(d), held_(heldModifiers(d)) {
    for (KeyCode code : held_) XTestFakeKeyEvent(d_, code, False, CurrentTime);
  }
  ~ModifiersReleased() {
    for (KeyCode code : held_) XTestFakeKeyEvent(d_, code, True, CurrentTime);
    XSync(d_, False);
  }

 private:
  Display* d_;
  std::vector<KeyCode> held_;
};

bool chord(const std::vector<KeySym>& modifiers, KeySym key) {
  Display* d = display();
  if (!d) return false;
  const KeyCode keyCode = XKeysymToKeycode(d, key);
  if (keyCode == 0) return false;
  std::vector<KeyCode> modifierCodes;
  for (KeySym sym : modifiers) {
    const KeyCode code = XKeysymToKeycode(d, sym);
    if (code == 0) return false;
    modifierCodes.push_back(code);
  }
  ModifiersReleased released(d);
  for (KeyCode code : modifierCodes) XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, keyCode, True, CurrentTime);
  XTestFakeKeyEvent(d, keyCode, False, CurrentTime);
  for (auto it = modifierCodes.rbegin(); it != modifierCodes.rend(); ++it) XTestFakeKeyEvent(d, *it, False, CurrentTime);
  XSync(d, False);
  return true;
}

// A character's keysym: Latin-1 keysyms are the code point, the others the
// Unicode keysym range; line breaks and tabs are their keys.
KeySym keysymFor(char32_t c) {
  if (c == U'\n' || c == U'\r') return XK_Return;
  if (c == U'\t') return XK_Tab;
  if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return static_cast<KeySym>(c);
  return static_cast<KeySym>(0x01000000 + c);
}

// A keycode that types `sym` without any modifier, or 0.
KeyCode plainKeycode(Display* d, KeySym sym) {
  const KeyCode code = XKeysymToKeycode(d, sym);
  if (code == 0) return 0;
  return XkbKeycodeToKeysym(d, code, 0, 0) == sym ? code : 0;
}

// Characters the keymap lacks are typed on keycodes that carry no symbol,
// remapped in turn. Several are used round the ring, so that an application
// still reading an earlier key does not see it remapped already (one scratch
// key remapped for every character loses characters to that race).
class SpareKeys {
 public:
  explicit SpareKeys(Display* d) : d_(d) {
    int low = 0, high = 0;
    XDisplayKeycodes(d, &low, &high);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(low), high - low + 1, &perCode);
    if (!map) return;
    for (int code = high; code >= low && codes_.size() < 16; --code) {
      bool empty = true;
      for (int i = 0; i < perCode; ++i) empty = empty && map[(code - low) * perCode + i] == NoSymbol;
      if (empty) codes_.push_back(static_cast<KeyCode>(code));
    }
    XFree(map);
  }

  KeyCode mapped(KeySym sym) {
    if (codes_.empty()) return 0;
    if (next_ == codes_.size()) {
      // The ring comes round: give the application time for the keys before.
      next_ = 0;
      XSync(d_, False);
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    const KeyCode code = codes_[next_++];
    KeySym syms[2] = {sym, sym};
    XChangeKeyboardMapping(d_, code, 2, syms, 1);
    XSync(d_, False);
    return code;
  }

 private:
  Display* d_;
  std::vector<KeyCode> codes_;
  std::size_t next_ = 0;
};

std::optional<std::u32string> decodeUtf8(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > s.size()) return std::nullopt;
    char32_t c = length == 1 ? b : b & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(s[i + k]);
      if ((next >> 6) != 2) return std::nullopt;
      c = (c << 6) | (next & 0x3F);
    }
    out.push_back(c);
    i += length;
  }
  return out;
}

}  // namespace

bool syntheticKeysAvailable() { return display() != nullptr; }

bool postBackspace() { return chord({}, XK_BackSpace); }

bool postPaste(bool terminal) {
  if (terminal) return chord({XK_Control_L, XK_Shift_L}, XK_v);
  return chord({XK_Control_L}, XK_v);
}

bool postText(std::string_view utf8) {
  if (utf8.empty()) return true;
  Display* d = display();
  if (!d) return false;
  const auto codePoints = decodeUtf8(utf8);
  if (!codePoints) return false;
  static SpareKeys spare(d);
  ModifiersReleased released(d);
  for (char32_t c : *codePoints) {
    const KeySym sym = keysymFor(c);
    KeyCode code = plainKeycode(d, sym);
    if (code == 0) code = spare.mapped(sym);
    if (code == 0) return false;
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XSync(d, False);
  }
  return true;
}

}  // namespace tessary::platform::keys
