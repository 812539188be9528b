#!/bin/sh
# Installs the build into a fresh prefix, builds a tiny C host against the
# installed header found through pkg-config, and has it dlopen the installed
# filter and count the items of a chart.  Also checks the command and the
# CMake package configuration are in place.
#   install_test.sh BUILD_DIR SOURCE_OF_count_items.c CHART
set -eu
build=$1 source=$2 chart=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
pcdir=$(dirname "$(find "$prefix" -name hgfilter.pc | head -n 1)")
export PKG_CONFIG_PATH="$pcdir"
filter=$(pkg-config --variable=filter hgfilter)
test -f "$filter" || { echo "pkg-config names $filter, which is not installed"; exit 1; }
test -x "$prefix/bin/hgfilter" || { echo "the hgfilter command is not installed"; exit 1; }
find "$prefix" -name hgfilterConfig.cmake | grep -q . || { echo "no CMake package configuration"; exit 1; }
# shellcheck disable=SC2046
${CC:-cc} -std=c11 -Wall -Wextra -Werror $(pkg-config --cflags hgfilter) "$source" \
  -o "$prefix/count_items" $(pkg-config --libs hgfilter)
out=$("$prefix/count_items" "$filter" "$chart")
echo "$out"
case $out in
  *"sections 1 items "[1-9]*) ;;
  *) echo "unexpected answer from the C host"; exit 1 ;;
esac
