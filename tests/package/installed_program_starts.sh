#!/usr/bin/env bash
# Builds the Debian package from a build folder, checks what it installs and declares, unpacks it
# into a temporary root and starts the unpacked program under its own Xvfb: it must open its data
# folder (the start-up step ran) and stay up until it is stopped.
# Usage: installed_program_starts.sh BUILD_DIR
set -euo pipefail

build_dir=$(realpath "$1")
work=$(mktemp -d)
xvfb_pid="" app_pid=""
cleanup() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build_dir" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/out/quirovana_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "no single quirovana_*.deb in $work/out"
deb=${debs[0]}
echo "package: $(basename "$deb")"

# What it installs: the shipped program only, its photo decoder, its launcher entry and its icons.
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
module_path=./usr/lib/quirovana/quirovana-imaging.so
for path in ./usr/bin/quirovana "$module_path" ./usr/share/applications/quirovana.desktop \
            ./usr/share/icons/hicolor/32x32/apps/quirovana.png \
            ./usr/share/icons/hicolor/128x128/apps/quirovana.png \
            ./usr/share/icons/hicolor/256x256/apps/quirovana.png; do
  grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done
! grep -q 'quirovana-e2e' <<<"$contents" || fail "the test build is in the package"

# What it declares: the libraries the program links, found by dpkg-shlibdeps.
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
for lib in libwebkit2gtk-4.1-0 libgtk-3-0 libsqlite3-0 libvips42 libzip4 libcurl4; do
  grep -q "\b$lib\b" <<<"$depends" || fail "Depends does not name $lib"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
program="$root/usr/bin/quirovana"
[[ -x $program ]] || fail "no program in the unpacked package"
! ldd "$program" | grep -q 'not found' || { ldd "$program"; fail "unresolved libraries"; }
# The image library, libcurl and libzip are opened when first needed, never mapped at start.
! ldd "$program" | grep -Eq 'libvips|libcurl|libzip' || { ldd "$program"; fail "the program links libvips, libcurl or libzip"; }
# The photo decoder: the program looks for it in ../lib/quirovana from its own folder, and it
# loads there with every library resolved and offers its entry.
module="$root/${module_path#./}"
grep -qaF '../lib/quirovana' "$program" || fail "the program does not look for its decoder in ../lib/quirovana"
[[ $(realpath "$(dirname "$program")/../lib/quirovana/quirovana-imaging.so") == "$(realpath "$module")" ]] ||
  fail "the decoder is not where the program looks for it"
! ldd "$module" | grep -q 'not found' || { ldd "$module"; fail "unresolved libraries of the decoder"; }
python3 -c 'import ctypes, sys; ctypes.CDLL(sys.argv[1]).quirovana_imaging_module' "$module" ||
  fail "the decoder does not load or has no entry"
grep -qx 'Exec=quirovana' "$root/usr/share/applications/quirovana.desktop" ||
  fail "the launcher entry does not start the installed program"
grep -qx 'Comment=Gestão de barbearia: agenda, clientes, caixa e comissões' \
  "$root/usr/share/applications/quirovana.desktop" ||
  fail "the launcher entry does not say in Portuguese what the program is for"

# Its own display and home, as a user on a fresh machine.
home="$work/home"
mkdir -p "$home"/{data,cache,config,runtime}
chmod 700 "$home/runtime"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || fail "Xvfb did not start"
display=":$(head -n1 "$work/display")"

env -i PATH=/usr/bin:/bin HOME="$home" DISPLAY="$display" GDK_BACKEND=x11 NO_AT_BRIDGE=1 \
  XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config" \
  XDG_RUNTIME_DIR="$home/runtime" "$program" >"$work/out.log" 2>"$work/err.log" &
app_pid=$!

database="$home/data/br.com.quirovana.app/quirovana.db"
for _ in $(seq 300); do
  [[ -s $database ]] && break
  kill -0 "$app_pid" 2>/dev/null || { cat "$work/err.log"; fail "the program ended at its start"; }
  sleep 0.1
done
[[ -s $database ]] || { cat "$work/err.log"; fail "no database after 30 s"; }
# Up with its window, and still up a few seconds later.
sleep 5
kill -0 "$app_pid" 2>/dev/null || { cat "$work/err.log"; fail "the program ended after its start"; }
# The window's web process runs beside it.
web_process=""
for status in /proc/[0-9]*/status; do
  if grep -qx "PPid:[[:space:]]*$app_pid" "$status" 2>/dev/null &&
     grep -q WebKitWebProcess "${status%/status}/cmdline" 2>/dev/null; then
    web_process=${status%/status}
  fi
done
[[ -n $web_process ]] || fail "no web process for the window"
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=""
echo "the installed program started, opened $database and stayed up"
