#!/usr/bin/env bash
# A recording's replay beside a bare loop: the real Qelvo.exe records what
# xdotool plays into the input target (keys, a chord, clicks, a drag, wheel
# turns), then rounds alternate: the recording replayed by End, and the bare
# timer-and-tap loop (bench/replay_bench.cpp) waiting the same delays and making
# the same moves. Each gap between two lines' first events is compared with the
# recorded gap; the table gives each way's error and the replay's excess over
# the bare loop, gap by gap in the same round. Run by tools/bench.sh replay;
# QELVO_REPLAY_ROUNDS rounds (10).
source "$QELVO_ROOT/tests/e2e/common.bash"
source "$QELVO_ROOT/tests/e2e/recording.bash"

rounds=${QELVO_REPLAY_ROUNDS:-10}
log="$work/target.log"
start_qelvo
start_target "$log" timed
start_recording
sleep 0.5
record_task
rows=$(probe rows)
probe settext 编辑框3 1

recorded_anchors=$(anchors "$recording_from" "$recording_to" 0)
# The bare loop waits what the delay lines between two such lines wait and
# moves the pointer where their move lines do, one after the other as a run
# does, and taps.
gaps=$(awk '/^延时/ { gsub(/[^0-9]/, ""); w = w (w == "" ? "" : "+") $0 * 1000; next }
  /^鼠标移动/ { gsub(/[^0-9,]/, ""); w = w (w == "" ? "" : "+") "m" $0; next }
  { if (n++) print (w == "" ? 0 : w); w = "" }' <<<"$rows" | tr '\n' ' ')

spans=""  # "replay_from replay_to bare_from bare_to" a round
for _ in $(seq "$rounds"); do
  replay_task
  # shellcheck disable=SC2086
  "$WINE_RUN" "$QELVO_BUILD/bench/replay_bench.exe" $gaps
  sleep 0.5
  spans="$spans$replay_from $replay_to $replay_to $(wc -l <"$log")
"
done

python3 - "$log" "$recording_from" "$recording_to" "$recorded_anchors" "$spans" <<'PY' || fail "the replay differs"
import math, re, statistics, sys
path, rf, rt = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
anchor_index = [int(line.split()[0]) for line in sys.argv[4].splitlines()]
spans = [tuple(map(int, line.split())) for line in sys.argv[5].splitlines() if line.strip()]
lines = open(path, encoding="latin-1").read().splitlines()
def events(a, b, injected):
    out = []
    for line in lines[a:b]:
        m = re.match(r"timed injected=(\d) (.*) us=(\d+)$", line)
        if m and int(m.group(1)) == injected and not m.group(2).endswith("vk=35"):
            out.append((m.group(2), int(m.group(3))))
    return out
def gaps(times):
    return [(b - a) / 1000 for a, b in zip(times, times[1:])]
recorded = events(rf, rt, 0)
want = gaps([recorded[i][1] for i in anchor_index])
replay_error, bare_error, excess = [], [], []
by_gap = [([], []) for _ in want]  # replay, bare errors of each gap
for pf, pt, bf, bt in spans:
    replayed = events(pf, pt, 1)
    bare = [t for w, t in events(bf, bt, 1) if w == "key down vk=135"]
    if len(replayed) != len(recorded) or len(bare) != len(anchor_index):
        print(f"a round saw {len(replayed)} replayed events for {len(recorded)} recorded, "
              f"{len(bare)} bare taps for {len(anchor_index)} lines")
        sys.exit(1)
    r = [g - w for g, w in zip(gaps([replayed[i][1] for i in anchor_index]), want)]
    b = [g - w for g, w in zip(gaps(bare), want)]
    replay_error += r
    bare_error += b
    excess += [x - y for x, y in zip(r, b)]
    for k, (x, y) in enumerate(zip(r, b)):
        by_gap[k][0].append(x)
        by_gap[k][1].append(y)
def q(v, p):
    s = sorted(v)
    return s[min(len(s) - 1, max(0, math.ceil(p * len(s)) - 1))]
def median_interval(v):
    # Distribution-free 95 % interval of the median: order statistics.
    s, n = sorted(v), len(v)
    cdf, k = 0.0, 0
    while k < n:
        cdf += math.comb(n, k) / 2 ** n
        if cdf > 0.025:
            break
        k += 1
    return (s[k - 1] if k > 0 else -math.inf), (s[n - k] if k > 0 else math.inf)
print(f"{len(spans)} rounds, {len(want)} gaps a round: {len(excess)} gaps a side; error = replayed gap - recorded gap, ms")
print()
print("| way | median | p90 | worst (largest |error|) |")
print("|---|---:|---:|---:|")
for name, e in (("bare timer-and-tap loop (reference)", bare_error), ("Qelvo's replay, started with End", replay_error)):
    worst = max(e, key=abs)
    print(f"| {name} | {statistics.median(e):+.2f} | {q(e, 0.9):+.2f} | {worst:+.2f} |")
print()
print("| gap, up to the line that begins with | recorded | replay error, median | bare loop error, median |")
print("|---|---:|---:|---:|")
for k, (r, b) in enumerate(by_gap):
    print(f"| {recorded[anchor_index[k + 1]][0]} | {want[k]:.1f} | {statistics.median(r):+.2f} | {statistics.median(b):+.2f} |")
lo, hi = median_interval(excess)
print()
print("| excess over the bare loop, gap by gap in the same round | median [95 % interval] | p90 | worst |")
print("|---|---:|---:|---:|")
print(f"| Qelvo's replay | {statistics.median(excess):+.2f} [{lo:+.2f}, {hi:+.2f}] | {q(excess, 0.9):+.2f} "
      f"| {max(excess):+.2f} |")
PY
