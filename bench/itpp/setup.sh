#!/bin/sh
# Installs the IT++ development package for the side-by-side benchmark
# (bench/compare.py). Not needed to build or test chansim.
set -e
if [ "$(id -u)" -ne 0 ]; then
  echo "setup.sh: run as root (apt-get install)" >&2
  exit 1
fi
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends libitpp-dev pkg-config
