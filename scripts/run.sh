#!/usr/bin/env bash
# Installs what is missing, builds, creates the default installation when the root has
# none (KADMO_ROOT, else ~/.local/share/kadmo) and starts the client on it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh kadmo startup update kadmo-instalar kadmo-publicar
BIN="build/${KADMO_PRESET:-default}/bin"
"${BIN}/kadmo-instalar"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No hay pantalla gráfica: el cliente corre en una pantalla virtual (Xvfb) que nadie puede ver."
  echo "Ctrl+C lo cierra. Para verlo, corra este comando en una sesión gráfica (o con DISPLAY)."
  exec xvfb-run -a -s "-screen 0 1366x768x24" "${BIN}/kadmo"
fi
exec "${BIN}/kadmo"
