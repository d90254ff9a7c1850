# Started from an empty environment (env -i, cron, a bare chroot), a script has no PATH or
# HOME to hand on, and the programs it runs (dpkg, cmake, the compilers) would get none:
# give them the usual ones.
export PATH="${PATH:-/usr/local/bin:/usr/bin:/bin}"
case ":$PATH:" in *:/usr/sbin:*) ;; *) PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin" ;; esac
[ -n "${HOME:-}" ] || { unset HOME; HOME=$(cd ~ && pwd); export HOME; }
