#!/bin/sh
# The browser test (tests/web/browser.test.mjs) on the built page, in the
# Chromium on PATH. Skipped, with the reason, where the web build, its npm
# packages or Chromium are missing (tools/web-build makes the first two).
#
#   sh tests/web/browser_test.sh build-web/dmsconv.html ARTIFACTS-DIR
set -u
top="$(cd "$(dirname "$0")/../.." && pwd)"
page=$1
artifacts=$2
# DMSCONV_WEB_REQUIRED set (the CI's web stage): a missing part fails.
skip() {
    [ -z "${DMSCONV_WEB_REQUIRED:-}" ] || { echo "FAILED: $*"; exit 1; }
    echo "SKIPPED: $*"
    exit 77
}
[ -f "$page" ] || skip "no web build ($page): tools/web-build makes it"
[ -d "$top/node_modules/playwright-core" ] || skip "no npm packages: tools/web-build installs them"
chromium=$(command -v chromium || command -v chromium-browser) || skip "no chromium on PATH"
mkdir -p "$artifacts"
cd "$top"
DMSCONV_PAGE=$page DMSCONV_ARTIFACTS=$artifacts DMSCONV_CHROMIUM=$chromium exec node --test tests/web/browser.test.mjs
