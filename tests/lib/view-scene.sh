# Sourced by the end-to-end checks of the live view (X11, Wayland, Wine): a
# scene whose box fills the middle of the window, saved as editors save, and
# its colours told apart. The scene is $view_dir/scene.json ($work/view when
# the caller sets no view_dir).
view_scene() {  # view_scene R,G,B: a box filling the middle of the window
  printf '{"playback": {"fps": 10, "frameCount": 20}, "background": {"colour": [0, 0, 0]},
  "materials": [{"diffuse": [%s], "ambient": [0, 0, 0]}],
  "geometries": [{"primitive": {"type": "box", "size": 6}}], "models": [{"geometry": 0, "materials": [0]}],
  "lights": [{"type": "directional", "position": [0, 0, 1]}],
  "cameras": [{"keys": {"position": [0, 0, 10], "target": [0, 0, 0]}}]}\n' "$1"
}
save_by_rename() {  # save_by_rename TEXT: as editors save, a temporary file renamed over
  local folder=${view_dir:-$work/view}
  printf '%s' "$1" >"$folder/.scene.json.tmp" && mv "$folder/.scene.json.tmp" "$folder/scene.json"
}
is_colour() {  # is_colour red|blue|black R,G,B
  local r g b
  IFS=, read -r r g b <<<"$2"
  [ -n "${b:-}" ] || return 1
  case $1 in
    red) [ "$r" -gt 150 ] && [ "$g" -lt 60 ] && [ "$b" -lt 60 ] ;;
    blue) [ "$b" -gt 150 ] && [ "$r" -lt 60 ] && [ "$g" -lt 60 ] ;;
    black) [ "$r" -lt 20 ] && [ "$g" -lt 20 ] && [ "$b" -lt 20 ] ;;
  esac
}
