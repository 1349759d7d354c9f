# Sourced, not run: a private apt configuration for fetching from Debian's archive without
# touching the machine's own apt sources.
#
#   debian_private_apt DIR LINE...
#     writes DIR/sources.list with one LINE per entry ("deb SUITE COMPONENTS" or
#     "deb-src SUITE COMPONENTS"; the archive address and keyring are filled in), keeps lists and
#     cache under DIR, and sets the array `debian_apt_opts` for apt-get. Then run
#     `apt-get "${debian_apt_opts[@]}" update` once before downloading.
#
# The archive address is the machine's first configured Debian source (deb822 or one-line form).
# Callers define `die`.

debian_archive_url() {
    local url=""
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        url=$(awk '/^URIs:/ { for (i = 2; i <= NF; i++) if ($i !~ /security/) { print $i; exit } }' \
            /etc/apt/sources.list.d/debian.sources)
    fi
    if [ -z "$url" ] && [ -f /etc/apt/sources.list ]; then
        url=$(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /:\/\// && $i !~ /security/) { print $i; exit } }' \
            /etc/apt/sources.list)
    fi
    [ -n "$url" ] || die "no Debian archive found in /etc/apt/sources.list.d/debian.sources or /etc/apt/sources.list"
    echo "$url"
}

debian_private_apt() {
    local dir=$1
    shift
    command -v apt-get >/dev/null || die "apt-get is required"
    local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    [ -f "$keyring" ] || die "missing $keyring (package debian-archive-keyring)"
    local url
    url=$(debian_archive_url)
    mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial"
    local line
    : >"$dir/sources.list"
    for line in "$@"; do
        # "deb unstable main" -> "deb [signed-by=...] URL unstable main"
        echo "${line%% *} [signed-by=$keyring] $url ${line#* }" >>"$dir/sources.list"
    done
    debian_apt_opts=(
        -o "Dir::Etc::sourcelist=$dir/sources.list"
        -o "Dir::Etc::sourceparts=-"
        -o "Dir::State::lists=$dir/lists"
        -o "Dir::Cache=$dir/cache"
        -o "Dir::Cache::archives=$dir/cache/archives"
        -o "APT::Get::List-Cleanup=0"
        -o "Debug::NoLocking=1"
    )
    # As root, apt would hand the download to its unprivileged user, which cannot write here.
    [ "$(id -u)" -ne 0 ] || debian_apt_opts+=(-o "APT::Sandbox::User=root")
}
