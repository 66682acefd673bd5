#!/usr/bin/env bash
# Installs the Debian packages Kestrova needs to build, run and test. As root it installs what is
# missing with apt-get; otherwise it prints the one command that does it, through sudo where this
# user may use it, otherwise through su, and stops.
set -euo pipefail

packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins libqt6sql6-sqlite
    libsqlite3-dev libgif-dev libimagequant-dev libtiff-dev zlib1g-dev
    xvfb xauth fonts-dejavu-core
    qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
    gstreamer1.0-tools gstreamer1.0-plugins-bad
    qt6-webengine-dev
    qt6-charts-dev qt6-svg-dev
    libsane-dev sane-utils
    cups cups-client printer-driver-cups-pdf poppler-utils libcups2-dev xdg-utils
    libpoppler-qt6-dev ghostscript
    qt6-svg-dev desktop-file-utils appstream
    libcsv-dev libopencv-dev
    at-spi2-core dbus-daemon
    mdbtools-dev mdbtools python3
    clang-14 libfuzzer-14-dev
    libtesseract-dev tesseract-ocr-eng tesseract-ocr-osd tesseract-ocr
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

# Whether this user may become root through sudo: sudo says so without asking for a password, or
# the user is in the group Debian's sudo settings let in.
may_use_sudo() {
    command -v sudo >/dev/null || return 1
    sudo -n -l >/dev/null 2>&1 && return 0
    id -nG | tr ' ' '\n' | grep -qx sudo
}

if [[ $(id -u) -ne 0 ]]; then
    install="apt-get install -y ${missing[*]}"
    if may_use_sudo; then
        become_root="sudo $install"
    else
        become_root="su -c '$install'"
    fi
    echo "Kestrova needs these Debian packages. Install them as root with this one command, then run the script again:" >&2
    echo "  $become_root" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
