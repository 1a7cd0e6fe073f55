# Sourced by an end-to-end check first (common.sh does, and the checks that
# start the engine without X): the calling script runs again in a network
# namespace of its own where it can.
#
# The game's one-copy lock is an abstract socket, and abstract names belong to
# a network namespace: in a namespace of its own (as root; elsewhere the check
# runs as before) neither a player's game nor another checkout's checks on the
# same machine can refuse the check's copy. Only the loopback device is there,
# up (the page's checks serve on it); X and PulseAudio are reached through
# their sockets in the file system.
if [ -z "${E2E_NETNS:-}" ]; then
  export E2E_NETNS=shared
  if [ "$(id -u)" = 0 ] && command -v ip > /dev/null && unshare --net true 2> /dev/null; then
    export E2E_NETNS=own
    exec unshare --net bash -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
  fi
fi
