#!/bin/sh
# Compares the defined dynamic symbols of the filter library with the
# checked-in list.  Usage: abi_symbols.sh LIBRARY EXPECTED_LIST
set -eu
library=$1
expected=$2
actual=$(nm -D --defined-only "$library" | awk '{ print $NF }' | LC_ALL=C sort)
if [ -z "$actual" ]; then
    echo "nm found no defined dynamic symbols in $library" >&2
    exit 1
fi
if ! printf '%s\n' "$actual" | diff -u "$expected" -; then
    echo "the exported symbols of $library differ from $expected" >&2
    exit 1
fi
echo "$(printf '%s\n' "$actual" | wc -l) exported symbols, as listed"
