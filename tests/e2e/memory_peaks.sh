#!/usr/bin/env bash
# Peak memory of the optimised program for inputs that never end or are far
# too large: a 10 MB paste of cursor keys into a game, --replay /dev/zero, a
# 200 MB recording, and the largest recording it takes. Each stays under
# 32 MiB (printed beside the figure); the paste reaches the game fifteen keys
# at a time at most, so its recording stays small, and the game plays on.
# Usage: memory_peaks.sh RELEASE_BUILD_DIR (run by make killtest; not a test of the
# sanitizer build, whose memory is the sanitizers')
source "$(dirname "$0")/lib.sh"

BIN="$(cd "$1" && pwd)/virxanel"
[ -x "$BIN" ] || { echo "FAIL: no program at $BIN" >&2; exit 1; }
LIMIT_KB=$((32 * 1024))
e2e_start memory
cd "$E2E_DIR"
failures=0
figure() {  # WHAT KB
  local verdict=ok
  [ "$2" -lt "$LIMIT_KB" ] || { verdict=FAIL; failures=$((failures + 1)); }
  printf 'memory: %-44s peak %6d KiB (goal under %d KiB) %s\n' "$1" "$2" "$LIMIT_KB" "$verdict"
}
# The peak memory of a program run to its end without a terminal, in KiB.
peak_of() {
  /usr/bin/python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$@"
}

figure "--replay /dev/zero (refused)" "$(peak_of "$BIN" --replay /dev/zero)"
truncate -s 200M huge.vxr
figure "--replay of a 200 MB file (refused)" "$(peak_of "$BIN" --replay huge.vxr)"

# The largest recording it reads: 4 MiB of keys, replayed in the terminal.
/usr/bin/python3 -c 'import sys
head = b"VIRXANEL recording 1\nseed 5\nfile 4849474853434f52 missing\n"
line = b"key 2 0 0 31\n"
sys.stdout.buffer.write(head + line * ((4 * 1024 * 1024 - len(head)) // len(line)))' > most.vxr
e2e_tmux new-session -d -x 80 -y 25 -s main "sh -c 'echo \$\$ > pid; exec \"\$0\" --replay most.vxr' '$BIN'; sleep 600"
e2e_wait_file pid 10 || e2e_fail "the replay did not start"
pid="$(cat pid)"
e2e_wait "Skill level" 30 || e2e_fail "the replay of the largest recording did not reach the options"
figure "the largest recording it replays (4 MiB)" "$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")"
e2e_keys q
sleep 0.5
e2e_reset
rm -f pid

# A 10 MB paste of cursor keys into a game being played and recorded.
/usr/bin/python3 -c 'import sys; sys.stdout.buffer.write(b"\x1bOD" * (10 * 1024 * 1024 // 3))' > paste.bin
e2e_tmux new-session -d -x 80 -y 25 -s main "sh -c 'echo \$\$ > pid; exec \"\$0\" --record pasted.vxr' '$BIN'; sleep 600"
e2e_wait_file pid 10 || e2e_fail "the game did not start"
pid="$(cat pid)"
e2e_wait "Press any Key" 60 || e2e_fail "no instructions"
e2e_keys x
e2e_wait "Skill level" || e2e_fail "no options"
e2e_keys 1 Enter 0 Enter y Enter
e2e_wait "Press Enter!" || e2e_fail "no ready line"
e2e_keys Enter
e2e_wait "HIGH SCORES" || e2e_fail "no game"
e2e_tmux load-buffer paste.bin
e2e_tmux paste-buffer -t main
# The paste takes a while to go through the terminal; look until it has.
for ((i = 0; i < 40; i++)); do
  sleep 0.5
  [ -e "/proc/$pid" ] || break
done
[ -e "/proc/$pid" ] || e2e_fail "the game ended during the paste"
figure "a 10 MB paste of cursor keys during play" "$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")"
size="$(stat -c %s pasted.vxr)"
printf 'memory: the recording of that game holds %d bytes (goal under 100000)\n' "$size"
[ "$size" -lt 100000 ] || { echo "FAIL: the recording kept the flood" >&2; failures=$((failures + 1)); }
e2e_screen | grep -qF "SCORE" || e2e_fail "the game is no longer on the screen after the paste"

[ "$failures" = 0 ] || { echo "FAIL: $failures figure(s) past their goal" >&2; exit 1; }
echo "PASS memory_peaks"
