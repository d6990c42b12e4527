#!/usr/bin/env bash
# Builds the libFuzzer harnesses (preset linux-fuzz, clang) and gives each a
# bounded run from its seeds.
#   scripts/fuzz.sh                 20000 runs per harness
#   RUNS=0 SECONDS_EACH=180 scripts/fuzz.sh   a timed run instead
#   scripts/fuzz.sh --smoke         3 seconds each (what CI runs)
#   scripts/fuzz.sh --long          10 million runs per harness (outside CI)
#   CORES="4 5 6 7" scripts/fuzz.sh --long
#                                   the same, one harness per listed core at
#                                   a time (each pinned with taskset)
# Crashing inputs land in build/linux-fuzz/findings/<harness>/ and end the
# script with a failure.  The seeds of the binary protocol's readers come
# from the simulator: build/linux-fuzz/tests/fuzz/capture_seeds tests/fuzz/seeds
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-20000}
seconds=${SECONDS_EACH:-0}
if [ "${1:-}" = --smoke ]; then
  runs=0
  seconds=3
elif [ "${1:-}" = --long ]; then
  runs=10000000
  seconds=0
fi

harnesses=(hdp_parser_fuzz msg_parse_fuzz reply_fuzz identify_fuzz password_answer_fuzz live_response_fuzz
           transact_fuzz response_reader_fuzz search_answer_fuzz download_head_fuzz record_data_head_fuzz
           picture_record_fuzz lan_datagram_fuzz commands_fuzz media_bytes_fuzz)
cmake --preset linux-fuzz >/dev/null
cmake --build build/linux-fuzz -j "$(nproc)" --target "${harnesses[@]}"

read -ra cores <<<"${CORES:-}"
logs=build/linux-fuzz/logs
mkdir -p "$logs"

# One harness's run; pinned to core $4 when given.
fuzz_one() {
  local harness=$1 seeds=$2 max_len=$3 core=${4:-}
  local work=build/linux-fuzz/corpus/$harness findings=build/linux-fuzz/findings/$harness
  mkdir -p "$work" "$findings"
  local limit=(-runs="$runs")
  [ "$seconds" -gt 0 ] && limit=(-max_total_time="$seconds")
  local pin=()
  [ -n "$core" ] && pin=(taskset -c "$core")
  echo "== $harness${core:+ (core $core)}"
  # stdout carries the client's diagnostic lines: closed, to keep the run quiet.
  "${pin[@]}" scripts/in-netns.sh "build/linux-fuzz/tests/fuzz/$harness" "${limit[@]}" -max_len="$max_len" \
    -close_fd_mask=1 -artifact_prefix="$findings/" "$work" "tests/fuzz/seeds/$seeds" 2>&1 |
    grep -E "^(#[0-9]+ *DONE|Done|==[0-9]+==|SUMMARY)|ERROR" || true
}

declare -A running=()  # core -> pid of the harness on it
order=()
run() {
  if [ ${#cores[@]} -eq 0 ]; then
    fuzz_one "$@"
    return
  fi
  order+=("$1")
  for (( ; ; )); do
    for core in "${cores[@]}"; do
      local pid=${running[$core]:-}
      if [ -z "$pid" ] || ! kill -0 "$pid" 2>/dev/null; then
        fuzz_one "$@" "$core" >"$logs/$1.log" 2>&1 &
        running[$core]=$!
        return
      fi
    done
    wait -n || true
  done
}

run hdp_parser_fuzz hdp 8192
run msg_parse_fuzz msg 4096
run reply_fuzz reply 16384
run identify_fuzz identify 4096
run password_answer_fuzz password 4096
run live_response_fuzz live 4096
run transact_fuzz transact 16384
run response_reader_fuzz response 8192
run search_answer_fuzz search 16384
run download_head_fuzz download 4096
run record_data_head_fuzz record_data 4096
run picture_record_fuzz picture 65536
run lan_datagram_fuzz lan 65536
run commands_fuzz commands 16384
run media_bytes_fuzz ../../gateway/fuzz/seeds 65536
wait
for harness in "${order[@]}"; do cat "$logs/$harness.log"; done

# The pipes hide the harnesses' status: a finding is a file in findings/.
found=0
for harness in "${harnesses[@]}"; do
  if compgen -G "build/linux-fuzz/findings/$harness/*" >/dev/null; then
    echo "$harness: findings in build/linux-fuzz/findings/$harness" >&2
    found=1
  fi
done
exit "$found"
