#!/usr/bin/env bash
# scripts/slurm-render.sh on a real one-node Slurm cluster, started here under a temporary
# folder (its own munged with a fresh key and socket, slurmctld and slurmd on this host's short
# name, on free ports) and stopped and removed afterwards:
#   - a 60-frame shot in four chunks gives the one-piece render's frames, to within one code
#     value in every channel;
#   - a shot with a damaged frame fails its chunk, fails the final job, and leaves the output
#     folder as it was, with nothing of the farm's left in it.
# Skipped (exit 77) where the machine cannot run a cluster: not root, or Slurm or munge missing.
#
#     slurm_render_test.sh AFTERGLAZE SLURM_RENDER_SH
set -euo pipefail
tool=$(realpath -- "$1")
farm=$(realpath -- "$2")

skip() {
  echo "SKIPPED: $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "starting a Slurm cluster needs root"
for command in munged mungekey slurmctld slurmd sbatch scontrol sinfo idiff; do
  command -v "$command" >/dev/null ||
    skip "$command is not installed (Debian: slurm-wlm, munge, openimageio-tools)"
done

tmp=$(mktemp -d /tmp/afterglaze-slurm.XXXXXXXX)
chmod 755 "$tmp"
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  rm -rf -- "$tmp"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  for log in "$tmp"/log/*; do
    echo "--- $log" >&2
    tail -n 30 "$log" >&2 || true
  done
  exit 1
}

# Polls the command for up to $1 seconds.
wait_for() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 5))); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.2
  done
  return 1
}

free_port() {
  local port
  for _ in $(seq 100); do
    port=$((20000 + RANDOM % 20000))
    if ! ss -Hltn "sport = :$port" | grep -q . && ! ss -Hltn "sport = :$((port + 1))" | grep -q .; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

mkdir -p "$tmp"/{munge,state,spool,log,run}
chmod 711 "$tmp/munge"
mungekey --create --keyfile="$tmp/munge/munge.key" >/dev/null
chmod 600 "$tmp/munge/munge.key"
munged --foreground --force --socket="$tmp/munge/munge.socket" \
  --key-file="$tmp/munge/munge.key" --pid-file="$tmp/run/munged.pid" \
  --log-file="$tmp/log/munged.log" --seed-file="$tmp/munge/munged.seed" \
  >>"$tmp/log/munged.out" 2>&1 &
pids+=($!)
wait_for 10 test -S "$tmp/munge/munge.socket" || fail "munged did not start"

host=$(hostname -s)
port=$(free_port) || fail "no free port for slurmctld and slurmd"
cpus=$(nproc)
cat >"$tmp/slurm.conf" <<EOF
ClusterName=afterglaze-test
SlurmctldHost=$host
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$port
SlurmdPort=$((port + 1))
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$tmp/munge/munge.socket
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool
SlurmctldPidFile=$tmp/run/slurmctld.pid
SlurmdPidFile=$tmp/run/slurmd.pid
SlurmctldLogFile=$tmp/log/slurmctld.log
SlurmdLogFile=$tmp/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/backfill
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
ReturnToService=2
SlurmctldTimeout=30
SlurmdTimeout=30
MinJobAge=600
NodeName=$host CPUs=$cpus State=UNKNOWN
PartitionName=render Nodes=$host Default=YES MaxTime=10 State=UP
EOF
export SLURM_CONF="$tmp/slurm.conf"
slurmctld -D -f "$SLURM_CONF" >>"$tmp/log/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -f "$SLURM_CONF" -N "$host" >>"$tmp/log/slurmd.out" 2>&1 &
pids+=($!)
node_idle() { [ "$(sinfo -h -N -n "$host" -o %t)" = idle ]; }
wait_for 60 node_idle || fail "the node did not become idle"

# The shot: the demo clip's 60 source frames, 48x27, with motion and a transparent band.
"$tool" demo -o "$tmp/demo" --size 48x27 --length 60 --quiet >/dev/null
shot="$tmp/shot with spaces"
mkdir -p "$shot"
cp "$tmp"/demo/8bit/source/frame.*.png "$shot/"
options=(--transfer "Blend - Classic" --accumulation 40 --threads 1)

# Mistakes are refused before anything is submitted.
mistake() {
  local expected=$1 status=0 err
  shift
  err=$("$farm" "$@" 2>&1 >/dev/null) || status=$?
  if [ "$status" -ne 2 ] || [ "$err" != "slurm-render.sh: $expected" ]; then
    fail "$* gave status $status and \"$err\", not 2 and \"$expected\""
  fi
}
mistake "--chunk-size needs a whole number of frames above 0" "$shot/frame.%04d.png" \
  -o "$tmp/x.%04d.png" --chunk-size 0
mistake "--frames: the farm renders the whole shot in chunks of --chunk-size" \
  "$shot/frame.%04d.png" -o "$tmp/x.%04d.png" --chunk-size 10 --frames 1-10
mistake "$tmp/x.png: name a frame sequence (shot.%04d.png) or a video as the output" \
  "$shot/frame.%04d.png" -o "$tmp/x.png" --chunk-size 10 --tool "$tool"
[ -z "$(squeue -h)" ] || fail "a mistake submitted jobs: $(squeue -h)"

# One piece, and the farm's four chunks of 15.
mkdir -p "$tmp/whole" "$tmp/farm out" "$tmp/logs"
"$tool" render "$shot/frame.%04d.png" -o "$tmp/whole/trail.%04d.png" -q "${options[@]}"
submitted=$(timeout 180 "$farm" "$shot/frame.%04d.png" -o "$tmp/farm out/trail.%04d.png" \
  --chunk-size 15 --wait --tool "$tool" --logs "$tmp/logs" "${options[@]}") ||
  fail "the farm render failed: $submitted"
grep -q "^chunks: job array [0-9]* (4 tasks of 15 frames, frames 1-60)$" <<<"$submitted" ||
  fail "unexpected job ids: $submitted"
grep -q "^final: job [0-9]*$" <<<"$submitted" || fail "no final job id: $submitted"
[ "$(find "$tmp/farm out" -mindepth 1 | wc -l)" -eq 60 ] ||
  fail "the output folder holds $(find "$tmp/farm out" -mindepth 1 | wc -l) entries, not 60"
for number in $(seq -f %04g 1 60); do
  # One code value at 8 bits is 1/255; a difference above it fails.
  idiff -q -fail 0.0045 -warn 0.0045 "$tmp/whole/trail.$number.png" \
    "$tmp/farm out/trail.$number.png" >/dev/null ||
    fail "frame $number of the farm differs from the one-piece render by more than a code value"
done
# The last chunk's log says what it read before its frames.
grep -qs "chunk 46-60: pre-roll of [0-9]* frames from frame" "$tmp"/logs/afterglaze-*_3.out ||
  fail "the last chunk's log in --logs does not give its pre-roll"

# A video with sound: the chunks go through a PNG sequence and the final job encodes the video
# with the input's audio, lossless here so that its frames can be compared.
ffmpeg -v error -nostdin -f lavfi -i testsrc=size=48x27:rate=24 -f lavfi \
  -i sine=frequency=440:sample_rate=48000 -t 2.5 -c:v ffv1 -c:a flac "$tmp/plate.mkv"
"$tool" render "$tmp/plate.mkv" -o "$tmp/whole/plate.mkv" --codec ffv1 -q "${options[@]}"
submitted=$(timeout 180 "$farm" "$tmp/plate.mkv" -o "$tmp/farm out/plate.mkv" --codec ffv1 \
  --chunk-size 15 --wait --tool "$tool" --logs "$tmp/logs" "${options[@]}") ||
  fail "the farm render of a video failed: $submitted"
streams=$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$tmp/farm out/plate.mkv")
[ "$streams" = $'ffv1\nflac' ] || fail "the farm's video holds the streams: $streams"
mkdir -p "$tmp/frames/whole" "$tmp/frames/farm"
ffmpeg -v error -nostdin -i "$tmp/whole/plate.mkv" "$tmp/frames/whole/%02d.png"
ffmpeg -v error -nostdin -i "$tmp/farm out/plate.mkv" "$tmp/frames/farm/%02d.png"
[ "$(find "$tmp/frames/farm" -name '*.png' | wc -l)" -eq 60 ] || fail "the farm's video lacks frames"
for number in $(seq -f %02g 1 60); do
  idiff -q -fail 0.0045 -warn 0.0045 "$tmp/frames/whole/$number.png" \
    "$tmp/frames/farm/$number.png" >/dev/null ||
    fail "frame $number of the farm's video differs from the one-piece render's"
done
[ -z "$(find "$tmp/farm out" -name '.afterglaze-farm*')" ] || fail "the farm left its folder"

# A damaged frame in the third chunk: that chunk fails, the final job fails, and the output
# folder keeps what it held, with no hidden folder left.
broken="$tmp/broken shot"
mkdir -p "$broken" "$tmp/kept"
cp "$shot"/frame.*.png "$broken/"
echo "not a png" >"$broken/frame.0040.png"
cp "$tmp/whole/trail.0001.png" "$tmp/kept/trail.0001.png"
echo "an older file" >"$tmp/kept/notes.txt"
before=$(cd "$tmp/kept" && find . -mindepth 1 -printf '%p %s %T@\n' | sort)
status=0
timeout 180 "$farm" "$broken/frame.%04d.png" -o "$tmp/kept/trail.%04d.png" --chunk-size 15 \
  --wait --tool "$tool" --logs "$tmp/logs" "${options[@]}" >/dev/null 2>"$tmp/failed.err" ||
  status=$?
[ "$status" -ne 124 ] || fail "the farm render of a damaged shot did not end in time"
[ "$status" -ne 0 ] || fail "the farm render of a damaged shot succeeded"
grep -q "the shot failed" "$tmp/failed.err" || fail "no failure reported: $(cat "$tmp/failed.err")"
after=$(cd "$tmp/kept" && find . -mindepth 1 -printf '%p %s %T@\n' | sort)
[ "$before" = "$after" ] || fail "the output folder changed: $after"
grep -rqs "chunk 2 of the array failed" "$tmp/logs" || fail "the final job did not name the chunk"
echo "PASSED"
