#!/usr/bin/env bash
# Installs every Debian 12 package the build, the program and the tests need.
# Run as root; packages already present are left alone.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-qpa-plugins libqt6svg6
  libssh-dev libcurl4-openssl-dev zlib1g-dev libdeflate-dev libssl-dev
  libgtest-dev libgmock-dev
  # secrets in the desktop keyring (Secret Service, KWallet)
  qtkeychain-qt6-dev libsecret-1-0
  # the 7-Zip library (7z.so) and its command-line peer
  p7zip-full
  # Qt's own translations: file pickers and text-box menus in the chosen language
  qt6-translations-l10n
  # the Debian package (cpack: dpkg-shlibdeps, file; the menu entry check)
  dpkg-dev file desktop-file-utils
  # its checks: lintian, the metadata validator, the manual page reader, and
  # hardening-check (devscripts adds a few packages to what lintian needs)
  lintian appstream man-db devscripts
  # test peers
  openssh-server openssh-client vsftpd python3 python3-pyftpdlib python3-paramiko
  zip unzip xvfb x11-utils imagemagick
  # bsdtar, a second reader of encrypted ZIP archives
  libarchive-tools
  # a real Secret Service on a private session bus for the keyring tests
  gnome-keyring libsecret-tools dbus
  # the second copy away from the machine (the program recommends it; its tests
  # start rclone's WebDAV server)
  rclone
  # the remote benchmark's FTP peer
  wget
  # signing update setup programs (scripts/sign-update.sh) and test certificates
  openssl
  # localedef makes a decimal-comma locale for the run log test
  locales
  # fuzzing and leak checks
  clang libclang-rt-14-dev valgrind
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done

if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
