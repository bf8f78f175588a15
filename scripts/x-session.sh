# Sourced by the test scripts: an X server (Xvfb, on a free display) with a small window
# manager (openbox), as on a desktop. start_x_session DIR starts both, keeping their logs in
# DIR, and sets X_DISPLAY; it fails, saying why, when the server or the manager does not
# start. stop_x_session stops both.
X_SERVER_PID=
X_WM_PID=

start_x_session() {
  local dir=$1 fd
  exec {fd}>"$dir/display"
  Xvfb -displayfd "$fd" -screen 0 1920x1080x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
  X_SERVER_PID=$!
  X_WM_PID=
  exec {fd}>&-
  for _ in $(seq 100); do
    [ -s "$dir/display" ] && break
    kill -0 "$X_SERVER_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$dir/display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    stop_x_session
    return 1
  fi
  X_DISPLAY=":$(head -1 "$dir/display")"
  DISPLAY=$X_DISPLAY openbox --sm-disable --startup "touch $dir/wm-ready" >"$dir/openbox.log" 2>&1 &
  X_WM_PID=$!
  for _ in $(seq 100); do
    [ -e "$dir/wm-ready" ] && return 0
    sleep 0.1
  done
  echo "openbox did not start on $X_DISPLAY:" >&2
  cat "$dir/openbox.log" >&2
  stop_x_session
  return 1
}

stop_x_session() {
  local pids=($X_WM_PID $X_SERVER_PID)
  [ ${#pids[@]} -gt 0 ] || return 0
  kill "${pids[@]}" 2>/dev/null || true
  wait "${pids[@]}" 2>/dev/null || true
  X_SERVER_PID=
  X_WM_PID=
}
