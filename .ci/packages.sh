# Sourced by the CI scripts: need_packages [APT-OPTION...] -- PACKAGE...
# installs from Debian whichever of the packages are missing (the package
# lists are read once, and only when something is missing).
need_packages() {
  local options=() missing=() p
  while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
  [ "${1:-}" = -- ] && shift
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y "${options[@]}" "${missing[@]}"
  fi
}

# The packages of the README's set-up line (apt-get install -y ...), so that
# what a new user installs and what CI installs are one list.
readme_packages() {
  sed -n 's/^ *apt-get update && apt-get install -y //p' README.md | tr ' ' '\n' | grep .
}
