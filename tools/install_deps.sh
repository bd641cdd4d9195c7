#!/usr/bin/env bash
# Installs the Debian packages Apex builds and tests with, only those that are missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libepoxy-dev libbullet-dev libopenal-dev libimgui-dev libstb-dev
  libcairo2-dev  # race report and sweep pictures
  nlohmann-json3-dev libsqlite3-dev libzstd-dev fonts-dejavu-core
  libgl1-mesa-dri libegl-mesa0 libgles-dev
  vorbis-tools  # oggenc, for the music tools/gen_audio.py makes
  time  # /usr/bin/time, for the peak memory tools/race_speed.sh prints
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev lld  # the debug build: sanitizers, libFuzzer, linker
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install_deps: all packages present"
  exit 0
fi

echo "install_deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "${missing[@]}"
