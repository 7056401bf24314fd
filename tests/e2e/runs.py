"""Running a program to its end with no terminal, its output captured.

  done = runs.without_terminal([program, "--replay", "x.vxr"], cwd=run_dir)
  assert done.returncode == 0, done.out
"""

import subprocess


def without_terminal(words, cwd, timeout=60, env=None):
    """`words` run to the end with no terminal: standard input empty, standard
    output and error together in the result's .out, the status in .returncode."""
    done = subprocess.run([str(word) for word in words], cwd=cwd, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout, env=env)
    done.out = done.stdout.decode(errors="replace").rstrip("\n")
    return done
