#!/usr/bin/env bash
# A corpus of whole games for before/after comparisons of changes that must
# not change anything: spectator games on every shipped scenario (with saves
# on the way) and human games of random keys over every screen and command,
# each played by the given vardan-replay with a screenshot per key, its final
# save, the saves it made and its tones.
#
#   tools/replay_corpus.sh REPLAY OUTDIR      then: diff -r OUTDIR-a OUTDIR-b
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
replay="$(realpath "$1")"
out="$(mkdir -p "$2" && realpath "$2")"
keys="$out/keys"
mkdir -p "$keys"

python3 - "$keys" <<'PY'
import random, sys, os
d = sys.argv[1]
def spectator(name, scn):
    k = ['\\s', 't', 'type ' + scn, '\\r', '1', '0', 'repeat 60 N', 's', 'repeat 7 n', 'N', 's',
         'repeat 300 N', 's', 'repeat 900 N', 'q', 'n']
    open(os.path.join(d, name), 'w').write('\n'.join(k) + '\n')
for scn in ('default', 'duel', 'nine'):
    spectator('spectator-%s.keys' % scn, scn + '.scn')
pool = (['\\x00H', '\\x00P', '\\x00K', '\\x00M'] * 6 + list('123456789') * 2 +
        list('fcumanFCUMAN+-') * 2 + list('itsdh') + ['\\x00I', '\\x00Q', '\\e', '\\r', '\\s', 'g', 'E', 'E', 'x', '0'])
for n, (scn, control) in enumerate([('default.scn', ['0']), ('default.scn', ['0']), ('duel.scn', ['2', '0']),
                                    ('nine.scn', ['0']), ('nine.scn', ['3', '0']), ('default.scn', ['2', '5', '0'])]):
    r = random.Random(1000 + n)
    k = ['\\s', 't', 'type ' + scn, '\\r'] + control + [r.choice(pool) for _ in range(1500)] + ['Q', 'y', 'Q', 'n']
    open(os.path.join(d, 'human-%d.keys' % n), 'w').write('\n'.join(k) + '\n')
PY

play() {
  local kf="$1" name run
  name="$(basename "$kf" .keys)"
  run="$out/$name"
  rm -rf "$run"; mkdir -p "$run/play"
  cp -r "$root"/data/. "$run/play"/
  (cd "$run/play" && "$replay" --clock 43200 --date 05-01-2020 --shots "$run/shots" --final-save "$run/final.scn" \
      --wav "$run/tones.wav" "$kf" >"$run/stdout" 2>"$run/stderr"; echo $? >"$run/status")
  rm -rf "$run/play/"*.hlp "$run/play/"*.bmp  # the shipped files: only what the game wrote matters
}
# Four at a time (the machine is shared).
for kf in "$keys"/*.keys; do
  play "$kf" &
  while [ "$(jobs -rp | wc -l)" -ge 4 ]; do wait -n; done
done
wait
