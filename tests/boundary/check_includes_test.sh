#!/bin/sh
# The include check against a planted tree: each refused header, bracketed or quoted, in a file
# of its own must be reported, and the allowed standard and codec headers must not be.
here=$(cd "$(dirname "$0")" && pwd)
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/engine/scene" "$tree/module" "$tree/platform"

refused='<SDL.h> <SDL2/SDL_mixer.h> "SDL.h" <ft2build.h> <freetype/freetype.h> <fontconfig/fontconfig.h>
<libavformat/avformat.h> <libswscale/swscale.h> <mpg123.h> <vorbis/vorbisfile.h> <ogg/ogg.h>
<fluidsynth.h> <cdio/cdio.h> <png.h> <iconv.h> <X11/Xlib.h> <GL/gl.h> <alsa/asoundlib.h>
<cpuid.h> <unistd.h> "unistd.h" <fcntl.h> <sys/stat.h> <pthread.h> <dirent.h> <dlfcn.h>
<poll.h> <signal.h> <semaphore.h> <sched.h> <spawn.h> <termios.h> <pwd.h> <regex.h> <strings.h>
<netdb.h> <linux/cdrom.h> <execinfo.h>'
allowed='<semaphore> <regex> <string.h> <string> <cstdio> <csignal> <thread> <zlib.h> <jpeglib.h>
<jerror.h> <emmintrin.h> "engine/scene/sprites.h" "platform/files.h"'

n=0
for header in $refused; do
  n=$((n + 1))
  printf '#include %s\n' "$header" > "$tree/engine/scene/refused$n.cpp"
done
printf '#  include <sys/mman.h>\n' > "$tree/module/spaced.cpp"
for header in $allowed; do printf '#include %s\n' "$header"; done > "$tree/engine/scene/allowed.cpp"
# The platform layer itself may include anything.
printf '#include <SDL.h>\n#include <unistd.h>\n' > "$tree/platform/window.cpp"

out=$(sh "$here/check_includes.sh" "$tree")
rc=$?
failed=0
[ "$rc" -ne 0 ] || { echo "the check passed a tree full of system headers"; failed=1; }
for k in $(seq 1 "$n"); do
  echo "$out" | grep -q "refused$k\.cpp:" ||
    { echo "not reported: $(cat "$tree/engine/scene/refused$k.cpp")"; failed=1; }
done
echo "$out" | grep -q "spaced\.cpp:" || { echo "not reported: an indented include in module/"; failed=1; }
if echo "$out" | grep -q "allowed\.cpp:\|platform/window\.cpp:"; then
  echo "reported headers that are allowed:"
  echo "$out" | grep "allowed\.cpp:\|platform/window\.cpp:"
  failed=1
fi
[ "$failed" -eq 0 ] && echo "the include check reports all $((n + 1)) planted headers and nothing allowed"
exit "$failed"
