#!/usr/bin/env bash
# Makes the Debian package from an existing build (default: build, as scripts/test.sh leaves it),
# installs it with apt-get, tries the installed programs, the manual page, the menu entry and
# the icon, then purges the package and checks that none of its files is left behind.
# Installs on this machine, so it runs as root.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if ((EUID != 0)); then
  echo "test-package: installing a package needs root; skipped" >&2
  exit 0
fi
started=$SECONDS
work=$(mktemp -d)
chmod 755 "$work" # apt reads the package as its own unprivileged user

apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=300 "$@"; }
installed() { [[ $(dpkg-query -W -f='${db:Status-Status}' tarnwick 2>/dev/null) =~ ^(|not-installed)$ ]] && return 1 || return 0; }
purge() { apt_get remove --purge tarnwick >"$work/apt.log" 2>&1 || fail "apt-get remove: $(cat "$work/apt.log")"; }
fail() {
  echo "test-package: $*" >&2
  exit 1
}
cleanup() {
  if installed; then apt_get remove --purge tarnwick >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A package left installed by an interrupted run goes first, so that this run installs its own.
if installed; then purge; fi

# --- The package ---------------------------------------------------------------------------------
deb=$(bash scripts/package.sh "$build" | tail -n 1)
version=$(dpkg-deb -f "$deb" Version)
[[ $(basename "$deb") == "tarnwick_${version}_amd64.deb" ]] || fail "unexpected package name $deb"
for field in Maintainer Section Description Depends; do
  [[ -n $(dpkg-deb -f "$deb" "$field") ]] || fail "the package has no $field field"
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libqt6widgets6; do
  [[ $depends == *"$library "* ]] || fail "Depends lacks $library: $depends"
done
# The README and every document it links to, laid out as its links expect.
dpkg-deb -c "$deb" | awk '{print $NF}' >"$work/contents"
for doc in README.md docs/*.md; do
  grep -qx "./usr/share/doc/tarnwick/$doc" "$work/contents" || fail "the package lacks /usr/share/doc/tarnwick/$doc"
done
cp "$deb" "$work/"
chmod 644 "$work/$(basename "$deb")"
apt_get install "$work/$(basename "$deb")" >"$work/apt.log" 2>&1 || fail "apt-get install: $(cat "$work/apt.log")"
installed || fail "apt-get did not install $deb"
dpkg -L tarnwick >"$work/files"
grep -qx /usr/share/tarnwick/tarnwick-web.html "$work/files" || fail "the package lacks the page tarnwick-web.html"

# --- The command line ----------------------------------------------------------------------------
[[ $(command -v tarnwick-cli) == /usr/bin/tarnwick-cli ]] || fail "tarnwick-cli is not /usr/bin/tarnwick-cli"
[[ $(tarnwick-cli --version) == "tarnwick-cli $version" ]] || fail "tarnwick-cli --version: $(tarnwick-cli --version)"

reference=(--mean 100 --sd 15 --n 20 --score 70)
LC_ALL=C tarnwick-cli "${reference[@]}" >"$work/report.txt"
grep -qx ' One-tailed probability = 0.0328915' "$work/report.txt" || fail "reference case: wrong report"
LC_ALL=C "$build/cli/tarnwick-cli" "${reference[@]}" | cmp -s - "$work/report.txt" ||
  fail "reference case: the installed program's report differs from the build's"

printf '%s\n' 'id;mean;sd;n;score' 'reference;100;15;20;70' 'comma;50,5;10;30;44' \
  'no spread;100;0;20;70' >"$work/battery.csv"
status=0
tarnwick-cli --batch "$work/battery.csv" --output "$work/battery-out.csv" || status=$?
((status == 1)) || fail "battery: exit code $status, expected 1 (one row has an error)"
grep -q '^reference,100,15,20,70,0.0328915,' "$work/battery-out.csv" || fail "battery: wrong reference row"
[[ $(wc -l <"$work/battery-out.csv") -eq 4 ]] || fail "battery: expected a header and three rows"
"$build/cli/tarnwick-cli" --batch "$work/battery.csv" --output "$work/battery-build.csv" || true
cmp -s "$work/battery-build.csv" "$work/battery-out.csv" ||
  fail "battery: the installed program's table differs from the build's"

# --- Manual page ---------------------------------------------------------------------------------
page=$(man -w tarnwick-cli 2>/dev/null) || {
  grep -rqs 'path-exclude.*/usr/share/man' /etc/dpkg/dpkg.cfg.d/ &&
    fail "man -w tarnwick-cli: dpkg is set to drop manual pages (/etc/dpkg/dpkg.cfg.d)"
  fail "man -w tarnwick-cli finds no manual page"
}
[[ $page == /usr/share/man/man1/tarnwick-cli.1.gz ]] || fail "man -w tarnwick-cli: $page"
MANWIDTH=80 man tarnwick-cli 2>/dev/null >"$work/man.txt"
for heading in OPTIONS 'BATCH FILE' 'EXIT STATUS' ENVIRONMENT; do
  grep -q "^$heading" "$work/man.txt" || fail "the manual page lacks $heading"
done

# --- Desktop entries, icons, metainfo, and the desktop programs themselves -----------------------
for id in org.example.tarnwick org.example.tarnwick.dissociation org.example.tarnwick.covariates \
  org.example.tarnwick.battery org.example.tarnwick.power; do
  grep -qx "/usr/share/applications/$id.desktop" "$work/files" || fail "the package has no desktop entry $id"
  grep -qx "/usr/share/metainfo/$id.metainfo.xml" "$work/files" || fail "the package has no metainfo $id"
done
for program in tarnwick tarnwick-dissociation tarnwick-covariates tarnwick-battery tarnwick-power; do
  [[ $(man -w "$program" 2>/dev/null) == /usr/share/man/man1/$program.1.gz ]] || fail "man -w $program finds no manual page"
done
mapfile -t entries < <(grep '^/usr/share/applications/.*\.desktop$' "$work/files")
for entry in "${entries[@]}"; do
  desktop-file-validate "$entry" || fail "$entry does not validate"
  program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry" | head -n 1)
  [[ $(command -v "$program") == /usr/bin/$program ]] || fail "$entry: Exec $program is not installed in /usr/bin"
  icon=$(sed -n 's/^Icon=//p' "$entry" | head -n 1)
  [[ -f /usr/share/icons/hicolor/scalable/apps/$icon.svg ]] || fail "$entry: no scalable icon $icon"
  pngs=$(find /usr/share/icons/hicolor -path "*/[0-9]*x[0-9]*/apps/$icon.png" | wc -l)
  ((pngs > 0)) || fail "$entry: no PNG icon $icon"
  file -b /usr/share/icons/hicolor/48x48/apps/"$icon".png | grep -q '^PNG image data, 48 x 48' ||
    fail "$entry: the 48x48 icon is not a 48 x 48 PNG"

  # Started as an ordinary user with an empty home, it must come up and stay up until ended.
  home=$work/home-$program
  mkdir "$home"
  chown nobody:nogroup "$home"
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env -i PATH=/usr/bin:/bin HOME="$home" QT_QPA_PLATFORM=offscreen "$program" >"$work/$program.log" 2>&1 &
  pid=$!
  sleep 2
  kill -0 "$pid" 2>/dev/null || fail "$program ended at start-up: $(cat "$work/$program.log")"
  kill -TERM "$pid"
  status=0
  wait "$pid" || status=$?
  ((status == 0 || status == 128 + 15)) || fail "$program: exit status $status after SIGTERM"
done
mapfile -t metainfo < <(grep '^/usr/share/metainfo/.*\.xml$' "$work/files")
((${#metainfo[@]})) || fail "the package has no AppStream metainfo"
for file in "${metainfo[@]}"; do
  appstreamcli validate --no-net "$file" >"$work/appstream.txt" || fail "$file: $(cat "$work/appstream.txt")"
  launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$file")
  [[ -f /usr/share/applications/$launchable ]] || fail "$file: launchable $launchable is not installed"
done

# --- Removal -------------------------------------------------------------------------------------
purge
! installed || fail "apt-get remove --purge left the package installed"
# A file must be gone; a folder may stay when another package owns it or something else lives in it.
left=()
folders=()
while read -r path; do
  [[ $path == /. ]] && continue
  if [[ -d $path && ! -L $path ]]; then
    [[ -z $(ls -A "$path") ]] && folders+=("$path")
  elif [[ -e $path || -L $path ]]; then
    left+=("$path")
  fi
done <"$work/files"
if ((${#folders[@]})); then
  owned=$(dpkg -S "${folders[@]}" 2>/dev/null | sed 's/^[^:]*: //' || true)
  for folder in "${folders[@]}"; do
    grep -qxF "$folder" <<<"$owned" || left+=("$folder")
  done
fi
((${#left[@]} == 0)) || fail "left behind after purge: ${left[*]}"

echo "test-package: $(basename "$deb") built, installed, tried and purged in $((SECONDS - started)) s"
