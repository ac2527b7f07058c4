# Sourced (bash) by scripts/test-services.sh: a private X display (Xvfb), a
# D-Bus session bus and the AT-SPI accessibility bus for the window, panel and
# cross-application text tests. Each is started only when it does not answer
# already, so sourcing this twice is harmless.
#
# Exports DISPLAY, DBUS_SESSION_BUS_ADDRESS and QT_QPA_PLATFORM=xcb. A service
# that cannot be started is reported here and left to the tests to fail on.

tessary_desktop_start() {
  # Our own fallback runtime folder must be private (Qt warns otherwise).
  local base="${XDG_RUNTIME_DIR:-/tmp/tessary-runtime-$(id -u)}"
  mkdir -p -m 0700 "$base"
  [ -n "${XDG_RUNTIME_DIR:-}" ] || chmod 0700 "$base"
  local runtime="$base/tessary-desktop"
  mkdir -p -m 0700 "$runtime"

  if ! command -v Xvfb >/dev/null 2>&1 || ! command -v dbus-daemon >/dev/null 2>&1; then
    echo "desktop.sh: Xvfb or dbus-daemon is not installed; the window tests will fail" >&2
    return 0
  fi

  # Display :93 is ours; the lock of a server that no longer answers is stale.
  local display=93
  if ! xdpyinfo -display ":$display" >/dev/null 2>&1; then
    rm -f "/tmp/.X$display-lock" "/tmp/.X11-unix/X$display"
    Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >"$runtime/xvfb.log" 2>&1 &
    local attempt
    for attempt in $(seq 1 50); do
      xdpyinfo -display ":$display" >/dev/null 2>&1 && break
      sleep 0.1
    done
    xdpyinfo -display ":$display" >/dev/null 2>&1 ||
      echo "desktop.sh: Xvfb did not start (log: $runtime/xvfb.log)" >&2
  fi
  export DISPLAY=":$display"
  export QT_QPA_PLATFORM=xcb

  # A socket left by a bus that has since gone (a reused /tmp) refuses
  # connections: ask the bus itself rather than trusting the file.
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus"
  if ! tessary_bus_answers org.freedesktop.DBus; then
    rm -f "$runtime/bus"
    dbus-daemon --session --fork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS" >/dev/null 2>&1 ||
      echo "desktop.sh: the D-Bus session bus did not start" >&2
  fi

  # The accessibility bus registers itself on the session bus.
  if [ -x /usr/libexec/at-spi-bus-launcher ] && ! tessary_bus_answers org.a11y.Bus; then
    (cd / && exec -a "at-spi-bus-launcher $runtime" /usr/libexec/at-spi-bus-launcher --launch-immediately \
      >"$runtime/atspi.log" 2>&1 &)
    # Tests may ask for it at once: wait until it has taken its name.
    local attempt
    for attempt in $(seq 1 50); do
      tessary_bus_answers org.a11y.Bus && break
      sleep 0.1
    done
    tessary_bus_answers org.a11y.Bus ||
      echo "desktop.sh: the accessibility bus did not start (log: $runtime/atspi.log)" >&2
  fi
}

# True when `name` is owned on the session bus (no activation is attempted).
tessary_bus_answers() {
  dbus-send --session --print-reply --reply-timeout=1000 --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q "boolean true"
}

tessary_desktop_start || echo "desktop.sh: setting up the test desktop failed" >&2
unset -f tessary_desktop_start tessary_bus_answers
