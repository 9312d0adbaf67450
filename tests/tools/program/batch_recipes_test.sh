#!/usr/bin/env bash
# The README's three ways past one machine, run here: the GNU parallel recipe with several
# shares at once (this machine as its host), the Slurm array script once for each task of its
# array, and the Kubernetes job's command once for each index. Each time the joined reports
# must name every design exactly once, each converted.
#
#   batch_recipes_test.sh BIN_DIR SOURCE_DIR DESIGN
set -euo pipefail
bin=$1 source=$2 design=$3
export PATH="$bin:$PATH"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# An archive of 23 designs in three folders, two of one name; the list names them absolutely.
for folder in 2019 2020 2020/revised; do
  mkdir -p "$work/archive/$folder"
  for i in $(seq 1 8); do
    cp "$design" "$work/archive/$folder/sheet-$i.dgn"
  done
done
rm "$work/archive/2020/revised/sheet-8.dgn"
find "$work/archive" -name '*.dgn' | sort > "$work/list.txt"
designs=$(wc -l < "$work/list.txt")

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Every design of the list once in the joined reports, converted, its picture there.
check() {
  local what=$1 out=$2 shares=$3
  local reports=("$out"/reports/*.jsonl)
  ((${#reports[@]} == shares)) || fail "$what: ${#reports[@]} reports for $shares shares"
  cat "${reports[@]}" > "$work/joined.jsonl"
  local named
  named=$(sed -n 's/^{"input":"\([^"]*\)".*/\1/p' "$work/joined.jsonl" | sort)
  [[ $named == "$(cat "$work/list.txt")" ]] || fail "$what: the reports do not name each design once:
$(diff <(echo "$named") "$work/list.txt")"
  local ok
  ok=$(grep -c '"outcome":"ok"' "$work/joined.jsonl")
  ((ok == designs)) || fail "$what: $ok of $designs converted"
  local pictures
  pictures=$(find "$out" -name '*.png' | wc -l)
  ((pictures == designs)) || fail "$what: $pictures pictures for $designs designs"
  echo "$what: $designs designs in $shares shares, each once"
}

# GNU parallel: five shares, three at once on this machine (":" is its login).
"$source/examples/batch/parallel-hosts.sh" "$work/list.txt" "$work/parallel" 5 3/: 2> "$work/parallel.err" ||
  fail "parallel: $(cat "$work/parallel.err")"
check "GNU parallel" "$work/parallel" 5
# A second run finds every picture done.
"$source/examples/batch/parallel-hosts.sh" "$work/list.txt" "$work/parallel" 5 3/:
[[ $(cat "$work/parallel/reports/"*.jsonl | grep -c '"outcome":"skipped"') == "$designs" ]] ||
  fail "parallel: a second run converted again"

# Slurm: an array of 4 tasks numbered from 0, each task as Slurm would start it.
for id in 0 1 2 3; do
  SLURM_ARRAY_TASK_ID=$id SLURM_ARRAY_TASK_MIN=0 SLURM_ARRAY_TASK_COUNT=4 SLURM_CPUS_PER_TASK=2 \
    LIST="$work/list.txt" OUT="$work/slurm" bash "$source/examples/batch/slurm-array.sbatch"
done
check "Slurm array" "$work/slurm" 4

# Kubernetes: the job's command for each of its 16 indices, with /data here.
command=$(sed -n '/^ *- >-$/{n;p}' "$source/examples/batch/kubernetes-job.yaml" | sed 's/^ *//')
[[ $command == *'--shard $((JOB_COMPLETION_INDEX + 1))/16'* ]] || fail "kubernetes: no shard in '$command'"
completions=$(sed -n 's/^ *completions: *//p' "$source/examples/batch/kubernetes-job.yaml")
((completions == 16)) || fail "kubernetes: $completions completions for 16 shares"
mkdir -p "$work/data"
cp "$work/list.txt" "$work/data/list.txt"
for index in $(seq 0 $((completions - 1))); do
  JOB_COMPLETION_INDEX=$index sh -c "${command//\/data/$work/data}"
done
check "Kubernetes indexed job" "$work/data/pictures" 16
