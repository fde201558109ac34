# Installs what the program and its tests need on Debian 12 (sourced by the
# run and test scripts). Uses sudo only when not root. Xvfb and the XTest
# library serve the end-to-end tests, which drive the real program on a
# virtual screen.
rx_install_deps() {
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    local pkgs=(build-essential cmake ninja-build pkg-config ccache
                qt6-base-dev qt6-multimedia-dev qt6-qpa-plugins libqcustomplot-dev
                libserialport-dev libsodium-dev libxcb1-dev libgtest-dev libgmock-dev libbenchmark-dev
                fonts-dejavu-core locales xvfb openbox libx11-dev libxtst-dev python3 "$@")
    local missing=()
    for p in "${pkgs[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

# Number of parallel build jobs: the cores, but leave memory for Qt headers.
rx_jobs() {
    nproc 2>/dev/null || echo 2
}
