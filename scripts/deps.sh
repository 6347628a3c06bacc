#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the client need.
# Idempotent: installs only what is missing, and asks apt nothing when all is there.
# fonts-liberation2 is what the reports' "Arial" prints in (Liberation Sans, Arial's widths
# and line height): without it a text takes the width of whatever face the machine has.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-ibase libqt6sql6-odbc
  qt6-charts-dev libqt6opengl6-dev qt6-translations-l10n
  libfbclient2 firebird3.0-server-core firebird3.0-server firebird-dev
  libsodium-dev libcurl4-openssl-dev zlib1g-dev libminizip-dev unixodbc-dev
  libbenchmark-dev libsqliteodbc
  xvfb xauth fonts-dejavu-core fonts-liberation2 locales poppler-utils clang-format
  breeze-icon-theme libqt6svg6 python3-pyftpdlib python3-openssl openssl
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Instalando paquetes: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
