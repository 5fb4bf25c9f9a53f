#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Kestrove needs.
# Safe to run again: packages already present are left alone.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git lld
  # the sources' formatting (scripts/format.sh, checked by the test run)
  clang-format
  # clang 14 and its sanitizer and libFuzzer runtimes: the test run's clang sanitizer replays
  # and scripts/fuzz.sh
  clang libclang-rt-14-dev
  # Qt 6 and friends
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-charts-dev qt6-httpserver-dev
  qt6-websockets-dev qt6-image-formats-plugins qt6-qpa-plugins libqt6opengl6-dev libgl-dev
  qcoro-qt6-dev
  # Qt's own dialog texts in the app's languages
  qt6-translations-l10n
  # libraries
  nlohmann-json3-dev libicu-dev
  # the runner's cloud client: HTTP, local document cache, keychain
  libcurl4-openssl-dev libleveldb-dev libsnappy-dev qtkeychain-qt6-dev
  # the cloud emulators of the tests (Java for Firestore) and the TLS test server
  openjdk-17-jdk-headless openssl
  # the message catalogue generator
  python3
  # the staff directory benchmark's peer (reads the same JSON answer)
  jq
  # tests and benchmarks (muparser: the reference the expression evaluator is compared with)
  googletest libgtest-dev libgmock-dev libbenchmark-dev libmuparser-dev
  # the benchmarks' instruction counts (callgrind), which a loaded machine does not move
  valgrind
  # Markdown peers, linked only into the Markdown benchmark
  libcmark-dev libmd4c-dev libmd4c-html0-dev
  # headless display and fonts; xdotool finds the program's window in the smoke test
  xvfb xauth xdotool fonts-dejavu-core fonts-noto-core
  # Chinese glyphs (also the PDF reports' Chinese face)
  fonts-noto-cjk
  # colour emoji: the assistant's greeting waves, and a model's replies carry them
  fonts-noto-color-emoji
  # the Material icons the account and settings screens draw (built into the app)
  fonts-material-design-icons-iconfont
  # the code face of the Markdown view (built into vellum_view)
  fonts-jetbrains-mono
  # the TeX library's math fonts (built into tesk_latex): Latin Modern Math and STIX Math;
  # fontTools writes the font reader's variable fixtures and is its tests' reference
  fonts-lmodern fonts-stix python3-fonttools
  # report export: packages, workbooks, printing; the build copies the PDF fonts
  libzip-dev libpugixml-dev libxlsxwriter-dev qt6-pdf-dev
  # the well schematic's report picture: PNG encoding
  zlib1g-dev
  # reading exported files back in tests: poppler's tools and LibreOffice headless
  # (writer and calc without the desktop parts: ~90 MB download, about 20 s to install)
  poppler-utils libreoffice-writer-nogui libreoffice-calc-nogui
  # the photo benchmark's peer (rotate, crop, black and white)
  imagemagick
  # the assistant's workbook reader: a second producer of test workbooks and the
  # benchmark's peers (read-only openpyxl, xlsx2csv)
  python3-openpyxl xlsx2csv
  # the office tools: layout HTML through gumbo, the delivery check's strict XML parser;
  # their tests read the files back with python-docx, openpyxl, LibreOffice Impress,
  # poppler and xmllint
  libgumbo-dev libxml2-dev libxml2-utils python3-docx libreoffice-impress-nogui
)

if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  # Several builds may set up at once on one machine: one installs, the others wait.
  exec 9>"${TMPDIR:-/tmp}/kestrove-setup-$(id -u).lock"
  flock -w 1800 9 || true
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
