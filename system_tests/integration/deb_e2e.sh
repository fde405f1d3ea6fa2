#!/usr/bin/env bash
# The Debian package of vxt: built with CPack from BUILD_DIR, checked by lintian and by apt (its
# dependencies resolve here), unpacked into a throwaway root, where vxt, its manual page and its
# bash completion are used from the installed paths.
# Usage: deb_e2e.sh BUILD_DIR (a configured and built native build).
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log"
  fail "cpack"
}
debs=("$work"/out/vxt_*.deb)
if [ ${#debs[@]} != 1 ] || [ ! -f "${debs[0]}" ]; then fail "no single vxt_*.deb: ${debs[*]}"; fi
deb=${debs[0]}

echo "deb: lintian"
# Lintian warns when run as root, which is how CI runs; that line is no finding.
lintian --fail-on error,warning "$deb" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error,warning "$deb" >/dev/null 2>&1 || fail "lintian found errors or warnings"

echo "deb: dependencies"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libgcc-s1; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done
apt-get install -s "$deb" 2>&1 | grep -q '^Inst vxt ' || fail "apt would not install $deb"

echo "deb: unpacked and run"
root="$work/root"
dpkg-deb -x "$deb" "$root"
vxt="$root/usr/bin/vxt"
[ "$("$vxt" --version)" = "$("$build/app/vxt" --version)" ] || fail "--version: $("$vxt" --version)"
printf '\001\002\377' >"$work/in.bin"
(cd "$work" && "$vxt" --settings "$root/usr/share/doc/vxt/examples/vxt.ini" in.bin) ||
  fail "conversion with the starter settings"
[ "$(cat "$work/in.inc")" = "db 001h,002h,0FFh" ] || fail "unexpected text: $(cat "$work/in.inc")"
[ -f "$root/usr/share/cmake/Voxtrel/VoxtrelConfig.cmake" ] || fail "no CMake package"
MANWIDTH=80 man -l "$root/usr/share/man/man1/vxt.1.gz" 2>/dev/null | grep -q -- '--depfile' ||
  fail "the manual page does not read"
warnings=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/vxt.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"

echo "deb: the manual page names the starter settings where the installation put them"
zcat "$root/usr/share/man/man1/vxt.1.gz" | grep -qF '/usr/share/doc/vxt/examples/vxt.ini' ||
  fail "the package's manual page does not name /usr/share/doc/vxt/examples/vxt.ini"
cmake --install "$build" --prefix "$work/elsewhere" >/dev/null
[ -f "$work/elsewhere/share/doc/vxt/examples/vxt.ini" ] || fail "no starter file under the prefix"
zcat "$work/elsewhere/share/man/man1/vxt.1.gz" |
  grep -qF "$work/elsewhere/share/doc/vxt/examples/vxt.ini" ||
  fail "the manual page installed under $work/elsewhere names another folder"

echo "deb: the manual page and the completion know every option of --help"
manual=$(MANWIDTH=200 man -l "$root/usr/share/man/man1/vxt.1.gz" 2>/dev/null)
completion=$(cat "$root/usr/share/bash-completion/completions/vxt")
for flag in $("$vxt" --help | grep -oE '(^|[ ,])--?[a-zA-Z][a-z-]*' | tr -d ' ,' | sort -u); do
  grep -qe "$flag\b" <<<"$manual" || fail "the manual page lacks $flag"
  grep -qE "[ ']$flag\b" <<<"$completion" || fail "the completion lacks $flag"
done

echo "deb: bash completion"
# Prints what the installed completion offers for the words of a command line.
complete_words() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _vxt; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$root/usr/share/bash-completion/completions/vxt" "$@"
}
[ "$(complete_words vxt --ba)" = "--base" ] || fail "completion of --ba: $(complete_words vxt --ba)"
[ "$(complete_words vxt --base '' | tr '\n' ' ')" = "bin dec hex " ] || fail "completion of --base"
[ "$(complete_words vxt -l f)" = "first" ] || fail "completion of -l f"
# Styles: the built-in ones and the "[style NAME]" groups of the settings file in use.
printf '[general]\r\n[style sprites]\r\nfrom = ca65\r\n' >"$work/mine.ini"
[ "$(complete_words vxt --style n)" = "nasm" ] || fail "completion of --style n"
[ "$(cd "$work" && complete_words vxt -s mine.ini --style sp)" = "sprites" ] ||
  fail "completion of a style of the settings file"
# A settings file from anyone (a cloned repository): its group names are listed, never expanded,
# and a name that no style can hold is not offered.
mkdir "$work/cloned"
printf '[style x$(touch${IFS}MARK)]\r\n[style `touch MARK`]\r\n[style a b]\r\n[style mine.v2]\r\n' \
  >"$work/cloned/vxt.ini"
offered=$(cd "$work/cloned" && complete_words vxt --style '' | tr '\n' ' ')
# The built-in styles as --help lists them, then the one usable group of the file.
builtin=$("$vxt" --help | sed -n '/^Styles:/,/^$/p' | awk 'NR > 1 && NF { printf "%s ", $1 }')
[ "$offered" = "${builtin}mine.v2 " ] ||
  fail "completion of the styles of a hostile settings file: $offered"
[ ! -e "$work/cloned/MARK" ] || fail "the completion ran code from the settings file"
echo "deb: passed"
