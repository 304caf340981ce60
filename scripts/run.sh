#!/usr/bin/env bash
# Sets everything up (scripts/setup.sh) and starts the program from its folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "== sem tela: o programa roda num servidor X virtual (xvfb-run)"
  exec xvfb-run -a -s "-screen 0 1280x1024x24" build/programa/OrvLumedra
fi
exec build/programa/OrvLumedra
