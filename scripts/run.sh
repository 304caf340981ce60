#!/usr/bin/env bash
# Sets everything up (scripts/setup.sh) and starts the program from its folder.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  scripts/setup.sh --sem-tela
  echo "== sem tela: o programa roda num servidor X virtual (xvfb-run)"
  exec xvfb-run -a -s "-screen 0 1280x1024x24" build/programa/OrvLumedra
fi
scripts/setup.sh
exec build/programa/OrvLumedra
