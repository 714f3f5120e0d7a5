#!/bin/bash
# Runs a command so that the 32-bit programs it starts run through qemu-i386, for a kernel that
# refuses 32-bit code: in a user and mount namespace of its own, qemu-i386 is registered for
# i386 ELF programs in a binfmt_misc instance private to that namespace (kernel 6.7 or later).
# Everything the command starts stays in the namespace; nothing is registered on the machine
# (an entry there would change every other Wine user's 32-bit programs too), and the private
# entry goes away with the namespace's last process.
#
#   emulate32.sh COMMAND [ARGS...]   runs COMMAND there, with CORVALE_32BIT_EMULATED=1 set
#   emulate32.sh --check             prints nothing and exits 0 when the route works here;
#                                    otherwise one line saying why not, and exits 1
set -euo pipefail
qemu=${CORVALE_QEMU_I386:-/usr/bin/qemu-i386}

# The ELF header of an i386 executable or shared object, as Debian's qemu-user registers it.
magic='\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\xfc\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

# Run inside the namespace: mount the private instance, register the emulator (flag F opens it
# now, so it is found from any folder), then become the command.
inside='
set -e
mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null ||
  { echo "no binfmt_misc of its own in a user namespace (needs kernel 6.7 or later)"; exit 111; }
printf "%s" ":corvale-i386:M::$1:$2:$3:F" >/proc/sys/fs/binfmt_misc/register 2>/dev/null ||
  { echo "qemu-i386 could not be registered in the private binfmt_misc"; exit 111; }
shift 3
export CORVALE_32BIT_EMULATED=1
exec "$@"'

check() {
  local version out
  [ -x "$qemu" ] || { echo "qemu-i386 is not installed (scripts/setup.sh installs it where it is needed)"; return 1; }
  version=$("$qemu" --version 2>/dev/null | sed -n 's/.*version \([0-9]*\)\..*/\1/p;q')
  # Bookworm's own 7.2 runs Wine too, but takes about a minute for each program start.
  [ "${version:-0}" -ge 8 ] ||
    { echo "$qemu is version ${version:-unknown}, too slow for Wine (8 or later is needed; setup installs it from bookworm-backports)"; return 1; }
  command -v unshare >/dev/null || { echo "unshare (util-linux) is not installed"; return 1; }
  if ! out=$(unshare --user --map-root-user --mount --propagation private --fork \
    bash -c "$inside" _ "$magic" "$mask" "$qemu" /usr/lib/wine/wine --version 2>&1); then
    case $out in
      *"no binfmt_misc"* | *"could not be registered"*) echo "${out##*$'\n'}" ;;
      *unshare:*) echo "no user namespaces here (${out##*unshare: })" ;;
      *) echo "Wine's 32-bit loader does not start through qemu-i386: ${out##*: }" ;;
    esac
    return 1
  fi
}

if [ "${1:-}" = --check ]; then
  check
  exit
fi
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGS...] | --check" >&2; exit 2; }
why=$(check) || { echo "emulate32.sh: cannot run 32-bit programs through qemu-i386: $why" >&2; exit 1; }
exec unshare --user --map-root-user --mount --propagation private --fork \
  bash -c "$inside" _ "$magic" "$mask" "$qemu" "$@"
