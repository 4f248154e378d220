#!/usr/bin/env bash
# Usage: tests/targets/inspect_win32.sh WIN32_BUILD LINUX_BUILD
# Checks what a host relies on in the 32-bit Windows engine, which cannot be run here, by looking at
# the built files: the exports, the imports, the calling convention of callbacks, the layouts, the
# error mode and that loading runs none of our code. Also checks the exports of the Linux library.
set -euo pipefail
cd "$(dirname "$0")/../.."
win32=$1
linux=$2
dll=$win32/bin/kvosearch.dll
objdump=i686-w64-mingw32-objdump
nm=i686-w64-mingw32-nm

failures=0
fail() {
  echo "kvosearch.dll: $*" >&2
  failures=$((failures + 1))
}

# What the public header declares, one name a line.
declared=$(grep -o 'YKF_API [^(]*(' include/kvosearch.h | grep -o 'YKF_[A-Za-z]*(' | tr -d '(' | sort)
(($(wc -l <<<"$declared") == 23)) || fail "the header declares $(wc -l <<<"$declared") exports"

# ---- Exports: the 23 names exactly, without decoration ----
exported=$($objdump -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  sed -n 's/^\s*\[ *[0-9]*\] //p' | sort)
[[ $exported == "$declared" ]] || fail "exports differ from the header:
$(diff <(echo "$declared") <(echo "$exported") || true)"

elf_exported=$(nm -D --defined-only "$linux/lib/libkvosearch.so" | awk '{print $3}' | sort)
[[ $elf_exported == "$declared" ]] || fail "libkvosearch.so exports differ from the header:
$(diff <(echo "$declared") <(echo "$elf_exported") | head -20 || true)"

# ---- Imports: the kernel, the kit and the system ----
allowed='^(jxrkit32|kvokernel|KERNEL32|msvcrt|ADVAPI32|api-ms-win-[a-z0-9-]+)\.dll$'
while read -r library; do
  [[ $library =~ $allowed ]] || fail "imports $library"
done < <($objdump -p "$dll" | sed -n 's/^\s*DLL Name: //p')
imports_of() { $objdump -p "$1" | sed -n "/DLL Name: $2/,/^$/p"; }
imports_of "$dll" jxrkit32.dll | grep -qw Y_SetErrorMode || fail "does not set the error mode"
imports_of "$win32/bin/jxrkit32.dll" KERNEL32.dll | grep -qw SetErrorMode ||
  fail "jxrkit32.dll does not call SetErrorMode"

# ---- Callbacks are stdcall, and the 32-bit layouts hold ----
compiler=$(sed -n 's/set(CMAKE_CXX_COMPILER \(.*\))/\1/p' cmake/toolchains/win32.cmake)
for source in tests/targets/callbacks_stdcall.cpp source/dbret/request/layout.cpp; do
  "$compiler" -std=c++20 -fsyntax-only -Iinclude "$source" || fail "$source does not hold"
done

# ---- Loading runs none of our code ----
# A static constructor, a destructor registered at load, a DllMain or a TLS callback of our own
# would show up in the engine's objects.
objects=$(find "$win32/source/dbret" -name '*.obj')
[[ -n $objects ]] || fail "no objects under $win32/source/dbret"
for object in $objects; do
  if $objdump -h "$object" | grep -qE '\s\.(ctors|init_array|CRT\$X[CLT]|tls)'; then
    fail "$object runs code when the library is loaded"
  fi
  if $nm "$object" | grep -qE ' [TtDd] _*(DllMain|DllEntryPoint|xl_[a-z]|GLOBAL__sub_I)'; then
    fail "$object has an entry point or constructor of its own"
  fi
done

if ((failures > 0)); then
  echo "kvosearch.dll: $failures checks failed" >&2
  exit 1
fi
echo "kvosearch.dll: 23 exports, imports, stdcall callbacks, layouts, error mode and loading checked"
