#!/usr/bin/env bash
# Drives sbftool's bash completion as bash-completion would on a tab, in a
# folder of one archive, one WAV file, a text file and a subfolder, and
# compares the offers with a table of cases.
# Usage: completion_test.sh SBFTOOL COMPLETION_SCRIPT
set -u
sbftool=$1 script=$2

framework=/usr/share/bash-completion/bash_completion
if [[ ! -r $framework ]]; then
  echo "skipped: bash-completion is missing (scripts/install-deps.sh installs it)"
  exit 77
fi
# shellcheck source=/dev/null
source "$framework"
# shellcheck source=/dev/null
source "$script"

# The completion runs the sbftool it completes for, found on PATH.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/files" "$scratch/files/sub"
ln -s "$(realpath "$sbftool")" "$scratch/bin/sbftool"
PATH="$scratch/bin:$PATH"
cd "$scratch/files" || exit 1
touch a.sbf b.wav notes.txt

# Offers for a command line; a trailing space starts a new, empty word.
offers()
{
    local line=$1
    COMP_LINE=$line
    COMP_POINT=${#line}
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    _sbftool sbftool "$cur" "$prev"
    printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//'
}

# Command line | expected offers, sorted.
cases=(
  "sbftool ex|export export-all"
  "sbftool --v|--version"
  "sbftool help re|remove replace"
  "sbftool export |a.sbf sub"
  "sbftool export a.sbf |"
  "sbftool export a.sbf 0 |b.wav sub"
  "sbftool export-all a.sbf |sub"
  "sbftool list a.sbf |"
  "sbftool list a.sbf --format |csv json tsv"
  "sbftool create new.sbf |b.wav sub"
  "sbftool create new.sbf b.wav |b.wav sub"
  "sbftool add a.sbf b.wav |b.wav sub"
  "sbftool add a.sbf --at |"
  "sbftool add a.sbf --at 0 |b.wav sub"
  "sbftool add a.sbf -o |a.sbf b.wav notes.txt sub"
  "sbftool replace a.sbf -o out.sbf |"
  "sbftool replace a.sbf -o out.sbf 0 |b.wav sub"
  "sbftool add a.sbf --|--at --convert --help --loudness --output --rate"
  "sbftool remove a.sbf --|--help --output"
  "sbftool pack |sub"
  "sbftool pack sub --|--convert --help --loudness --rate"
  "sbftool check -- |b.wav sub"
  "sbftool move a.sbf 0 |down up"
  "sbftool move a.sbf 0 u|up"
  "sbftool move a.sbf 0 up |"
  "sbftool patch |apply check create info"
  "sbftool patch c|check create"
  "sbftool patch create |a.sbf sub"
  "sbftool patch create a.sbf a.sbf |sub"
  "sbftool patch apply a.sbf |sub"
  "sbftool patch apply a.sbf x.sbfpatch -o |a.sbf sub"
  "sbftool patch apply a.sbf x.sbfpatch --on-conflict |fail first last"
  "sbftool patch apply a.sbf --|--choose --help --on-conflict --output --partial"
  "sbftool patch info |sub"
  "sbftool index |sub"
  "sbftool index sub --index |a.sbf b.wav notes.txt sub"
  "sbftool search sub --format |csv json text tsv"
  "sbftool search sub --tag DATA |"
  "sbftool dupes sub --|--format --help --index --no-update"
  "sbftool find |sub"
  "sbftool find sub |a.sbf b.wav notes.txt sub"
  "sbftool find sub b.wav --format |csv json text tsv"
  "sbftool find sub --index |a.sbf b.wav notes.txt sub"
)
failures=0
for entry in "${cases[@]}"; do
  line=${entry%%|*}
  expected=${entry#*|}
  actual=$(offers "$line")
  if [[ $actual != "$expected" ]]; then
    echo "FAIL: '$line<TAB>' offers '$actual', expected '$expected'"
    failures=$((failures + 1))
  fi
done
((failures == 0)) || exit 1
echo "${#cases[@]} completions as expected"
