# Shell fixtures of the live view's end-to-end rounds (X11 and Wine), sourced
# by both: a scene whose colour fills the middle of the window, and a save the
# way editors make one. The caller sets view_dir, the folder the scene lives in.

view_scene() {  # view_scene R,G,B: a box filling the middle of the window
  printf '{"playback": {"fps": 10, "frameCount": 20}, "background": {"colour": [0, 0, 0]},
  "materials": [{"diffuse": [%s], "ambient": [0, 0, 0]}],
  "geometries": [{"primitive": {"type": "box", "size": 6}}], "models": [{"geometry": 0, "materials": [0]}],
  "lights": [{"type": "directional", "position": [0, 0, 1]}],
  "cameras": [{"keys": {"position": [0, 0, 10], "target": [0, 0, 0]}}]}\n' "$1"
}
save_by_rename() {  # save_by_rename TEXT: as editors save, a temporary file renamed over
  printf '%s' "$1" >"$view_dir/.scene.json.tmp" && mv "$view_dir/.scene.json.tmp" "$view_dir/scene.json"
}
is_colour() {  # is_colour red|blue R,G,B
  local r g b
  IFS=, read -r r g b <<<"$2"
  case $1 in
    red) [ "${r:-0}" -gt 150 ] && [ "${g:-255}" -lt 60 ] && [ "${b:-255}" -lt 60 ] ;;
    blue) [ "${b:-0}" -gt 150 ] && [ "${r:-255}" -lt 60 ] && [ "${g:-255}" -lt 60 ] ;;
  esac
}
