# The Debian packages the project needs, in one place: sourced by scripts/demo.sh,
# scripts/test.sh and .ci/run.
#
#     require_packages demo    # what building the module and the tool needs
#     require_packages test    # and what every test needs besides

demo_packages=(cmake ninja-build g++ pkgconf libpng-dev libopenimageio-dev libdeflate-dev
               libcli11-dev libavformat-dev libavcodec-dev libavfilter-dev libswscale-dev
               libavutil-dev)
test_packages=("${demo_packages[@]}" clang clang-format libclang-rt-14-dev libgtest-dev
               libbenchmark-dev g++-mingw-w64-x86-64-posix wine wine64 ffmpeg
               slurm-wlm munge openimageio-tools)

# Installs the packages of the list that are missing when run as root; otherwise prints the
# one command that installs them, to run as root, and stops the calling script.
require_packages() {
  local -n wanted="$1_packages"
  local missing=() package status
  for package in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ $status == *"ok installed"* ]] || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages; as root, run: apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q "${missing[@]}"
}
