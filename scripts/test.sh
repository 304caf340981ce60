#!/usr/bin/env bash
# Sets everything up with the test tools (scripts/setup.sh --testes) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --testes
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)"
