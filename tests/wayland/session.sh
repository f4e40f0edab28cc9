# Sourced by the Wayland checks and benchmarks: a session for headless
# compositors and their clients, under $work. sway refuses to run as root, so
# as root the compositors and every client run as an unprivileged user of their
# own, with their own XDG_RUNTIME_DIR.
# Needs: $work. Sets: owner (who owns the session's folders), client (a command
# prefix: the session's environment only, WAYLAND_DISPLAY=wayland-1, as its
# user); defines as COMMAND... (runs a client).
wayland_user=vantolux-wayland
chmod 755 "$work"
if [ "$(id -u)" = 0 ]; then
  id "$wayland_user" >/dev/null 2>&1 ||
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$wayland_user"
  owner=$wayland_user
else
  owner=$(id -un)
fi
mkdir -m 700 "$work/runtime" "$work/home"
chown "$owner" "$work/runtime" "$work/home"
# setpriv executes the command itself, so a background client's $! is its own.
# XDG_CACHE_HOME too: Mesa puts its shader cache there, or else under the home
# folder the password database names (not $HOME), which is no folder of this
# session; where it cannot make one, every GL client says so on standard error.
client=(env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
        XDG_CONFIG_HOME="$work/home/config" XDG_CACHE_HOME="$work/home/cache" WAYLAND_DISPLAY=wayland-1)
[ "$(id -u)" = 0 ] && client=(setpriv --reuid="$wayland_user" --regid="$wayland_user" --clear-groups "${client[@]}")
as() { "${client[@]}" "$@"; }
