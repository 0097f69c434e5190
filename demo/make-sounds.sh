#!/bin/sh
# Makes the demo game's sounds with sox into a folder (the game's SND\): a music loop and a chime
# effect, both WAVE PCM 44100 Hz stereo 16-bit. -R and -D keep sox's random numbers and dither
# out, so that every build writes the same bytes. Usage: make-sounds.sh <folder>
set -e
out=$1
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tone() {  # file seconds melody-Hz bass-Hz
  sox -R -D -n -r 44100 -b 16 -c 2 "$1" synth "$2" triangle "$3" sine "$4" \
    remix 1v0.6,2v0.4 1v0.4,2v0.6 fade q 0.01 "$2" 0.12 vol 0.45
}
# Sixteen steps of 0.3 s over C, A minor, F and G: a 4.8-second loop.
i=0
for step in "523.25 130.81" "659.25 130.81" "783.99 130.81" "659.25 130.81" \
            "440.00 110.00" "523.25 110.00" "659.25 110.00" "523.25 110.00" \
            "349.23 87.31" "440.00 87.31" "523.25 87.31" "440.00 87.31" \
            "392.00 98.00" "493.88 98.00" "587.33 98.00" "783.99 98.00"; do
  set -- $step
  tone "$work/step$(printf %02d $i).wav" 0.3 "$1" "$2"
  i=$((i + 1))
done
sox -R -D "$work"/step*.wav "$out/BGM01.WAV.tmp.wav"
mv "$out/BGM01.WAV.tmp.wav" "$out/BGM01.WAV"
# A rising chime.
sox -R -D -n -r 44100 -b 16 -c 2 "$out/SE01.WAV.tmp.wav" synth 0.45 sine 880-1760 sine 1320-2640 \
  remix 1v0.5,2v0.5 1v0.5,2v0.5 fade q 0.005 0.45 0.35 vol 0.5
mv "$out/SE01.WAV.tmp.wav" "$out/SE01.WAV"
