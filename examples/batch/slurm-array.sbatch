#!/usr/bin/env bash
# A Slurm array job that renders every design of a list, one share a task:
#
#   LIST=/srv/plans/list.txt OUT=/srv/pictures sbatch --export=ALL examples/batch/slurm-array.sbatch
#
# The array's size is the number of shares; a task's share is its place in the array
# (SLURM_ARRAY_TASK_ID counted from SLURM_ARRAY_TASK_MIN), so --array=0-31 and --array=1-32
# both cover the list. Every node needs dgnconv on its PATH and LIST, the designs and OUT on a
# file system they all see. A task that fails or is cut short is run again with
# `sbatch --array=K ...`: --skip-existing keeps what is done.
#SBATCH --job-name=dgnconv
#SBATCH --array=1-32
#SBATCH --cpus-per-task=8
#SBATCH --time=04:00:00
set -euo pipefail
: "${LIST:?give the list of designs: LIST=FILE}" "${OUT:?give the folder of pictures: OUT=FOLDER}"
shares=${SLURM_ARRAY_TASK_COUNT:?not run as a Slurm array task}
share=$((SLURM_ARRAY_TASK_ID - ${SLURM_ARRAY_TASK_MIN:-1} + 1))
mkdir -p "$OUT/reports"
exec dgnconv render --files-from "$LIST" -o "$OUT" --shard "$share/$shares" \
  -j "${SLURM_CPUS_PER_TASK:-1}" --skip-existing -q --report "$OUT/reports/$share.jsonl"
