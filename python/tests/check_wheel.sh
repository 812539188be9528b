#!/usr/bin/env bash
# The wheel, as a user builds and installs it without a network: the source
# tree copied into a scratch folder, `pip wheel --no-build-isolation` there
# (Debian's setuptools driving the CMake build), the wheel installed into a
# fresh virtual environment, and the README's example run with it.
#
#   check_wheel.sh SOURCE PYTHON
set -euo pipefail
source=$1
python=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch PIP_NO_CACHE_DIR=1 PIP_DISABLE_PIP_VERSION_CHECK=1
mkdir "$scratch/src"
tar -C "$source" --exclude='./build*' --exclude=./.git --exclude=./web/node_modules \
    --exclude=./python/build --exclude='./python/*.egg-info' --exclude=./out -cf - . |
    tar -C "$scratch/src" -xf -
JOBS=${JOBS:-4} "$python" -m pip wheel --no-build-isolation --no-deps --no-index -w "$scratch/dist" \
    "$scratch/src/python" >"$scratch/wheel.txt" 2>&1 || { cat "$scratch/wheel.txt"; exit 1; }
wheel=$(ls "$scratch"/dist/hgfilter-*.whl)
echo "built $(basename "$wheel")"
"$python" -m venv "$scratch/venv"
"$scratch/venv/bin/python" -m pip install --no-index --no-deps "$wheel" >"$scratch/install.txt" 2>&1 ||
    { cat "$scratch/install.txt"; exit 1; }
out=$(cd / && env -u PYTHONPATH "$scratch/venv/bin/python" "$source/python/tests/readme_example.py" "$source")
last=$(tail -n 1 <<<"$out")
echo "$last"
[[ "$last" == "README example ran with $scratch/venv/lib/"*"/site-packages/hgfilter" ]] || {
    echo "FAIL: the example did not use the wheel's package" >&2
    exit 1
}
