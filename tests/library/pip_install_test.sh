#!/bin/sh
# The Python module as its documentation has a user install it: a copy of
# the source tree, a fresh venv made with --system-site-packages (Debian's
# numpy and pybind11), `pip install --no-build-isolation .` in python/
# (offline: no index is asked), then the module imported from elsewhere.
#
#   pip_install_test.sh PYTHON SOURCE_DIR
set -eu
python=$1
top=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "pip_install_test: $*" >&2
    exit 1
}

mkdir "$tmp/tree"
tar -C "$top" --exclude='./build*' --exclude=./.git --exclude=./node_modules --exclude=./fuzz-runs \
    --exclude=./python/build --exclude='./python/*.egg-info' --exclude='./obj-*' -cf - . | tar -C "$tmp/tree" -xf -
"$python" -m venv --system-site-packages "$tmp/venv" || fail "no venv"
(cd "$tmp/tree/python" && PIP_NO_INDEX=1 "$tmp/venv/bin/pip" install --no-build-isolation . >"$tmp/pip.log" 2>&1) \
    || { cat "$tmp/pip.log"; fail "pip install failed"; }
cd "$tmp"
got=$("$tmp/venv/bin/python3" -c 'import dmsconv; print(dmsconv.format(dmsconv.angle("40°26'"'"'46\"N")), dmsconv.__file__)')
case "$got" in
"40.44611 $tmp/venv/"*) ;;
*) fail "the installed module gives: $got" ;;
esac
echo "pip_install_test: $got"
