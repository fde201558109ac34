# The demonstration settings of scripts/run (sourced by it): COM1 mapped to
# the simulated controller, in a store of its own beside the user's.
#
#   rx_demo_store STORE LINK
#
# The store is readable by its owner only, from its first byte on: the
# maintenance password tool may write its hash into it later. A store left
# readable by others by an earlier version is put right as well. COM1 is put
# back on the simulator each time, whatever was picked in a demo.
rx_demo_store() {
    local store="$1" link="$2"
    (
        umask 077
        mkdir -p "$(dirname "$store")"
        [ -e "$store" ] || : >"$store"
    )
    chmod 600 "$store"
    if ! grep -qxF "\"COM1\"=\"$link\"" "$store" 2>/dev/null; then
        sed -i '/^[ \t]*"[Cc][Oo][Mm]1"[ \t]*=/d' "$store"
        {
            printf '[SOFTWARE\\Vantor\\RX7300 Programmer\\Ports]\n'
            printf '"COM1"="%s"\n' "$link"
        } >>"$store"
    fi
}
