# Sourced by the scripts that make a fresh Debian 12 root (fresh-debian-test.sh,
# package-test.sh): where this machine's apt finds Debian.

# debian_mirror SUITE: the mirror this machine's apt uses for SUITE (bookworm or
# bookworm-security), from one-line and deb822 sources alike; empty if none.
debian_mirror() {
    local want=$1 # bookworm or bookworm-security
    {
        cat /etc/apt/sources.list 2>/dev/null | awk -v want="$want" '
            $1 == "deb" { i = 2; if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
                          if ($(i + 1) == want) { print $i; exit } }'
        for f in /etc/apt/sources.list.d/*.sources; do
            [ -f "$f" ] || continue
            awk -v want="$want" '
                function verdict() { n = split(suites, s, " ")
                    for (k = 1; k <= n; k++) if (s[k] == want && uri != "") { print uri; exit }
                    uri = ""; suites = "" }
                /^[ \t]*$/ { verdict(); next }
                /^URIs:/ { uri = $2 }
                /^Suites:/ { sub(/^Suites:[ \t]*/, ""); suites = $0 }
                END { verdict() }' "$f"
        done
    } | head -n 1
}
