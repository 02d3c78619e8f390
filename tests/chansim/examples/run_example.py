#!/usr/bin/env python3
"""Runs chansim on one example and checks the results its comment states.

usage: run_example.py CHANSIM EXAMPLE_DIR

Every example's diplom.ini carries, outside its records, a comment line

    Result: <symbol error> <codeword error> <refusal to decode>

with the three probabilities exactly as the program prints them. The
program runs in a fresh temporary directory on a copy of the file; it must
end with status 0 and print those three numbers in its last three lines.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

RESULT = re.compile(rb'^Result:[ \t]+(\S+)[ \t]+(\S+)[ \t]+(\S+)[ \t]*\r?$', re.M)


def main():
    program, example = sys.argv[1], sys.argv[2]
    ini = os.path.join(example, 'diplom.ini')
    with open(ini, 'rb') as f:
        text = f.read()
    stated = RESULT.findall(text)
    if len(stated) != 1:
        print('%s: expected one line "Result: a b c", found %d' % (ini, len(stated)))
        return 1
    with tempfile.TemporaryDirectory(prefix='chansim-example-') as work:
        shutil.copyfile(ini, os.path.join(work, 'diplom.ini'))
        run = subprocess.run([program], cwd=work, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=1200)
    lines = run.stdout.split(b'\n')
    printed = tuple(line.split()[-1] for line in lines[-4:-1] if line.split())
    failures = []
    if run.returncode != 0:
        failures.append('exit status %d' % run.returncode)
    if printed != stated[0]:
        failures.append('printed %s, the comment says %s' % (
            b' '.join(printed).decode(errors='replace'), b' '.join(stated[0]).decode()))
    if failures:
        print('%s: %s' % (ini, '; '.join(failures)))
        print(run.stdout.decode('cp866', errors='replace'))
        print(run.stderr.decode(errors='replace'))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
