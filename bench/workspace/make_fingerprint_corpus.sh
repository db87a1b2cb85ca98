#!/usr/bin/env bash
# Builds the corpus the fingerprint benchmark searches: real effects and
# voices from free games' Debian data packages, voices spoken by espeak-ng,
# and pitch-shifted and reversed copies of the effects as look-alikes, packed
# into archives with sbftool. A tenth of the real sounds is kept out of the
# archives (whole phrases for the voices, after taking out copies the games
# ship twice): clips of those must match nothing. Nothing here is committed.
#
# Usage: make_fingerprint_corpus.sh SBFTOOL OUT
# Needs the packages in bench/workspace/corpus-packages.txt and sox.
# Writes OUT/folder/*.sbf, OUT/absent/*.wav (sounds not in the folder),
# OUT/music/*.wav (long tracks, mixed under clips) and OUT/real.tsv (the
# archive and index of every real sound in the folder).
set -euo pipefail
sbftool=$(realpath "$1")
out=$2
here=$(dirname "$(realpath "$0")")
mapfile -t packages < <(grep -v '^#' "$here/corpus-packages.txt")

rm -rf "$out"
mkdir -p "$out/folder" "$out/absent" "$out/music" "$out/work"
work=$out/work
: >"$out/real.tsv"

# Sound files as 22,050 Hz mono 16-bit WAV; what sox cannot read is left out.
to_wav() # SOURCE TARGET [EFFECTS...]
{
  local source=$1 target=$2
  shift 2
  sox -q "$source" -r 22050 -c 1 -b 16 "$target" "$@" 2>/dev/null || rm -f "$target"
}

seconds() { soxi -D "$1" 2>/dev/null || echo 0; }

# Packs the WAV files listed in LIST, 400 to an archive, as NAME-N.sbf; real
# sounds are recorded in real.tsv by their archive and index.
pack() # NAME LIST REAL(0|1)
{
  local name=$1 list=$2 real=$3 part=0
  local -a chunk
  while mapfile -t -n 400 chunk && ((${#chunk[@]})); do
    local archive="$name-$part.sbf"
    "$sbftool" create "$out/folder/$archive" "${chunk[@]}" >/dev/null
    if ((real)); then
      local i
      for i in "${!chunk[@]}"; do printf '%s\t%d\n' "$archive" "$i" >>"$out/real.tsv"; done
    fi
    part=$((part + 1))
  done <"$list"
}

echo "collecting the games' sounds" >&2
n=0
: >"$work/effects.txt"
for package in "${packages[@]}"; do
  [[ $package == espeak-ng ]] && continue
  while read -r file; do
    n=$((n + 1))
    length=$(seconds "$file")
    if awk -v s="$length" 'BEGIN { exit !(s > 20) }'; then
      to_wav "$file" "$out/music/$n.wav"
    elif awk -v s="$length" 'BEGIN { exit !(s >= 0.05) }'; then
      to_wav "$file" "$work/$n.wav" && echo "$work/$n.wav" >>"$work/effects.txt"
    fi
  done < <(dpkg -L "$package" | grep -Ei '\.(wav|ogg|flac|voc)$' | sort)
done

# Games ship one sound under several names; a copy kept out while the other
# is in would be no sound "not in the folder".
declare -A seen
: >"$work/unique.txt"
while read -r f; do
  digest=$(sox -q "$f" -t raw - 2>/dev/null | sha256sum | cut -c1-64)
  [[ -n ${seen[$digest]-} ]] && continue
  seen[$digest]=1
  echo "$f" >>"$work/unique.txt"
done <"$work/effects.txt"
mv "$work/unique.txt" "$work/effects.txt"
awk 'NR % 10 == 0' "$work/effects.txt" >"$work/absent.txt"
awk 'NR % 10 != 0' "$work/effects.txt" >"$work/present.txt"

echo "speaking voices" >&2
phrases=("Watch out" "Level complete" "Game over" "You win" "Reloading" "Enemy spotted" "Take cover"
  "Mission accomplished" "Power up" "Extra life" "Ready" "Go go go" "Fire in the hole" "Incoming"
  "Objective captured" "We need backup" "Checkpoint reached" "Bonus round" "Time is running out"
  "Welcome back commander" "Construction complete" "Unit ready" "Insufficient funds" "Building"
  "Our base is under attack" "Research complete" "New territory discovered" "Hold the line"
  "Retreat" "Affirmative" "Negative" "Roger that" "Moving out" "On my way" "Target destroyed"
  "Well done" "Try again" "Pick a card" "Double points" "High score")
voices=(en en-us en-gb-x-rp de fr es it nl pl sv)
for v in "${voices[@]}"; do
  for speed in 140 190; do
    for p in "${!phrases[@]}"; do
      n=$((n + 1))
      # One phrase in every voice sounds much alike: a phrase is kept out
      # in all of them or in none.
      list=present
      ((p % 10 == 9)) && list=absent
      espeak-ng -v "$v" -s "$speed" -w "$work/raw$n.wav" "${phrases[p]}" 2>/dev/null &&
        to_wav "$work/raw$n.wav" "$work/$n.wav" && echo "$work/$n.wav" >>"$work/$list.txt"
      rm -f "$work/raw$n.wav"
    done
  done
done

while read -r f; do mv "$f" "$out/absent/"; done <"$work/absent.txt"

echo "making look-alikes" >&2
: >"$work/alike.txt"
while read -r f; do
  for variant in "speed 0.9" "speed 1.12" "reverse"; do
    n=$((n + 1))
    # shellcheck disable=SC2086 # the variant is sox's effect and its argument
    to_wav "$f" "$work/a$n.wav" $variant && echo "$work/a$n.wav" >>"$work/alike.txt"
  done
done <"$work/present.txt"

echo "packing" >&2
pack real "$work/present.txt" 1
pack alike "$work/alike.txt" 0
rm -rf "$work"
echo "$(wc -l <"$out/real.tsv") real sounds in the folder, $(ls "$out/absent" | wc -l) kept out," \
  "$(ls "$out/music" | wc -l) music tracks" >&2
