#!/usr/bin/env bash
# Checks of what `cmake --install` puts under a prefix, each run as a ctest
# test:
#
#   install_check.sh install BUILD PREFIX   install BUILD afresh into PREFIX
#   install_check.sh CASE PREFIX SOURCE     one check of the installed files
#
# CASE: magic, mime, thumbnailer, desktop, c_host, cxx_host, python, drawings.  The examples and other
# files come from the source tree SOURCE.  HGF_CC, HGF_CXX and
# HGF_HOST_FLAGS give the compilers and extra flags (the sanitizers) for
# the hosts built against the installed files.
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

need() {  # need PROGRAM DEBIAN-PACKAGE
    command -v "$1" >/dev/null || fail "$1 is not installed (Debian package $2)"
}

case_name=$1
if [ "$case_name" = install ]; then
    rm -rf "$3"
    cmake --install "$2" --prefix "$3" >/dev/null
    exit 0
fi
prefix=$2
source=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The example charts: file name, MIME type, the description file(1) gives.
examples=(
    "bars.ch3        application/x-hgfilter-chart3       Harvard Graphics 3.x Chart"
    "lines.ch3       application/x-hgfilter-chart3       Harvard Graphics 3.x Chart"
    "pie.ch3         application/x-hgfilter-chart3       Harvard Graphics 3.x Chart"
    "slide.ch3       application/x-hgfilter-chart3       Harvard Graphics 3.x Chart"
    "two-charts.ch3  application/x-hgfilter-chart3       Harvard Graphics 3.x Chart, several charts"
    "bullets.ch2     application/x-hgfilter-chart2       Harvard Graphics 2.x Chart"
    "picture.ch2     application/x-hgfilter-chart2       Harvard Graphics 2.x Chart"
    "slides.prs      application/x-hgfilter-presentation Harvard Graphics Presentation, version 2.x, names other files (first C:\\HG\\CHARTS\\BULLETS.CH2)"
)
# Files beside the examples that are not charts.
others=(README.md ocean.pal)

example_names() {
    for row in "${examples[@]}"; do
        read -r name _ <<<"$row"
        echo "$name"
    done
}

check_magic() {
    need file file
    local magic=$prefix/share/hgfilter/hgfilter.magic
    [ -f "$magic" ] || fail "$magic is not installed"
    declare -A expected=()
    for row in "${examples[@]}"; do
        read -r name mime description <<<"$row"
        expected[examples/$name]=$description
        got=$(file -m "$magic" -b --mime-type -- "$source/examples/$name")
        [ "$got" = "$mime" ] || fail "file --mime-type examples/$name: $got, not $mime"
    done
    # Every file of the repository: the examples are named, nothing else is.
    local files=()
    if git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
        mapfile -t files < <(git -C "$source" ls-files)
    else
        mapfile -t files < <(cd "$source" && find . -path ./.git -prune -o -name 'build*' -prune \
                                -o -name out -prune -o -type f -print | sed 's|^\./||')
    fi
    [ "${#files[@]}" -gt "${#examples[@]}" ] || fail "found only ${#files[@]} files in $source"
    local named=0
    while IFS= read -r -d '' path && IFS= read -r line; do
        path=${path#"$source/"}
        description=${line#: }
        if [ -n "${expected[$path]+set}" ]; then
            [ "$description" = "${expected[$path]}" ] ||
                fail "file names $path '$description', not '${expected[$path]}'"
            named=$((named + 1))
        elif [[ "$description" == *"Harvard Graphics"* ]]; then
            fail "file names $path, which is no example chart: $description"
        fi
    done < <(cd "$source" && file -m "$magic" -N -0 -- "${files[@]/#/$source/}")
    [ "$named" -eq "${#examples[@]}" ] || fail "file named $named of ${#examples[@]} examples"
    echo "file -m named the ${named} examples and none of the other ${#files[@]} files"
}

check_mime() {
    need update-mime-database shared-mime-info
    need gio libglib2.0-bin
    need xdg-mime xdg-utils
    local package=$prefix/share/mime/packages/hgfilter.xml
    [ -f "$package" ] || fail "$package is not installed"
    export XDG_DATA_HOME=$scratch/share XDG_DATA_DIRS=/usr/share XDG_CURRENT_DESKTOP=GNOME
    mkdir -p "$XDG_DATA_HOME/mime/packages" "$scratch/bare"
    cp "$package" "$XDG_DATA_HOME/mime/packages/"
    update-mime-database "$XDG_DATA_HOME/mime"
    for row in "${examples[@]}"; do
        read -r name mime _ <<<"$row"
        # By name and contents, and by contents alone (no extension).
        cp "$source/examples/$name" "$scratch/bare/${name%.*}"
        for path in "$source/examples/$name" "$scratch/bare/${name%.*}"; do
            got=$(gio info -a standard::content-type "$path" | sed -n 's/.*content-type: //p')
            [ "$got" = "$mime" ] || fail "gio info $path: $got, not $mime"
        done
        got=$(xdg-mime query filetype "$source/examples/$name")
        [ "$got" = "$mime" ] || fail "xdg-mime query filetype examples/$name: $got, not $mime"
    done
    for name in "${others[@]}"; do
        got=$(gio info -a standard::content-type "$source/examples/$name" | sed -n 's/.*content-type: //p')
        [[ "$got" != application/x-hgfilter-* ]] || fail "gio info examples/$name: $got"
    done
    echo "gio info and xdg-mime gave the project's types for the ${#examples[@]} examples"
}

# Width and height of a PNG file, from its IHDR chunk.
png_size() {
    local signature
    signature=$(od -An -tx1 -N8 "$1" | tr -d ' \n')
    [ "$signature" = 89504e470d0a1a0a ] || return 1
    od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'
}

check_thumbnailer() {
    local entry=$prefix/share/thumbnailers/hgfilter.thumbnailer
    [ -f "$entry" ] || fail "$entry is not installed"
    local exec try mimes
    exec=$(sed -n 's/^Exec=//p' "$entry")
    try=$(sed -n 's/^TryExec=//p' "$entry")
    mimes=$(sed -n 's/^MimeType=//p' "$entry")
    [ -x "$try" ] || fail "TryExec $try is not an installed program"
    for row in "${examples[@]}"; do
        read -r _ mime _ <<<"$row"
        [[ ";$mimes" == *";$mime;"* ]] || fail "the thumbnailer does not list $mime"
    done
    # A file manager splits the line into words, then puts the size, the
    # input path and the output path in place of %s, %i and %o (a path with
    # spaces stays one word).
    local words
    read -r -a words <<<"$exec"
    mkdir -p "$scratch/in folder"
    for row in "${examples[@]}"; do
        read -r name _ <<<"$row"
        cp "$source/examples/$name" "$scratch/in folder/"
    done
    cp "$source/examples/ocean.pal" "$scratch/in folder/"
    for size in 128 256; do
        for name in $(example_names); do
            local input="$scratch/in folder/$name" output="$scratch/out $size $name.png"
            local argv=()
            for word in "${words[@]}"; do
                case $word in
                    %s) argv+=("$size") ;;
                    %i) argv+=("$input") ;;
                    %o) argv+=("$output") ;;
                    %u) argv+=("file://$input") ;;
                    *) argv+=("$word") ;;
                esac
            done
            "${argv[@]}" || fail "$exec failed for $name at size $size"
            read -r width height < <(png_size "$output") || fail "$name: not a PNG"
            longer=$((width > height ? width : height))
            [ "$longer" -eq "$size" ] ||
                fail "$name at size $size: ${width}x${height}, longer side not $size"
            [ "$(ls "$scratch" | grep -c "\.png\.\|\.tmp")" -eq 0 ] || fail "temporary files left"
        done
    done
    echo "the thumbnailer's Exec line drew every example at 128 and 256 pixels"
}

check_desktop() {
    need desktop-file-validate desktop-file-utils
    local entry=$prefix/share/applications/hgfilter-view.desktop
    [ -f "$entry" ] || fail "$entry is not installed"
    desktop-file-validate "$entry" || fail "$entry is not a valid desktop entry"
    local exec program
    exec=$(sed -n 's/^Exec=//p' "$entry")
    program=${exec%% *}
    [ -x "$program" ] || fail "Exec names $program, which is not an installed program"
    [ "${exec#* }" = "%F" ] || fail "Exec does not take the files as %F: $exec"
    # Run as the desktop would, with an xdg-open that only notes what it
    # was asked to open.
    mkdir -p "$scratch/bin" "$scratch/in folder"
    printf '#!/bin/sh\necho "$1" >>"%s/opened"\n' "$scratch" >"$scratch/bin/xdg-open"
    chmod +x "$scratch/bin/xdg-open"
    cp "$source/examples/slides.prs" "$source/examples/bars.ch3" "$source/examples/picture.ch2" \
        "$scratch/in folder/"
    # slides.prs names charts that are not there: partial, shown all the same.
    local status=0
    PATH="$scratch/bin:$PATH" XDG_CACHE_HOME="$scratch/cache" \
        "$program" "$scratch/in folder/slides.prs" "$scratch/in folder/bars.ch3" || status=$?
    [ "$status" -eq 4 ] || fail "$program answered $status, not 4 for a partial presentation"
    [ "$(wc -l <"$scratch/opened")" -eq 2 ] || fail "xdg-open was not asked for two files"
    while IFS= read -r pdf; do
        [ "$(head -c 5 "$pdf")" = "%PDF-" ] || fail "$pdf is not a PDF"
        case $pdf in "$scratch/cache/hgfilter/"*) ;; *) fail "$pdf is outside the cache" ;; esac
    done <"$scratch/opened"
    echo "hgfilter-view made and opened a PDF for each of two charts"
}

check_c_host() {
    need pkg-config pkg-config
    export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
    local cc=${HGF_CC:-cc} flags=${HGF_HOST_FLAGS:-} filter
    filter=$(pkg-config --variable=filter hgfilter)
    [ -f "$filter" ] || fail "hgfilter.pc names $filter, which is not installed"
    # shellcheck disable=SC2046,SC2086
    "$cc" -std=c11 -Wall -Wextra -Wconversion -Wshadow -pedantic -Werror $flags $(pkg-config --cflags hgfilter) \
        -DHGF_FILTER="\"$filter\"" -c "$source/docs/examples/minimal_host.c" -o "$scratch/host.o"
    # The sanitizers' runtime for the C++ filter comes with a C++ link.
    local linker=$cc
    [ -z "$flags" ] || linker=${HGF_CXX:-c++}
    # shellcheck disable=SC2046,SC2086
    "$linker" $flags "$scratch/host.o" -o "$scratch/host" $(pkg-config --libs hgfilter)
    "$scratch/host" "$source/examples/two-charts.ch3" >"$scratch/out.txt"
    cat "$scratch/out.txt"
    grep -q '^section 1 "MARKET SHARE"' "$scratch/out.txt" || fail "no first section"
    grep -q '^section 2 "MONTHLY VISITS"' "$scratch/out.txt" || fail "no second section"
    grep -qx '2 sections' "$scratch/out.txt" || fail "not two sections"
    # A chart that names its palette: the open request's code is looked at
    # before its name (under the sanitizers, reading a code 1 name as a
    # SiblingRequest is a misaligned access).
    "$scratch/host" "$source/examples/bars.ch3" >"$scratch/out.txt" || fail "the host failed on bars.ch3"
    grep -qx '1 sections' "$scratch/out.txt" || fail "bars.ch3: not one section"
}

check_cxx_host() {
    need pkg-config pkg-config
    local flags=${HGF_HOST_FLAGS:-}
    cmake -S "$source/docs/examples/hgfhost" -B "$scratch/build" -G Ninja \
        -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="${HGF_CXX:-c++}" \
        -DCMAKE_CXX_FLAGS="$flags -Wall -Wextra -Wconversion -Wshadow -Werror" -DCMAKE_EXE_LINKER_FLAGS="$flags" >"$scratch/configure.txt" ||
        { cat "$scratch/configure.txt"; fail "configure"; }
    cmake --build "$scratch/build" >/dev/null || fail "build"
    # The CMake packages and the pkg-config files name the same files.
    export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
    local from_cmake
    from_cmake=$(sed -n 's/^-- hgfilter: //p' "$scratch/configure.txt")
    [ "$from_cmake" = "$(pkg-config --variable=filter hgfilter)" ] ||
        fail "HGFILTER_LIBRARY $from_cmake, hgfilter.pc $(pkg-config --variable=filter hgfilter)"
    [ "$(sed -n 's/^-- hgfhost: //p' "$scratch/configure.txt")" = "$prefix/lib/libhgfhost.a" ] ||
        fail "hgfhost::hgfhost is not $prefix/lib/libhgfhost.a"
    pkg-config --libs hgfhost | grep -q -- "$prefix/lib/libhgfhost.a" ||
        fail "hgfhost.pc does not name $prefix/lib/libhgfhost.a"
    "$scratch/build/describe_chart" "$source/examples/slides.prs" >"$scratch/out.txt"
    tail -n 1 "$scratch/out.txt"
    grep -q 'Harvard Graphics Presentation, 3 sections$' "$scratch/out.txt" || fail "not 3 sections"
    grep -q '^  name "picture.ch2"$' "$scratch/out.txt" || fail "picture.ch2 not read"
    grep -q '^  opens "OCEAN.PAL": opened$' "$scratch/out.txt" || fail "the palette not opened"
}

# The Python package where the interpreter's sysconfig says for the
# prefix (HGF_PYTHON_DIR, relative to it; HGF_PYTHON the interpreter): it
# imports from there and runs the README's example; for the prefix the
# build was configured with (HGF_CONFIGURED_PREFIX) that folder is one the
# interpreter looks in without being told.
check_python() {
    local dir=$prefix/$HGF_PYTHON_DIR
    [ -f "$dir/hgfilter/__init__.py" ] || fail "no package in $dir"
    PYTHONPATH=$dir "$HGF_PYTHON" "$source/python/tests/readme_example.py" "$source" >"$scratch/out.txt" 2>&1 ||
        fail "the README example failed: $(cat "$scratch/out.txt")"
    grep -q "^README example ran with $dir/hgfilter\$" "$scratch/out.txt" ||
        fail "the example did not use $dir: $(tail -n 1 "$scratch/out.txt")"
    local looked
    looked=$(env -u PYTHONPATH "$HGF_PYTHON" -c 'import sys; print("\n".join(sys.path))')
    if grep -qxF "$HGF_CONFIGURED_PREFIX/$HGF_PYTHON_DIR" <<<"$looked"; then
        echo "$HGF_PYTHON looks in $HGF_CONFIGURED_PREFIX/$HGF_PYTHON_DIR by itself"
    elif [ "$HGF_CONFIGURED_PREFIX" = /usr/local ]; then
        fail "$HGF_PYTHON does not look in /usr/local/$HGF_PYTHON_DIR: $looked"
    else
        echo "$HGF_CONFIGURED_PREFIX is no prefix $HGF_PYTHON looks in: PYTHONPATH=$HGF_CONFIGURED_PREFIX/$HGF_PYTHON_DIR"
    fi
    tail -n 1 "$scratch/out.txt"
}

# The installed command writes a drawing through the installed drawing
# writer (lib/hgfilter/hgfilter-odg.so below the prefix), not the build
# tree's, and maps librevenge only then.
check_drawings() {
    local cli=$prefix/bin/hgfilter
    LD_DEBUG=libs "$cli" convert -q --format odg -o "$scratch/bars.odg" "$source/examples/bars.ch3" \
        2>"$scratch/loaded.txt" || fail "convert --format odg failed: $(grep -v '^ *[0-9]*:' "$scratch/loaded.txt")"
    [ "$(head -c 2 "$scratch/bars.odg")" = PK ] || fail "bars.odg is no zip package"
    grep -q "calling init: $prefix/bin/\.\./lib[^ ]*/hgfilter/hgfilter-odg\.so\$" "$scratch/loaded.txt" ||
        fail "the drawing writer was not loaded from $prefix: $(grep 'calling init:.*odg' "$scratch/loaded.txt")"
    LD_DEBUG=libs "$cli" convert -q --format svg -o "$scratch/bars.svg" "$source/examples/bars.ch3" \
        2>"$scratch/loaded.txt" || fail "convert --format svg failed"
    ! grep -q "calling init: .*librevenge" "$scratch/loaded.txt" || fail "an SVG run loaded librevenge"
    echo "the installed command wrote bars.odg through $prefix's drawing writer; its SVG run loaded no librevenge"
}

case $case_name in
    magic | mime | thumbnailer | desktop | c_host | cxx_host | python | drawings) "check_$case_name" ;;
    *) fail "unknown case $case_name" ;;
esac
