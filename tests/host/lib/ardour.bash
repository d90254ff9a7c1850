# Shared by the headless Ardour tests that record, bounce and export (ardour7-lua and
# ardour7-export on the dummy backend). Source after common.bash.
command -v ardour7-lua >/dev/null || fail "ardour7-lua is missing (Debian package ardour)"
command -v ardour7-export >/dev/null || fail "ardour7-export is missing (Debian package ardour)"

# A scratch home for Ardour's configuration, caches and plug-in index.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
ARDOUR_LUA_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/../lua" && pwd)

# The largest difference between two sound files of the same length and channel count.
largest_difference() { # A B
  perl -e '
    sub load { open my $f, "-|", "sox", "-V1", $_[0], "-t", "f32", "-" or die; local $/; [unpack "f<*", <$f>] }
    my ($x, $y) = (load($ARGV[0]), load($ARGV[1]));
    die "$ARGV[0] and $ARGV[1] differ in length\n" unless @$x == @$y && @$x > 0;
    my $m = 0;
    for my $i (0 .. $#$x) { my $d = abs($x->[$i] - $y->[$i]); $m = $d if $d > $m }
    print "$m\n";' "$1" "$2"
}

# The largest difference between the left and right channel of a stereo file, from frame
# FROM on.
channel_spread() { # FILE FROM
  perl -e '
    open my $f, "-|", "sox", "-V1", $ARGV[0], "-t", "f32", "-" or die; local $/;
    my @s = unpack "f<*", <$f>; my $m = 0;
    for (my $i = 2 * $ARGV[1]; $i + 1 < @s; $i += 2) { my $d = abs($s[$i] - $s[$i + 1]); $m = $d if $d > $m }
    print "$m\n";' "$1" "$2"
}

# Fails unless NUMBER <= LIMIT.
at_most() { awk -v x="$1" -v l="$2" 'BEGIN { exit !(x <= l) }'; }
