#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with, when any is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libpng-dev zlib1g-dev
  fonts-dejavu-core fonts-dejavu-extra
  fonts-liberation desktop-file-utils
  python3
  # A second compiler for the core and the command line, the format check, and
  # libFuzzer with its sanitizers for the fuzz targets.
  clang clang-format libclang-rt-14-dev
  # The window speaks French: its tests run in fr_FR.UTF-8 too, and the standard
  # dialogs take Qt's own translations (qtbase_fr.qm).
  locales qt6-translations-l10n
  # Files written by a common encoder: the BMP reader is tested on ImageMagick's
  # RLE files of many widths.
  imagemagick
  # A sweep's plan spread by the schedulers people run: GNU parallel, and Slurm job
  # arrays (its tests start a private one-node Slurm, authenticated by munge).
  parallel slurm-wlm munge
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The French locale the window tests run in, generated once.
if ! locale -a 2>/dev/null | grep -qx 'fr_FR.utf8'; then
  echo "generating the locale fr_FR.UTF-8"
  grep -qx 'fr_FR.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null ||
    echo 'fr_FR.UTF-8 UTF-8' | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo[@]}" locale-gen
fi
