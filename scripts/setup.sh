#!/usr/bin/env bash
# Prepares a Debian 12 machine (as root) and this checkout: installs the packages, registers
# the ODBC driver of the central database, builds, and prepares the program folder
# build/programa (a blank database when there is none, the pictures of the blank forms).
#   scripts/setup.sh            what the program needs to build and run, and the program
#   scripts/setup.sh --testes   the same plus the tools the tests use, and every test
set -euo pipefail
cd "$(dirname "$0")/.."

# What the program needs to build and run: compilers and build tools, the libraries and
# their headers (CUPS's for the printers), the ODBC driver of the central database, the fonts
# of the screens and forms.
PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6sql6-sqlite libqt6sql6-odbc libgl-dev
  unixodbc unixodbc-dev odbc-mariadb
  libqrencode-dev libsodium-dev libzint-dev
  libzip-dev libpugixml-dev libsqlite3-dev libcups2-dev zlib1g-dev
  fonts-liberation fonts-crosextra-carlito fonts-dejavu-core
)

# What only the tests use: a MariaDB server and a CUPS scheduler of their own, PDF readers, a
# virtual screen, a barcode reader, and the writer and the two readers of the statement
# workbooks (libxlsxwriter, openpyxl, LibreOffice Calc).
TEST_PACKAGES=(
  mariadb-server mariadb-client cups
  poppler-utils xvfb xauth sqlite3 zbar-tools
  libxlsxwriter-dev python3-openpyxl libreoffice-calc-nogui
)

# Without a screen the program runs on a virtual X server (scripts/run.sh).
HEADLESS_PACKAGES=(xvfb xauth)

case "${1:-}" in
  --testes) PACKAGES+=("${TEST_PACKAGES[@]}") ;;
  --sem-tela) PACKAGES+=("${HEADLESS_PACKAGES[@]}") ;;
  "") ;;
  *) echo "uso: $0 [--testes | --sem-tela]" >&2; exit 2 ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "== instalando pacotes: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The connection string names the driver "MySQL ODBC 5.1 Driver": register MariaDB's
# Connector/ODBC under that name.
if ! odbcinst -q -d -n "MySQL ODBC 5.1 Driver" >/dev/null 2>&1; then
  driver=$(dpkg -L odbc-mariadb | grep -m1 'libmaodbc\.so$')
  tmp=$(mktemp)
  printf '[MySQL ODBC 5.1 Driver]\nDescription=MariaDB Connector/ODBC\nDriver=%s\nThreading=0\n' "$driver" >"$tmp"
  odbcinst -i -d -f "$tmp" >/dev/null
  rm -f "$tmp"
fi

# The program alone builds only what it runs with (the program, the blank database and the
# password tool); the tests build everything, the tests and benchmarks included.
TARGETS=(--target OrvLumedra orv-criabase orv-senha)
[ "${1:-}" = --testes ] && TARGETS=()

echo "== compilando"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" "${TARGETS[@]}"

echo "== pasta do programa: build/programa"
build/platform/orv-criabase build/programa/OrvLumedra.orv
# The picture of the blank closing form (kept when the folder already has one, unless it is
# one of our earlier drawings: the first one's "ANO" label ran into the department closing's
# year, and in both the amounts of a million or more crossed the left border of their boxes).
if [ -e build/programa/impresso.orv ]; then
  case "$(sha256sum <build/programa/impresso.orv | cut -d' ' -f1)" in
    939f9ed73dcca1d51a66d07431dfaffe8b2b71b94da6f2e9962693b3f4a56d35 | \
    64299f59066b77150cbba232d86ca6ae28f939e88eb7c51679fc7d6b24cf91ee)
      cp resources/impresso.png build/programa/impresso.orv ;;
  esac
fi
[ -e build/programa/impresso.orv ] || cp resources/impresso.png build/programa/impresso.orv
# The picture of the blank receipt form (kept when the folder already has one, unless it is our
# earlier drawing, whose total box held 12 characters where a total may have 13).
if [ -e build/programa/recibo.orv ] &&
   [ "$(sha256sum <build/programa/recibo.orv | cut -d' ' -f1)" = d72deea0ec908355a78c894501f844601b439637d913e3c565dbfc1cbd6a9ac5 ]; then
  cp resources/recibo.png build/programa/recibo.orv
fi
[ -e build/programa/recibo.orv ] || cp resources/recibo.png build/programa/recibo.orv
