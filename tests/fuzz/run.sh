#!/usr/bin/env bash
# Runs one harness for LEXORIN_FUZZ_SECONDS seconds (30 by default), starting from
# its seed corpus in the repository and the corpus earlier runs grew in <work>.
# Crashing inputs are kept in <work>/artifacts/<harness>/.
#   run.sh <harness> <seed folder> <work folder>
set -euo pipefail
harness=$1
seeds=$2
work=$3
seconds=${LEXORIN_FUZZ_SECONDS:-30}
name=$(basename "$harness")
corpus="$work/corpus/$name"
artifacts="$work/artifacts/$name"
mkdir -p "$corpus" "$artifacts"
# New inputs go to the first folder only: the seeds in the repository stay as they are.
exec "$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
  -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "$seeds"
