#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the host need, when any is missing.
set -euo pipefail
pkgs=(cmake ninja-build g++ clang libclang-rt-14-dev pkg-config ccache
      libgtest-dev libgmock-dev libbenchmark-dev
      zlib1g-dev libmsgpack-dev libsndfile1-dev libcairo2-dev libx11-dev
      fonts-dejavu-core xvfb xauth python3 python3-msgpack sox time
      libavformat-dev libavcodec-dev libavutil-dev libswresample-dev ffmpeg
      libasound2-dev libxtst-dev midicsv file libboost-dev
      # the copy-on-write disks (btrfs, XFS with reflinks) the tests of writes in place mount, and
      # the ext4 disk the power-loss test shuts down
      btrfs-progs xfsprogs e2fsprogs
      # the editor's file chooser and the opener of its links and manual
      zenity xdg-utils
      # the exFAT disk the output tests mount (a folder that takes names in two cases as one)
      exfatprogs exfat-fuse
      # the folder that drops the dots and spaces at a name's end, which the output tests mount
      libfuse-dev
      # the folders the output tests mount to see what asking a folder for a new file meets: a
      # full FAT16 root folder through fusefat, and bindfs's folders where a file made cannot be
      # removed or belongs to another user
      dosfstools fusefat bindfs
      # the case and forms of letters in file names the host compares, and XFS's answer whether
      # a disk folds case
      libunistring-dev xfslibs-dev
      # finds the editor's window by its class in the edit tests, as a user's script would
      xdotool
      # the window manager the edit tests run the file chooser under
      openbox
      # the static archives under cairo and Xlib, which plexima-host links in
      libpixman-1-dev libfontconfig-dev libfreetype-dev libexpat1-dev libbrotli-dev libpng-dev
      libxcb1-dev libxcb-shm0-dev libxcb-render0-dev libxrender-dev libxext-dev libxau-dev libxdmcp-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi
