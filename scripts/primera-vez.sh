#!/usr/bin/env bash
# A newcomer's first run of a new clinic: installs what is missing, builds, creates an
# installation without clinic data (KADMO_ROOT, else ~/.local/share/kadmo-nueva), runs the
# set-up program on it and then starts the client, whose first login opens the first-run
# wizard. An installation that exists is not overwritten: set-up and client run on it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh kadmo startup update kadmo-instalar kadmo-publicar
BIN="build/${KADMO_PRESET:-default}/bin"
export KADMO_ROOT="${KADMO_ROOT:-${HOME}/.local/share/kadmo-nueva}"
"${BIN}/kadmo-instalar" --nueva
run() {
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    xvfb-run -a -s "-screen 0 1366x768x24" "$@"
  else
    "$@"
  fi
}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No hay pantalla gráfica: los programas se inician en una pantalla virtual (Xvfb)."
fi
echo "Configure el equipo; en Firebird se crea el administrador con la contraseña que escriba."
if ! run "${BIN}/startup"; then
  echo "La configuración se canceló; el cliente no se inicia."
  exit 1
fi
echo "En el cliente ingrese como admin con esa contraseña: el asistente de catálogos crea el centro, la caja y"
echo "el cajero; después registre los precios (Mantenimiento → Lista de Precios) e ingrese como el cajero."
echo "La clínica está en ${KADMO_ROOT}. Las demás órdenes (kadmo, kadmo-instalar --preparar-servidor) la"
echo "toman sólo si se nombra esa carpeta: KADMO_ROOT=${KADMO_ROOT} ${BIN}/kadmo"
run "${BIN}/kadmo"
