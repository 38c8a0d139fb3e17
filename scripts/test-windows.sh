#!/usr/bin/env bash
# The Windows stage of scripts/test.sh: installs the mingw-w64 cross compilers and Wine,
# cross-builds tarnwick-cli.exe and the tests of the Qt-free libraries, runs those tests under
# Wine, then runs the program under Wine on the reference case, a battery, a read-only output
# file, the null device and a pipe, comparing its output with the Linux build's, and unpacks
# and runs the release zip. Skipped, with a line that says so, when Wine cannot be installed.
#   bash scripts/test-windows.sh [LINUX_BUILD_DIR]    (default build, as scripts/test.sh leaves it)
set -euo pipefail
cd "$(dirname "$0")/.."
linux_build=${1:-build}
build=build-windows
started=$SECONDS

if ! bash scripts/setup.sh --windows >/dev/null 2>&1 || ! command -v wine >/dev/null; then
  echo "test-windows: SKIPPED: Wine or the mingw-w64 cross compilers cannot be installed here"
  exit 0
fi
bash scripts/build-windows.sh "$build"
[[ -x $linux_build/cli/tarnwick-cli ]] || cmake --build "$linux_build" --target tarnwick-cli

# A Wine prefix of the build's own, made once; Wine's own messages off.
export WINEPREFIX=$PWD/$build/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  wineboot --init >/dev/null 2>&1
  wineserver --wait
fi
work=$(mktemp -d)
trap 'wineserver --kill >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
fail() {
  echo "test-windows: $*" >&2
  exit 1
}
# The Windows program under Wine in the C locale like the Linux one, with UTF-8 file names
# (Wine names files on Linux in the locale's character set).
win() { LC_ALL=C.UTF-8 wine "$@"; }
lin() { LC_ALL=C "$linux_build/cli/tarnwick-cli" "$@"; }
crlf_to_lf() { sed 's/\r$//'; }

# --- The tests of the Qt-free libraries, all at once ---------------------------------------------
# One Wine process per program (Wine starts slowly), the engine tests in two halves (GoogleTest's
# shards) so that the parts of their longest test, the fast-versus-extended table, run side by side.
runs=(engine_tests:0 engine_tests:1 cli/cli_tests:0 analysis/analysis_tests:0)
pids=()
for run in "${runs[@]}"; do
  suite=${run%:*} shard=${run#*:}
  shards=1
  [[ $suite == engine_tests ]] && shards=2
  GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard \
    win "$build/tests/$suite.exe" --gtest_brief=1 >"$work/$(basename "$suite").$shard.log" 2>&1 &
  pids+=($!)
done
for i in "${!runs[@]}"; do
  suite=${runs[$i]%:*} shard=${runs[$i]#*:}
  log=$work/$(basename "$suite").$shard.log
  if ! wait "${pids[$i]}"; then
    tail -n 60 "$log"
    fail "$(basename "$suite").exe (part $shard) failed under Wine"
  fi
  echo "== $(basename "$suite").exe (part $shard) under Wine: $(grep -E '^\[  PASSED  \]' "$log")"
done

exe=$build/cli/tarnwick-cli.exe
reference=(--mean 100 --sd 15 --n 20 --score 70)

# --- The reference case: the same report as the Linux build's, in Windows line ends --------------
win "$exe" "${reference[@]}" >"$work/report.txt"
for figure in 0.0328915 3.2891% 0.2912% 11.0714%; do
  grep -qF -- "$figure" "$work/report.txt" || fail "reference case: $figure is missing from the report"
done
grep -q $'\r$' "$work/report.txt" || fail "reference case: the report on standard output has no CRLF line ends"
lin "${reference[@]}" >"$work/report-linux.txt"
crlf_to_lf <"$work/report.txt" | cmp -s - "$work/report-linux.txt" ||
  fail "reference case: the report differs from the Linux build's: $(crlf_to_lf <"$work/report.txt" | diff - "$work/report-linux.txt" | head -n 20)"

# Extended precision, full precision JSON: the same bits as on Linux (80-bit long double on both).
win "$exe" "${reference[@]}" --precision extended --json | crlf_to_lf >"$work/extended.json"
lin "${reference[@]}" --precision extended --json >"$work/extended-linux.json"
cmp -s "$work/extended.json" "$work/extended-linux.json" ||
  fail "--precision extended --json differs from the Linux build's: $(diff "$work/extended.json" "$work/extended-linux.json" | head -n 20)"
# Fast precision: the C++ library's erfc here, SLEEF's there; every printed figure the same, the
# full-precision values within 1e-12.
win "$exe" "${reference[@]}" --precision fast --json | crlf_to_lf >"$work/fast.json"
lin "${reference[@]}" --precision fast --json >"$work/fast-linux.json"
python3 - "$work/fast.json" "$work/fast-linux.json" <<'PY' || fail "--precision fast --json: $(diff "$work/fast.json" "$work/fast-linux.json")"
import json, sys
windows, linux = (json.load(open(name)) for name in sys.argv[1:])
out_w, out_l = windows.pop("outputs"), linux.pop("outputs")
assert windows == linux and list(out_w) == list(out_l)
assert all(out_w[k]["text"] == out_l[k]["text"] for k in out_l)
real = lambda v: isinstance(v, float)
assert all(abs(out_w[k]["value"] - out_l[k]["value"]) <= 1e-12 * abs(out_l[k]["value"]) if real(out_l[k]["value"])
           else out_w[k]["value"] == out_l[k]["value"] for k in out_l)
PY
echo "== reference case: report and --precision extended --json as on Linux; fast: the same printed figures"

# --- A battery: the output file byte for byte the Linux one's (files keep LF) -------------------
printf '%s\n' 'id;mean;sd;n;score' 'reference;100;15;20;70' 'comma;50,5;10;30;44' 'no spread;100;0;20;70' \
  'small;10;2;3;4' >"$work/battery.csv"
set +e
win "$exe" --batch "$work/battery.csv" --output "$work/out.csv" --jobs 2 2>"$work/err.txt"
code=$?
lin --batch "$work/battery.csv" --output "$work/out-linux.csv" --jobs 2 2>/dev/null
code_linux=$?
set -e
((code == code_linux)) || fail "battery: exit code $code, the Linux build's $code_linux ($(cat "$work/err.txt"))"
cmp -s "$work/out.csv" "$work/out-linux.csv" ||
  fail "battery: the output file differs from the Linux build's: $(diff "$work/out.csv" "$work/out-linux.csv" | head -n 20)"
[[ $(ls -A "$work" | grep -c '^\.') == 0 ]] || fail "battery: a temporary file was left: $(ls -A "$work")"
# The same battery through a pipe, and its JSON.
win "$exe" --batch - --json <"$work/battery.csv" 2>/dev/null | crlf_to_lf >"$work/battery.json" || true
lin --batch - --json <"$work/battery.csv" 2>/dev/null >"$work/battery-linux.json" || true
cmp -s "$work/battery.json" "$work/battery-linux.json" || fail "battery: --json through a pipe differs from the Linux build's"
# A quoted field holding CR LF keeps it on standard output; only the records end in CR LF.
printf 'id,mean,sd,n,score\n"two\r\nlines",100,15,20,70\n' >"$work/quoted.csv"
win "$exe" --batch - <"$work/quoted.csv" 2>/dev/null >"$work/quoted.txt" || true
lin --batch - <"$work/quoted.csv" 2>/dev/null | sed 's/\r*$/\r/' >"$work/quoted-linux.txt" || true
cmp -s "$work/quoted.txt" "$work/quoted-linux.txt" ||
  fail "battery: CR LF inside a quoted field was changed on standard output: $(od -c "$work/quoted.txt" | head -n 5)"
echo "== battery: output file, exit code and piped JSON as on Linux; a quoted CR LF kept"

# --- A read-only output file: refused, left as it was ------------------------------------------
printf 'keep me\n' >"$work/locked.csv"
chmod 444 "$work/locked.csv"
set +e
win "$exe" --batch "$work/battery.csv" --output "$work/locked.csv" 2>"$work/err.txt" >/dev/null
code=$?
set -e
((code != 0)) || fail "read-only file: exit code 0"
grep -q 'write-protected' "$work/err.txt" || fail "read-only file: message: $(cat "$work/err.txt")"
[[ $(cat "$work/locked.csv") == 'keep me' ]] || fail "read-only file: its content changed"
echo "== read-only output file: refused (exit $code), left as it was"

# --- The null device, and a name in another script --------------------------------------------
# (The battery has one row that cannot be computed: exit code 1, as on Linux.)
set +e
(cd "$work" && win "$OLDPWD/$exe" --batch battery.csv --output NUL 2>/dev/null)
code=$?
set -e
((code == code_linux)) || fail "--output NUL: exit code $code"
[[ -z $(ls "$work" | grep -i '^nul') ]] || fail "--output NUL made a file"
name=$'r\xc3\xa9sultat \xce\xa9.csv' # "résultat Ω.csv"
set +e
win "$exe" --batch "$work/battery.csv" --output "$work/$name" 2>/dev/null
code=$?
set -e
((code == code_linux)) || fail "a UTF-8 output name: exit code $code"
cmp -s "$work/$name" "$work/out-linux.csv" || fail "a UTF-8 output name: not written under that name"
echo "== --output NUL writes nothing; a UTF-8 name is written as named"

# --- The release zip: unpacked, it runs ------------------------------------------------------
zip_file=$(bash scripts/package-windows.sh "$build" | tail -n 1)
mkdir "$work/unzipped"
unzip -q "$zip_file" -d "$work/unzipped"
unpacked=$(find "$work/unzipped" -name tarnwick-cli.exe)
for file in README.md docs/*.md NOTICE.txt tarnwick-web.html licences/CLI11.txt licences/Boost.txt licences/nlohmann-json.txt \
            licences/mingw-w64-runtime-and-winpthreads.txt; do
  [[ -f $(dirname "$unpacked")/$file ]] || fail "the zip lacks $file"
done
version=$(sed -n 's/^project(Tarnwick VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[[ $(win "$unpacked" --version | crlf_to_lf) == "tarnwick-cli $version" ]] || fail "the zipped program: wrong --version"
win "$unpacked" "${reference[@]}" | crlf_to_lf | cmp -s - "$work/report-linux.txt" || fail "the zipped program: wrong report"
x86_64-w64-mingw32-objdump -p "$unpacked" | grep -i 'DLL Name' | grep -viE 'kernel32|msvcrt|advapi32|shell32|user32|ws2_32|api-ms-win' &&
  fail "the zipped program needs a DLL that a bare Windows lacks"
echo "== release zip $(basename "$zip_file"): complete, runs, needs only system DLLs"
echo "test-windows: passed in $((SECONDS - started)) s"
