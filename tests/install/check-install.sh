#!/bin/sh
# Installs the build into a throw-away root and checks every file that lands
# there, validates the desktop entry and the metainfo, then builds the Debian
# package from the same build directory (nothing is compiled) and runs lintian
# on it: an error fails, warnings are shown.
# Usage: check-install.sh BUILD_DIR VERSION
set -eu
build=$(cd "$1" && pwd)
version=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in desktop-file-validate appstreamcli lintian dpkg-shlibdeps file; do
    command -v $tool >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done

# ---- Every installed file, no more and no fewer.
DESTDIR="$root/stage" cmake --install "$build" --prefix /usr/local >/dev/null
cd "$root/stage/usr/local"
find . -type f -o -type l | sort >"$root/installed"
sizes="16 22 24 32 48 64 128 256"
{
    echo ./bin/tidora
    echo ./bin/tidora-cli
    echo ./share/applications/org.example.tidora.desktop
    echo ./share/doc/tidora/changelog.gz
    echo ./share/doc/tidora/copyright
    for s in $sizes; do echo ./share/icons/hicolor/${s}x$s/apps/org.example.tidora.png; done
    echo ./share/icons/hicolor/scalable/apps/org.example.tidora.svg
    echo ./share/man/man1/tidora-cli.1.gz
    echo ./share/man/man1/tidora.1.gz
    echo ./share/metainfo/org.example.tidora.metainfo.xml
} | sort >"$root/expected"
diff -u "$root/expected" "$root/installed" || fail "the installed files differ from the list"

# ---- Each file is what it should be.
[ -x bin/tidora ] && [ -x bin/tidora-cli ] || fail "the programs are not executable"
[ "$(bin/tidora-cli --version)" = "tidora-cli (Halbrek Tidora) $version" ] || fail "tidora-cli --version: $(bin/tidora-cli --version)"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$root"
[ "$(bin/tidora --version)" = "Halbrek Tidora $version" ] || fail "tidora --version: $(bin/tidora --version 2>&1)"
desktop=share/applications/org.example.tidora.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
for line in "Exec=tidora %u" "Icon=org.example.tidora" "Categories=Network;News;Qt;" \
    "MimeType=x-scheme-handler/news;x-scheme-handler/nntp;"; do
    grep -qxF "$line" "$desktop" || fail "$desktop lacks $line"
done
metainfo=share/metainfo/org.example.tidora.metainfo.xml
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli validate $metainfo"
grep -q "<release version=\"$version\" date=\"[0-9-]*\"/>" "$metainfo" || fail "$metainfo names no release $version"
for s in $sizes; do
    file share/icons/hicolor/${s}x$s/apps/org.example.tidora.png | grep -q "PNG image data, $s x $s," ||
        fail "the ${s}x$s icon is not a PNG of that size"
done
grep -q "<svg" share/icons/hicolor/scalable/apps/org.example.tidora.svg || fail "the scalable icon is no SVG"
for page in tidora tidora-cli; do
    zcat share/man/man1/$page.1.gz | head -1 | grep -q "^\.TH " || fail "$page.1.gz is no manual page"
done
zcat share/man/man1/tidora-cli.1.gz | grep -q "^\.B account add NAME" || fail "tidora-cli.1 lacks the commands"
zcat share/doc/tidora/changelog.gz | head -1 | grep -qxF "tidora ($version) unstable; urgency=medium" ||
    fail "the change log does not start with version $version"

# ---- The Debian package.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$root/package" >"$root/cpack.log" 2>&1 ||
    { cat "$root/cpack.log"; fail "cpack"; }
deb=$(ls "$root"/package/tidora_"$version"_*.deb) || fail "no tidora_${version}_*.deb"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6network6 libqt6svg6 libsodium23 libssl3 libhunspell; do
    echo "$depends" | grep -q "$lib" || fail "Depends lacks $lib: $depends"
done
dpkg-deb -c "$deb" >"$root/contents"
for file in /usr/bin/tidora /usr/bin/tidora-cli /usr/share/applications/org.example.tidora.desktop; do
    grep -q " \.$file\$" "$root/contents" || fail "the package lacks $file"
done
# The packaged (stripped) programs still run.
dpkg-deb -x "$deb" "$root/unpacked"
[ "$("$root/unpacked/usr/bin/tidora" --version)" = "Halbrek Tidora $version" ] || fail "the packaged tidora does not run"
[ "$("$root/unpacked/usr/bin/tidora-cli" --version)" = "tidora-cli (Halbrek Tidora) $version" ] ||
    fail "the packaged tidora-cli does not run"
lintian --tag-display-limit 0 "$deb" >"$root/lintian.log" 2>&1 || true
cat "$root/lintian.log"
! grep -q "^E: " "$root/lintian.log" || fail "lintian reports errors"
echo "installed files, desktop entry, metainfo and package checked"
