#!/usr/bin/env bash
# Installs Folinex as a desktop application and checks the result, as CI does after the tests:
#   - a Release build (preset "package") installed with DESTDIR into a temporary folder;
#   - the installed file set, the desktop entry, the AppStream metainfo and the man pages (every
#     option that --help lists is documented, and the pages render without a warning);
#   - the installed folinex-export (--version, one export) and the installed folinex, started
#     offscreen as an unprivileged user with a fresh home: its settings land in ~/.config/folinex/;
#   - the Debian package: its name, fields, dependencies and contents, and folinex-export run from
#     the unpacked package.
# Runs as root (CI) or as a user who can build; needs no display.
set -euo pipefail
cd "$(dirname "$0")/../.."
source=$PWD
jobs=$(nproc)

fail() {
  echo "CheckInstall: $*" >&2
  exit 1
}

cmake --preset package >/dev/null
cmake --build --preset package -j"$jobs"
build=$source/build/package
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in the build"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The unprivileged user must reach the installed tree and its own home below it.
chmod 755 "$work"

# --- Install into a temporary DESTDIR ---------------------------------------------------------
dest=$work/dest
DESTDIR=$dest cmake --install "$build" --prefix /usr >/dev/null
expected_files="\
usr/bin/folinex
usr/bin/folinex-export
usr/share/applications/folinex.desktop
usr/share/bash-completion/completions/folinex-export
usr/share/doc/folinex/LICENSE
usr/share/doc/folinex/README.md
usr/share/doc/folinex/copyright
usr/share/doc/folinex/docs/main-dialog.png
usr/share/icons/hicolor/128x128/apps/folinex.png
usr/share/icons/hicolor/16x16/apps/folinex.png
usr/share/icons/hicolor/256x256/apps/folinex.png
usr/share/icons/hicolor/32x32/apps/folinex.png
usr/share/icons/hicolor/48x48/apps/folinex.png
usr/share/icons/hicolor/64x64/apps/folinex.png
usr/share/man/man1/folinex-export.1.gz
usr/share/man/man1/folinex.1.gz
usr/share/metainfo/org.folinex.Folinex.metainfo.xml
usr/share/zsh/vendor-completions/_folinex-export"
# The pages README.md links to, as the source tree has them.
expected_files=$(
  {
    echo "$expected_files"
    for page in docs/*.md docs/*.json; do
      if [ -e "$page" ]; then echo "usr/share/doc/folinex/$page"; fi
    done
  } | LC_ALL=C sort
)
installed_files=$(cd "$dest" && find . -type f -printf '%P\n' | LC_ALL=C sort)
[ "$installed_files" = "$expected_files" ] ||
  fail "installed files differ:"$'\n'"$(diff <(echo "$expected_files") <(echo "$installed_files"))"
for size in 16 32 48 64 128 256; do
  # Width and height are the big-endian words at bytes 16 and 20 of a PNG file.
  icon=$dest/usr/share/icons/hicolor/${size}x${size}/apps/folinex.png
  read -r w0 w1 w2 w3 h0 h1 h2 h3 < <(od -An -tu1 -j16 -N8 "$icon")
  [ "$(head -c 4 "$icon" | tail -c 3)" = PNG ] &&
    [ $(((w0 << 24) | (w1 << 16) | (w2 << 8) | w3)) -eq "$size" ] &&
    [ $(((h0 << 24) | (h1 << 16) | (h2 << 8) | h3)) -eq "$size" ] ||
    fail "the ${size}x${size} icon is no PNG of $size x $size pixels"
done
# Nothing of the build machine in the programs: no path into the source or build folder.
for program in folinex folinex-export; do
  if grep -aqF -e "$source" "$dest/usr/bin/$program"; then
    fail "$program holds a path of the build machine ($source)"
  fi
done

# --- Desktop entry, metainfo, man pages --------------------------------------------------------
out=$(desktop-file-validate "$dest/usr/share/applications/folinex.desktop" 2>&1) ||
  fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate has remarks: $out"
appstreamcli validate --no-net "$dest/usr/share/metainfo/org.folinex.Folinex.metainfo.xml" >/dev/null ||
  fail "appstreamcli validate: $(appstreamcli validate --no-net \
    "$dest/usr/share/metainfo/org.folinex.Folinex.metainfo.xml" 2>&1)"
grep -q '^Exec=folinex %F$' "$dest/usr/share/applications/folinex.desktop" || fail "Exec line"
grep -q '^MimeType=application/pdf;$' "$dest/usr/share/applications/folinex.desktop" ||
  fail "MimeType line"

# Renders the man page $1 for 80 columns into $2; any warning fails.
render_man() {
  local warnings
  warnings=$(MANWIDTH=80 man --warnings -l "$1" 2>&1 >"$2") || fail "man -l $1 failed: $warnings"
  [ -z "$warnings" ] || fail "man warns on $1: $warnings"
  [ -s "$2" ] || fail "man -l $1 rendered nothing"
}
# Every option that "$1 --help" names must appear in the rendered page $2.
check_options_documented() {
  local option
  for option in $("$1" --help | grep -oE '(^|[][ |])--?[a-z][a-z-]*' | sed 's/^[][ |]//' | sort -u)
  do
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" "$2" ||
      fail "$(basename "$1") --help names $option, which its man page does not document"
  done
}
for program in folinex folinex-export; do
  render_man "$dest/usr/share/man/man1/$program.1.gz" "$work/$program.txt"
  grep -qF "Folinex $version" "$work/$program.txt" || fail "$program.1 does not show version $version"
done
check_options_documented "$dest/usr/bin/folinex-export" "$work/folinex-export.txt"
QT_QPA_PLATFORM=no-such-platform check_options_documented "$dest/usr/bin/folinex" \
  "$work/folinex.txt"

# --- The installed programs --------------------------------------------------------------------
# A one-page PDF drawing one 2 x 2 RGB image, with a correct cross-reference table.
write_fixture() {
  local objects=() pdf offsets=() i
  objects[1]='<< /Type /Catalog /Pages 2 0 R >>'
  objects[2]='<< /Type /Pages /Kids [3 0 R] /Count 1 >>'
  objects[3]='<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R >>'
  local content='q 50 0 0 50 10 10 cm /Im0 Do Q'
  objects[4]="<< /Length ${#content} >>"$'\n'"stream"$'\n'"$content"$'\n'"endstream"
  local pixels='FF0000 00FF00 0000FF FFFFFF>'
  objects[5]="<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /ASCIIHexDecode /Length ${#pixels} >>"$'\n'"stream"$'\n'"$pixels"$'\n'"endstream"
  pdf=$'%PDF-1.4\n'
  for i in 1 2 3 4 5; do
    offsets[i]=${#pdf}
    pdf+="$i 0 obj"$'\n'"${objects[i]}"$'\n'"endobj"$'\n'
  done
  local xref=${#pdf}
  pdf+=$'xref\n0 6\n0000000000 65535 f \n'
  for i in 1 2 3 4 5; do
    pdf+=$(printf '%010d 00000 n ' "${offsets[i]}")$'\n'
  done
  pdf+="trailer"$'\n'"<< /Size 6 /Root 1 0 R >>"$'\n'"startxref"$'\n'"$xref"$'\n'"%%EOF"$'\n'
  printf '%s' "$pdf" >"$1"
}
export LC_ALL=C # byte lengths for the offsets above
write_fixture "$work/fixture.pdf"

# Runs folinex-export from the tree $1 (--version, then one export) and checks what it wrote.
check_export_tool() {
  local tool=$1/usr/bin/folinex-export
  [[ "$("$tool" --version)" == "folinex-export $version (Poppler "*")"$'\n'"sandbox: "* ]] ||
    fail "$tool --version"
  rm -rf "$work/out"
  "$tool" --quiet -o "$work/out" "$work/fixture.pdf" >/dev/null 2>"$work/export.err" ||
    fail "$tool export failed: $(cat "$work/export.err")"
  [ "$(ls "$work/out")" = "fixture-000.ppm" ] || fail "$tool wrote: $(ls "$work/out")"
  printf 'P6\n2 2\n255\n' | cmp -s -n 11 - "$work/out/fixture-000.ppm" ||
    fail "$tool wrote no 2 x 2 PPM"
}
check_export_tool "$dest"
[ "$(QT_QPA_PLATFORM=no-such-platform "$dest/usr/bin/folinex" --version)" = "folinex $version" ] ||
  fail "folinex --version"

# The dialog, as the unprivileged user "nobody" with a fresh home and no XDG variables: it writes
# its settings at start-up, into that home's .config/folinex/, never beside the program.
home=$work/home
mkdir "$home"
chown 65534:65534 "$home"
settings=$home/.config/folinex/settings.ini
setpriv --reuid=65534 --regid=65534 --clear-groups \
  env -i HOME="$home" PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen "$dest/usr/bin/folinex" \
  "$work/fixture.pdf" >"$work/folinex.log" 2>&1 &
dialog=$!
for _ in $(seq 1200); do
  if [ -f "$settings" ] && grep -q '^LastOutput=' "$settings" && grep -q '^Width=600$' "$settings"
  then
    break
  fi
  kill -0 "$dialog" 2>/dev/null || break
  sleep 0.1
done
alive=yes
kill "$dialog" 2>/dev/null || alive=no
wait "$dialog" 2>/dev/null || true
[ "$alive" = yes ] || fail "folinex ended by itself: $(cat "$work/folinex.log")"
[ -f "$settings" ] || fail "no settings in $settings: $(cat "$work/folinex.log")"
for line in '\[Settings\]' 'Width=600' 'Height=400' 'CreateSubFolder=false' "LastOutput=$home"; do
  grep -qx "$line" "$settings" || fail "settings.ini lacks $line: $(cat "$settings")"
done
[ "$(stat -c %U:%a "$home/.config/folinex")" = nobody:700 ] || fail "the settings folder is not private"
[ ! -e "$dest/usr/bin/settings.ini" ] || fail "settings were written beside the installed program"

# --- The Debian package ------------------------------------------------------------------------
(cd "$build" && cpack >/dev/null)
deb=$build/folinex_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no package $deb: $(ls "$build"/*.deb 2>/dev/null)"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = folinex ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = graphics ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
for library in libc6 'libstdc\+\+6' 'libpoppler[0-9]+' libqt6core6 libqt6widgets6 libjbig2dec0 \
  libisal2 zlib1g libssl3 libarchive13; do
  grep -qE "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done
if grep -q libasan <<<"$depends"; then fail "a sanitizer build was packaged: $depends"; fi
packaged_files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' |
  LC_ALL=C sort)
[ "$packaged_files" = "$expected_files" ] ||
  fail "packaged files differ:"$'\n'"$(diff <(echo "$expected_files") <(echo "$packaged_files"))"
dpkg-deb -x "$deb" "$work/unpacked"
check_export_tool "$work/unpacked"

echo "CheckInstall: installed files, desktop entry, metainfo, man pages, programs and package are fine"
