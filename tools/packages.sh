#!/usr/bin/env bash
# Installs the Debian packages Kestrova needs to build, run and test. As root it installs what is
# missing with apt-get; otherwise it prints the exact command and stops.
set -euo pipefail

packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins libqt6sql6-sqlite
    libsqlite3-dev libgif-dev libimagequant-dev
    xvfb xauth fonts-dejavu-core
    qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
    gstreamer1.0-tools gstreamer1.0-plugins-bad
    qt6-webengine-dev
    qt6-charts-dev qt6-svg-dev
    libsane-dev sane-utils
    cups cups-client printer-driver-cups-pdf poppler-utils libcups2-dev xdg-utils
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
    echo "Kestrova needs these Debian packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
