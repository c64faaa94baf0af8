#!/bin/sh
# Installs what a fresh Debian 12 machine lacks to build, run, test and benchmark
# Halbrek Tidora. Idempotent: packages already present are not fetched again.
set -eu

PACKAGES="build-essential cmake ninja-build pkg-config git
qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins libgl-dev
libhunspell-dev hunspell-en-us hunspell-de-de
libsodium-dev libssl-dev zlib1g-dev openssl ca-certificates
libgtest-dev libgmock-dev googletest libbenchmark-dev
clang libclang-rt-14-dev llvm
inn2 sharutils python3 python3-sabyenc libgmime-3.0-dev
xvfb xauth openbox fonts-dejavu-core time poppler-utils ccache
librsvg2-bin desktop-file-utils appstream dpkg-dev lintian"

missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

# The Debian inn2 package will not configure on a host without a fully
# qualified name until inn.conf names a domain; the tests run their own
# instance, so the system one only has to install.
finish_inn() {
    conf=/etc/news/inn.conf
    [ -f $conf.dpkg-dist ] && $SUDO mv $conf.dpkg-dist $conf
    grep -q '^domain:' $conf || echo "domain: localdomain" | $SUDO tee -a $conf >/dev/null
    $SUDO dpkg --force-confdef --force-confold --configure -a
}

echo "install-deps: installing$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# A package left half-configured by an interrupted run is finished first.
$SUDO dpkg --force-confdef --force-confold --configure -a || true
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends \
    -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold $missing || finish_inn
