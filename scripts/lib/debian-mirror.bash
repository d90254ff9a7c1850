# The Debian archive this machine's apt already uses, read from its sources (the one-line
# form and deb822 .sources files alike): the first "deb" entry for the release's own suite
# (bookworm on Debian 12, never -security or -updates). EMRA_DEBIAN_MIRROR, when set, wins.
#
#   debian_mirror_uri    the entry's URI as apt takes it: http(s)://..., or a mirror list
#                        (mirror+file:///etc/apt/mirrors/debian.list, mirror://..., as
#                        Debian's cloud images have), which apt resolves itself
#   debian_mirror_http   a plain http(s) URI, the first entry of such a list, for tools
#                        that do not read mirror lists (debootstrap)
# Both print nothing and fail when apt names no network archive.

debian_mirror_codename() {
  local codename=""
  [ -r /etc/os-release ] && codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  echo "${codename:-bookworm}"
}

debian_mirror_uri() {
  if [ -n "${EMRA_DEBIAN_MIRROR:-}" ]; then echo "$EMRA_DEBIAN_MIRROR"; return 0; fi
  local codename f uri
  codename=$(debian_mirror_codename)
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -r "$f" ] || continue
    case "$f" in
      *.sources)
        uri=$(awk -v want="$codename" '
          function flush(   n, i, s, u) {
            if (types ~ /(^|[ \t])deb([ \t]|$)/ && enabled != "no") {
              n = split(suites, s, /[ \t]+/)
              for (i = 1; i <= n; ++i) if (s[i] == want) { split(uris, u, /[ \t]+/); print u[1]; done = 1; exit }
            }
            types = uris = suites = enabled = ""
          }
          /^[ \t]*#/ || /^[ \t]/ && !/^[ \t]*$/ { next }
          /^[ \t]*$/ { flush(); next }
          { key = tolower($0); sub(/:.*/, "", key); val = $0; sub(/^[^:]*:[ \t]*/, "", val)
            if (key == "types") types = val; else if (key == "uris") uris = val
            else if (key == "suites") suites = val; else if (key == "enabled") enabled = tolower(val) }
          END { if (!done) flush() }' "$f") ;;
      *)
        uri=$(awk -v want="$codename" '$1 == "deb" { sub(/\[[^]]*\]/, ""); $0 = $0; if ($3 == want) { print $2; exit } }' "$f") ;;
    esac
    case "$uri" in
      "" | cdrom:* | copy:*) continue ;;
      *) echo "${uri%/}"; return 0 ;;
    esac
  done
  return 1
}

debian_mirror_http() {
  local uri list
  uri=$(debian_mirror_uri) || return 1
  case "$uri" in
    http://* | https://*) echo "$uri"; return 0 ;;
    mirror+file:*) list=$(cat "${uri#mirror+file:}" 2>/dev/null) ;;
    mirror:* | mirror+http:* | mirror+https:*)
      uri=${uri#mirror+}
      uri=${uri/#mirror:/http:}
      local tmp
      tmp=$(mktemp)
      /usr/lib/apt/apt-helper -q download-file "$uri" "$tmp" >/dev/null 2>&1 && list=$(cat "$tmp")
      rm -f "$tmp" ;;
    *) return 1 ;;
  esac
  uri=$(awk '$1 ~ /^https?:\/\// { print $1; exit }' <<<"${list:-}")
  [ -n "$uri" ] && echo "${uri%/}"
}
