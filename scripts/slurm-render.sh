#!/usr/bin/env bash
# Renders a shot on a Slurm cluster in chunks that join without a seam:
#
#     scripts/slurm-render.sh INPUT -o OUTPUT --chunk-size N [--wait] [--tool PATH]
#                             [--logs DIR] [--cpus-per-chunk N] [render options]
#
# One job array renders the chunks, a task per chunk, each with
# `afterglaze render INPUT -o ... --chunk A-B [render options]` (its pre-roll is the tool's),
# into a hidden folder beside the output. A final job runs after every task has ended, checks
# that every chunk succeeded and every frame is there, and only then moves the frames into
# place; for a video output it encodes the video (with the input's audio) from the chunks'
# lossless PNG frames. Either way it removes the hidden folder, so a failed chunk leaves the
# output as it was.
#
# Prints the job ids. --wait waits for the final job and exits with the shot's status (0 when
# every frame is in place). The render options are those of afterglaze render; --frames is
# refused, since the farm renders the whole shot. The tool is `afterglaze` from PATH unless
# --tool names it; job logs go to --logs DIR (default: the current folder, as Slurm's are).
# Each chunk asks for --cpus-per-chunk CPUs (default 1) and renders on as many threads unless
# --threads says otherwise. The jobs run in the current folder, so relative names in the
# options mean what they mean here. sbatch's own settings (partition, account, time) come from
# its SBATCH_* variables.
set -euo pipefail

die() {
  echo "slurm-render.sh: $*" >&2
  exit 2
}

is_video() {
  case "${1,,}" in
    *.mov | *.mp4 | *.m4v | *.mkv | *.avi | *.webm) return 0 ;;
  esac
  return 1
}

# The frame numbers of a sequence pattern (shot.%04d.png, shot.####.png), one a line, in order:
# the files named exactly as the pattern names them, as afterglaze finds them.
sequence_frames() {
  local pattern=$1 dir base prefix suffix width file digits
  dir=$(dirname -- "$pattern")
  base=$(basename -- "$pattern")
  if [[ $base =~ ^(.*)%0?([0-9]*)d(.*)$ ]]; then
    prefix=${BASH_REMATCH[1]} width=${BASH_REMATCH[2]:-1} suffix=${BASH_REMATCH[3]}
  elif [[ $base =~ ^([^#]*)(#+)([^#]*)$ ]]; then
    prefix=${BASH_REMATCH[1]} width=${#BASH_REMATCH[2]} suffix=${BASH_REMATCH[3]}
  else
    return 1
  fi
  for file in "$dir"/*; do
    file=$(basename -- "$file")
    [[ $file == "$prefix"* && $file == *"$suffix" ]] || continue
    digits=${file#"$prefix"}
    digits=${digits%"$suffix"}
    [[ $digits =~ ^[0-9]{1,9}$ ]] || continue
    [[ $(printf "%0${width}d" "$((10#$digits))") == "$digits" ]] && echo "$((10#$digits))"
  done | sort -n
}

# The name a sequence pattern gives frame $2.
frame_name() {
  local base=$1 number=$2
  if [[ $base =~ ^(.*)%0?([0-9]*)d(.*)$ ]]; then
    printf "%s%0${BASH_REMATCH[2]:-1}d%s" "${BASH_REMATCH[1]}" "$number" "${BASH_REMATCH[3]}"
  elif [[ $base =~ ^([^#]*)(#+)([^#]*)$ ]]; then
    printf "%s%0${#BASH_REMATCH[2]}d%s" "${BASH_REMATCH[1]}" "$number" "${BASH_REMATCH[3]}"
  fi
}

# The task of the array: chunk number SLURM_ARRAY_TASK_ID of the shot.
#     run-chunk TOOL WORK FIRST LAST SIZE INPUT CHUNK_OUTPUT [render options]
run_chunk() {
  local tool=$1 work=$2 first=$3 last=$4 size=$5 input=$6 output=$7
  shift 7
  local task=${SLURM_ARRAY_TASK_ID:?run by Slurm as a task of the array}
  local from=$((first + task * size))
  local to=$((from + size - 1))
  ((to <= last)) || to=$last
  "$tool" render "$input" -o "$output" --chunk "$from-$to" "$@"
  # Only a chunk that rendered every frame says so.
  touch -- "$work/chunk-$task.done"
}

# The final job: every chunk done and every frame there, then the frames into place.
#     finish TOOL WORK CHUNKS OUTPUT INPUT [encode options]
finish() {
  local tool=$1 work=$2 chunks=$3 output=$4 input=$5
  shift 5
  local status=0 task number name missing=0
  for ((task = 0; task < chunks; task++)); do
    if [ ! -e "$work/chunk-$task.done" ]; then
      echo "slurm-render.sh: chunk $task of the array failed; $output is left as it was" >&2
      status=1
    fi
  done
  local pattern
  if is_video "$output"; then pattern="$work/frames/frame.%06d.png"; else
    pattern="$work/frames/$(basename -- "$output")"; fi
  if ((status == 0)); then
    while read -r number; do
      name=$(frame_name "$(basename -- "$pattern")" "$number")
      [ -e "$work/frames/$name" ] || missing=$((missing + 1))
    done <"$work/frames.txt"
    if ((missing > 0)); then
      echo "slurm-render.sh: $missing frames are missing; $output is left as it was" >&2
      status=1
    fi
  fi
  if ((status == 0)) && is_video "$output"; then
    encode "$tool" "$work" "$pattern" "$output" "$input" "$@" || status=1
  elif ((status == 0)); then
    while read -r number; do
      name=$(frame_name "$(basename -- "$pattern")" "$number")
      mv -f -- "$work/frames/$name" "$(dirname -- "$output")/$name"
    done <"$work/frames.txt"
  fi
  rm -rf -- "$work"
  return "$status"
}

# The video from the chunks' frames: passed through the effect unchanged (Blend at 0 % gives
# each frame as it is), encoded by the tool as it encodes any render, then the input's audio
# copied in by ffmpeg, since the tool takes audio only from its own input.
encode() {
  local tool=$1 work=$2 pattern=$3 output=$4 input=$5
  shift 5
  local ext=${output##*.}
  local encoded="$work/encoded.$ext" final="$work/final.$ext" audio=yes arg
  for arg in "$@"; do [ "$arg" = --no-audio ] && audio=no; done
  "$tool" render "$pattern" -o "$encoded" --transfer blend --accumulation 0 -q "$@"
  if [ "$audio" = yes ] && is_video "$input" &&
    [ -n "$(ffprobe -v error -select_streams a:0 -show_entries stream=index -of csv=p=0 \
      "file:$input")" ]; then
    ffmpeg -v error -nostdin -i "file:$encoded" -i "file:$input" -map 0:v:0 -map 1:a:0 -c copy \
      -shortest -y "file:$final"
  else
    mv -- "$encoded" "$final"
  fi
  mv -f -- "$final" "$output"
}

case "${1:-}" in
  run-chunk)
    shift
    run_chunk "$@"
    exit
    ;;
  finish)
    shift
    finish "$@"
    exit
    ;;
esac

# Submission.
input="" output="" size="" wait=no tool=afterglaze logs=$PWD cpus=1 threads=no
render=() # options for every chunk
encode_options=() # for a video output, the options of its encode
while (($#)); do
  arg=$1
  case "$arg" in
    -o | --output) output=${2?-o needs a value}; shift ;;
    --output=*) output=${arg#*=} ;;
    --chunk-size) size=${2?--chunk-size needs a value}; shift ;;
    --chunk-size=*) size=${arg#*=} ;;
    --wait) wait=yes ;;
    --tool) tool=${2?--tool needs a value}; shift ;;
    --tool=*) tool=${arg#*=} ;;
    --logs) logs=${2?--logs needs a value}; shift ;;
    --logs=*) logs=${arg#*=} ;;
    --cpus-per-chunk) cpus=${2?--cpus-per-chunk needs a value}; shift ;;
    --cpus-per-chunk=*) cpus=${arg#*=} ;;
    --frames | --frames=* | --chunk | --chunk=*)
      die "$arg: the farm renders the whole shot in chunks of --chunk-size" ;;
    --codec | --quality | --fps)
      encode_options+=("$arg" "${2?$arg needs a value}")
      [ "$arg" = --fps ] && render+=("$arg" "$2")
      shift ;;
    --codec=* | --quality=* | --fps=*)
      encode_options+=("$arg")
      [[ $arg == --fps=* ]] && render+=("$arg") ;;
    --no-alpha | --no-audio) encode_options+=("$arg") ;;
    --depth) encode_options+=("$arg" "${2?}"); render+=("$arg" "$2"); shift ;;
    --depth=*) encode_options+=("$arg"); render+=("$arg") ;;
    --threads | --threads=*) threads=yes; render+=("$arg")
      [ "$arg" = --threads ] && { render+=("${2?--threads needs a value}"); shift; } ;;
    --transfer | --accumulation | --clear-to | --module | --compression | --preroll)
      render+=("$arg" "${2?$arg needs a value}"); shift ;;
    -q | --quiet) ;;
    -*) render+=("$arg") ;;
    *)
      [ -z "$input" ] || die "unexpected argument \"$arg\""
      input=$arg ;;
  esac
  shift
done
[ -n "$input" ] || die "needs an INPUT"
[ -n "$output" ] || die "needs -o OUTPUT"
[[ $size =~ ^[1-9][0-9]{0,8}$ ]] || die "--chunk-size needs a whole number of frames above 0"
[[ $cpus =~ ^[1-9][0-9]{0,3}$ ]] || die "--cpus-per-chunk needs a whole number above 0"
[ "$threads" = yes ] || render+=(--threads "$cpus")
command -v sbatch >/dev/null || die "sbatch is not in PATH: this needs a Slurm cluster"
tool_path=$(command -v -- "$tool") || die "$tool: no such tool; name afterglaze with --tool"
tool_path=$(realpath -- "$tool_path")
input=$(realpath -m -- "$input")
output=$(realpath -m -- "$output")
logs=$(realpath -m -- "$logs")
[ -d "$(dirname -- "$output")" ] || die "$(dirname -- "$output"): no such folder"
[ -d "$logs" ] || die "--logs $logs: no such folder"
if ! is_video "$output" && [[ $(basename -- "$output") != *%*d* && $(basename -- "$output") != *"#"* ]]; then
  die "$output: name a frame sequence (shot.%04d.png) or a video as the output"
fi
# A video output's frames go through a PNG sequence, of the input's frames only.
if is_video "$output"; then
  for arg in "${render[@]}"; do
    [ "$arg" = --compression ] && die "--compression is for a sequence output"
  done
else
  render+=("${encode_options[@]}")
  encode_options=()
fi

# The shot's frames, as the tool numbers them.
if is_video "$input"; then
  [[ " ${render[*]} " != *" --fps"* ]] ||
    die "--fps: the farm counts a video input's frames at the video's own rate"
  count=$(ffprobe -v error -select_streams v:0 -count_frames -show_entries \
    stream=nb_read_frames -of csv=p=0 "file:$input") || die "$input: ffprobe cannot read it"
  [[ $count =~ ^[0-9]+$ && $count -gt 0 ]] || die "$input: no video frames"
  frames=$(seq 0 $((count - 1)))
  # The encode keeps the input's rate unless --fps sets one.
  if is_video "$output" && [[ " ${encode_options[*]} " != *" --fps"* ]]; then
    rate=$(ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate \
      -of csv=p=0 "file:$input")
    encode_options+=(--fps "$rate")
  fi
else
  frames=$(sequence_frames "$input") || die "$input: name a frame sequence or a video as input"
  [ -n "$frames" ] || die "$input: no frame matches"
fi
first=$(head -n 1 <<<"$frames")
last=$(tail -n 1 <<<"$frames")
chunks=$(((last - first) / size + 1))

work=$(mktemp -d -- "$(dirname -- "$output")/.afterglaze-farm.XXXXXXXX")
mkdir -- "$work/frames"
if is_video "$output"; then
  chunk_output="$work/frames/frame.%06d.png"
else
  chunk_output="$work/frames/$(basename -- "$output")"
fi
echo "$frames" >"$work/frames.txt"

self=$(realpath -- "${BASH_SOURCE[0]}")
array=$(sbatch --parsable --job-name=afterglaze-chunks --array="0-$((chunks - 1))" \
  --cpus-per-task="$cpus" --output="$logs/afterglaze-%A_%a.out" --chdir="$PWD" \
  "$self" run-chunk "$tool_path" "$work" "$first" "$last" "$size" "$input" "$chunk_output" \
  "${render[@]}") || { rm -rf -- "$work"; die "sbatch refused the chunks"; }
array=${array%%;*}
# afterany, not afterok: the final job must run to fail, and clean up, when a chunk fails.
final=$(sbatch --parsable --job-name=afterglaze-final --dependency="afterany:$array" \
  --output="$logs/afterglaze-%j.out" --chdir="$PWD" \
  "$self" finish "$tool_path" "$work" "$chunks" "$output" "$input" "${encode_options[@]}") ||
  {
    scancel "$array" || true
    rm -rf -- "$work"
    die "sbatch refused the final job"
  }
final=${final%%;*}
echo "chunks: job array $array ($chunks tasks of $size frames, frames $first-$last)"
echo "final: job $final"
[ "$wait" = yes ] || exit 0

# The final job's state, until it has ended; a job the controller no longer knows for a
# minute has gone without a state to report.
unknown=0
while :; do
  state=$(scontrol show job -o "$final" 2>/dev/null | grep -o 'JobState=[A-Z_]*' || true)
  state=${state#JobState=}
  case "$state" in
    COMPLETED) exit 0 ;;
    "")
      unknown=$((unknown + 1))
      ((unknown < 60)) || { echo "slurm-render.sh: job $final is no longer known" >&2; exit 1; }
      sleep 1 ;;
    PENDING | RUNNING | CONFIGURING | COMPLETING | SUSPENDED | REQUEUED | RESIZING) sleep 1 ;;
    *)
      echo "slurm-render.sh: the shot failed (final job $final: $state); see $logs" >&2
      exit 1
      ;;
  esac
done
