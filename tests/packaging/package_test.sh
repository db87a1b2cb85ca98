#!/usr/bin/env bash
# Builds the Debian package from this build tree's programs into a scratch
# folder and checks it as a user's system would see it: contents, control
# fields, desktop entry, MIME type, AppStream data, manual pages and the
# packed sbftool. Nothing is installed into the system.
# Usage: package_test.sh CPACK BUILD_DIR VERSION HAVE_MAN_PAGES
set -uo pipefail
cpack=$1 build=$2 version=$3 have_man=$4

for tool in dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli update-mime-database; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is missing (scripts/install-deps.sh installs it)"
    exit 77
  fi
done
if [[ -z $have_man || $have_man == *NOTFOUND ]]; then
  echo "skipped: the build has no manual pages (help2man was missing when it was configured)"
  exit 77
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! "$cpack" --config "$build/CPackConfig.cmake" -B "$scratch/cpack" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  echo "FAIL: cpack"
  exit 1
fi
deb="$scratch/cpack/sbfmanager_${version}_$(dpkg --print-architecture).deb"
if [[ ! -f $deb ]]; then
  ls "$scratch/cpack"
  echo "FAIL: no package named $(basename "$deb")"
  exit 1
fi

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == sbfmanager ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', the project's is $version"
[[ $(field Section) == sound ]] || fail "Section is '$(field Section)'"
[[ $(field Maintainer) == *"<"*@*">" ]] || fail "Maintainer is '$(field Maintainer)'"
[[ -n $(field Description) ]] || fail "no Description"
depends=$(field Depends)
for needed in libqt6widgets6 libqt6svg6 libsdl2-2.0-0 libstdc++6; do
  [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done
[[ $(field Recommends) == *qt6-translations-l10n* ]] || fail "Recommends lacks Qt's catalogues: $(field Recommends)"

# Contents: every file a desktop looks for, nothing outside /usr, root-owned.
dpkg-deb -c "$deb" >"$scratch/contents"
for path in \
  usr/bin/sbfmanager usr/bin/sbftool \
  usr/share/applications/sbfmanager.desktop \
  usr/share/mime/packages/sbfmanager.xml \
  usr/share/metainfo/org.example.sbfmanager.metainfo.xml \
  usr/share/man/man1/sbfmanager.1.gz usr/share/man/man1/sbftool.1.gz \
  usr/share/bash-completion/completions/sbftool \
  usr/share/doc/sbfmanager/copyright usr/share/doc/sbfmanager/changelog.gz \
  usr/share/icons/hicolor/scalable/apps/sbfmanager.svg \
  usr/share/icons/hicolor/{16x16,32x32,48x48,64x64}/apps/sbfmanager.png; do
  grep -q " \./$path\$" "$scratch/contents" || fail "package lacks /$path"
done
outside=$(awk '$6 != "./" && $6 !~ /^\.\/usr\// { print $6 }' "$scratch/contents")
[[ -z $outside ]] || fail "files outside /usr: $outside"
not_root=$(awk '$2 != "root/root" { print $6 }' "$scratch/contents")
[[ -z $not_root ]] || fail "files not owned by root: $not_root"
for program in sbfmanager sbftool; do
  grep -q "^-rwxr-xr-x .* \./usr/bin/$program\$" "$scratch/contents" || fail "/usr/bin/$program is not mode 755"
done

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
share="$root/usr/share"

# Desktop entry: valid, opens a file, offered for the archive type.
desktop="$share/applications/sbfmanager.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx 'Exec=sbfmanager %f' "$desktop" || fail "desktop entry does not run 'sbfmanager %f'"

# The MIME type: the database accepts the definition, maps *.sbf to it, and
# the desktop entry and metainfo name that same type.
mime_type=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$share/mime/packages/sbfmanager.xml")
[[ -n $mime_type ]] || fail "no MIME type defined"
mkdir -p "$scratch/mime/packages"
cp "$share/mime/packages/sbfmanager.xml" "$scratch/mime/packages/"
update-mime-database "$scratch/mime" 2>"$scratch/mime.log" || fail "update-mime-database refuses the definition"
grep -q ":$mime_type:\*\.sbf\$" "$scratch/mime/globs2" || fail "*.sbf is not mapped to $mime_type"
grep -q "^MimeType=$mime_type;\$" "$desktop" || fail "desktop entry's MimeType is not $mime_type"
metainfo="$share/metainfo/org.example.sbfmanager.metainfo.xml"
grep -q "<mediatype>$mime_type</mediatype>" "$metainfo" || fail "metainfo does not provide $mime_type"

# AppStream: valid even to the pedantic check, launching the packed entry,
# at the project's version.
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli validate"
launchable=$(sed -n 's/.*<launchable type="desktop-id">\([^<]*\)<.*/\1/p' "$metainfo")
[[ -f $share/applications/$launchable ]] || fail "metainfo launches '$launchable', which the package lacks"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo's release is not $version"

# The languages the editor speaks, in the menus and software centres too.
for language in de fr; do
  grep -q "^Comment\[$language\]=" "$desktop" || fail "desktop entry has no $language comment"
  grep -q "<summary xml:lang=\"$language\">" "$metainfo" || fail "metainfo has no $language summary"
  grep -q "<name xml:lang=\"$language\">" "$metainfo" || fail "metainfo has no $language name"
done

# The packed sbftool runs and knows its version.
sbftool="$root/usr/bin/sbftool"
help=$("$sbftool" --help) || fail "sbftool --help exits with $?"
[[ $help == "Usage: sbftool "* ]] || fail "sbftool --help prints: ${help:0:80}"
[[ $("$sbftool" --version) == "sbftool $version" ]] || fail "sbftool --version is not $version"
if ldd "$root/usr/bin/sbfmanager" | grep 'not found'; then
  fail "sbfmanager needs libraries that are missing"
fi

# sbftool's page names every command its --help lists, with statuses and
# examples; both pages format without warnings.
page=$(gzip -dc "$share/man/man1/sbftool.1.gz")
commands=$(sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z0-9-]*\).*/\1/p' <<<"$help")
[[ -n $commands ]] || fail "no commands in sbftool --help"
for command in $commands; do
  grep -q "^\.SS \"${command//-/\\\\-} " <<<"$page" || fail "sbftool.1 lacks the command $command"
done
for section in SYNOPSIS COMMANDS "EXIT STATUS" EXAMPLES "SEE ALSO"; do
  grep -q "^\.SH \"\?$section\"\?\$" <<<"$page" || fail "sbftool.1 lacks $section"
done
# The examples are written by hand: each must still use a real command.
examples=$(sed -n '/^\.SH EXAMPLES/,/^\.SH /p' <<<"$page")
for used in $(grep -o 'sbftool [a-z\\-]*' <<<"$examples" | cut -d' ' -f2 | sed 's/\\-/-/g' | sort -u); do
  grep -qx "$used" <<<"$commands" || fail "sbftool.1 has an example of '$used', which sbftool --help does not list"
done
[[ -n $examples ]] || fail "sbftool.1 has no examples"
if command -v man >/dev/null; then
  for name in sbftool sbfmanager; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$share/man/man1/$name.1.gz" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "$name.1 formats with warnings: $warnings"
  done
fi

((failures == 0)) || { echo "$failures failure(s)"; exit 1; }
echo "package $(basename "$deb") checked"
