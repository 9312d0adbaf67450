#!/usr/bin/env bash
# Renders every design of a list on several machines with GNU parallel: the list is cut into
# SHARES shares (dgnconv --shard K/SHARES, by a hash of each path), and parallel hands the
# shares to the hosts as they come free, one dgnconv a host at a time unless a login says
# otherwise ("2/host" runs two there). Each share writes a report of its own; together they
# name every design once.
#
#   examples/batch/parallel-hosts.sh LIST OUT SHARES LOGIN...
#   examples/batch/parallel-hosts.sh /srv/plans/list.txt /srv/pictures 32 node1 node2 8/node3 :
#
# LOGIN is what `parallel --sshlogin` takes (":" is this machine). Every host needs dgnconv on
# its PATH, ssh without a password from here, and LIST, the designs and OUT at the same paths
# (a shared file system): give absolute paths. Run it again after a stop, or after a host was
# lost: --skip-existing keeps what is done and the shares convert the rest.
set -euo pipefail
if (($# < 4)); then
  sed -n '2,15s/^# \{0,1\}//p' "$0" >&2
  exit 2
fi
list=$1 out=$2 shares=$3
shift 3
logins=$(IFS=,; echo "$*")
mkdir -p "$out/reports"
seq 1 "$shares" |
  parallel --will-cite --jobs 1 --sshlogin "$logins" --halt never \
    dgnconv render --files-from "$list" -o "$out" --shard "{}/$shares" --skip-existing -q \
    --report "$out/reports/{}.jsonl"
