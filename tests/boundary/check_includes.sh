#!/bin/sh
# Nothing above the platform layer may include SDL, FreeType, fontconfig, FFmpeg, the codec and
# device libraries or POSIX and kernel headers: the engine must stay testable without a window or
# a system. Quoted includes count as much as bracketed ones; the C and C++ standard headers
# (<semaphore>, <regex>, <string.h> ...), zlib, libjpeg and the SSE intrinsics are allowed.
top="$1"
libraries='SDL|ft2build|freetype|fontconfig|harfbuzz|hb\.h|hb-|fribidi|libav|libsw|libpostproc|mpg123|vorbis|ogg/|fluidsynth|cdio|png\.h|pngconf\.h|libpng|iconv|blkid|X11/|xcb/|wayland-|GL/|GLES|EGL/|vulkan/|alsa/|pulse/|jack/|dbus/|libudev|systemd/|cpuid\.h'
posix='unistd|pthread|dlfcn|fcntl|poll\.h|spawn|sys/|dirent|termios|signal\.h|semaphore\.h|sched\.h|mqueue\.h|aio\.h|pwd\.h|grp\.h|glob\.h|fnmatch\.h|wordexp\.h|ftw\.h|libgen\.h|regex\.h|strings\.h|syslog\.h|utime\.h|utmp\.h|langinfo\.h|libintl\.h|netdb\.h|netinet/|arpa/|net/|ifaddrs\.h|mntent\.h|paths\.h|execinfo\.h|link\.h|ucontext\.h|err\.h|getopt\.h|endian\.h|malloc\.h|alloca\.h|linux/|asm/'
pattern="#[[:space:]]*include(_next)?[[:space:]]*[<\"]($libraries|$posix)"
hits=$(grep -rnE "$pattern" "$top/engine" "$top/module" "$top/patcher" "$top/updater" 2>/dev/null)
if [ -n "$hits" ]; then
  echo "These files include system headers above the platform layer:"
  echo "$hits"
  exit 1
fi
echo "no system headers above the platform layer"
