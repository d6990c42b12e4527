#!/usr/bin/env bash
# Builds the libFuzzer harnesses (preset linux-fuzz, clang) and gives each a
# short bounded run from its seeds.  Not part of CI.
#   scripts/fuzz.sh                 20000 runs per harness
#   RUNS=0 SECONDS_EACH=180 scripts/fuzz.sh   a timed run instead
# Crashing inputs land in build/linux-fuzz/findings/<harness>/.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-20000}
seconds=${SECONDS_EACH:-0}

cmake --preset linux-fuzz >/dev/null
cmake --build build/linux-fuzz -j "$(nproc)" --target hdp_parser_fuzz msg_parse_fuzz reply_fuzz \
  search_answer_fuzz download_head_fuzz record_data_head_fuzz picture_record_fuzz commands_fuzz

run() {
  local harness=$1 seeds=$2 max_len=$3
  local work=build/linux-fuzz/corpus/$harness findings=build/linux-fuzz/findings/$harness
  mkdir -p "$work" "$findings"
  local limit=(-runs="$runs")
  [ "$seconds" -gt 0 ] && limit=(-max_total_time="$seconds")
  echo "== $harness"
  # stdout carries the client's diagnostic lines: closed, to keep the run quiet.
  scripts/in-netns.sh "build/linux-fuzz/tests/fuzz/$harness" "${limit[@]}" -max_len="$max_len" -close_fd_mask=1 \
    -artifact_prefix="$findings/" "$work" "tests/fuzz/seeds/$seeds"
}

run hdp_parser_fuzz hdp 8192
run msg_parse_fuzz msg 4096
run reply_fuzz reply 16384
run search_answer_fuzz search 16384
run download_head_fuzz download 4096
run record_data_head_fuzz record_data 4096
run picture_record_fuzz picture 65536
run commands_fuzz commands 16384
