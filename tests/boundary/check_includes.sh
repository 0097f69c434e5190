#!/bin/sh
# Nothing above the platform layer may include SDL, FreeType, fontconfig, FFmpeg, the codec
# libraries or POSIX headers: the engine must stay testable without a window or a system.
top="$1"
pattern='#[[:space:]]*include[[:space:]]*<(SDL|SDL2/|ft2build|freetype|fontconfig|libav|libsw|mpg123|vorbis|fluidsynth|cdio|blkid|iconv|unistd|pthread|dlfcn|fcntl|poll|spawn|sys/|dirent|termios|signal\.h|semaphore|X11)'
hits=$(grep -rnE "$pattern" "$top/engine" "$top/module" "$top/patcher" "$top/updater" 2>/dev/null)
if [ -n "$hits" ]; then
  echo "These files include system headers above the platform layer:"
  echo "$hits"
  exit 1
fi
echo "no system headers above the platform layer"
