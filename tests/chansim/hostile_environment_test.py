#!/usr/bin/env python3
"""chansim where its output cannot arrive or its input is not a file.

usage: hostile_environment_test.py CHANSIM

- Standard output on /dev/full, closed, or a pipe whose reader has gone
  (SIGPIPE ignored): the report is lost, so the run ends with status 101 and
  one line on standard error naming the reason, never with status 0.
- diplom.ini that is a link to /dev/zero, a FIFO without a writer or a
  directory: refused at once with the missing-file message and status 103,
  the reason on standard error; nothing hangs or reads for ever. The same
  for the files named on the command line: a configuration to run (103), a
  configuration to sweep (1), a counts file to merge (2).
- Standard input closed at a key wait: the wait reads end of input from
  /dev/null rather than a byte of diplom.ini, and the program ends.
"""
import os
import signal
import subprocess
import sys
import tempfile

TIMEOUT = 20
EXAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'examples',
                       'uncoded-gauss', 'diplom.ini')


def run(program, work, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, preexec=None):
    return subprocess.run([program], cwd=work, stdin=stdin, stdout=stdout,
                          stderr=subprocess.PIPE, timeout=TIMEOUT, preexec_fn=preexec)


def close_fd(fd):
    return lambda: os.close(fd)


def main():
    program = os.path.abspath(sys.argv[1])
    failures = []

    def expect(what, result, status, stderr_line):
        err = result.stderr.decode('utf-8', 'replace')
        if result.returncode != status:
            failures.append('%s: status %d, expected %d (stderr %r)'
                            % (what, result.returncode, status, err))
        if err.splitlines()[:1] != [stderr_line]:
            failures.append('%s: standard error %r, expected %r' % (what, err, stderr_line))

    with tempfile.TemporaryDirectory(prefix='chansim-hostile-') as work:
        with open(EXAMPLE, 'rb') as src, open(os.path.join(work, 'diplom.ini'), 'wb') as f:
            f.write(src.read())
        good = run(program, work)
        if good.returncode != 0 or b'\n' not in good.stdout:
            failures.append('the plain run failed: %r' % (good,))

        with open('/dev/full', 'wb') as full:
            expect('standard output on /dev/full', run(program, work, stdout=full), 101,
                   'chansim: cannot write the report: No space left on device (status 101)')
        expect('standard output closed', run(program, work, stdout=None, preexec=close_fd(1)),
               101, 'chansim: cannot write the report: Bad file descriptor (status 101)')

        # A pipe whose reading end is closed before the program writes.
        read_end, write_end = os.pipe()
        os.close(read_end)
        ignore_pipe = lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN)
        try:
            expect('reader of the pipe gone', run(program, work, stdout=write_end,
                                                  preexec=ignore_pipe),
                   101, 'chansim: cannot write the report: Broken pipe (status 101)')
        finally:
            os.close(write_end)

        # Standard input closed at the key wait of a bad value: before, the
        # wait read from diplom.ini, which then held descriptor 0.
        with open(os.path.join(work, 'diplom.ini'), 'wb') as f:
            f.write(b'@NS=x;')
        closed_in = run(program, work, stdin=None, preexec=close_fd(0))
        if closed_in.returncode != 1:
            failures.append('standard input closed: status %d' % closed_in.returncode)

    missing = '\x8e\xe8\xa8\xa1\xaa\xa0! \x8d\xa5 \xad\xa0\xa9\xa4\xa5\xad \xe4\xa0\xa9\xab "diplom.ini".\n'
    for kind in ('link to /dev/zero', 'FIFO without a writer', 'directory'):
        with tempfile.TemporaryDirectory(prefix='chansim-hostile-') as work:
            path = os.path.join(work, 'diplom.ini')
            if kind == 'directory':
                os.mkdir(path)
            elif kind.startswith('FIFO'):
                os.mkfifo(path)
            else:
                os.symlink('/dev/zero', path)
            try:
                result = run(program, work)
            except subprocess.TimeoutExpired:
                failures.append('diplom.ini as a %s: did not end within %d s' % (kind, TIMEOUT))
                continue
            expect('diplom.ini as a ' + kind, result, 103,
                   'chansim: file not open: diplom.ini: not a regular file (status 103)')
            if result.stdout != missing.encode('latin-1'):
                failures.append('diplom.ini as a %s: standard output %r' % (kind, result.stdout))

    # Input files named on the command line that never end: a counts file
    # to merge, a configuration to sweep, a configuration to run.
    commands = (
        ([program, 'merge', '/dev/zero'], 2, 'chansim: merge: /dev/zero: not a regular file'),
        ([program, 'sweep', '--param', 'M', '--values', '1,2', '/dev/zero'], 1,
         'chansim: sweep: cannot read the configuration "/dev/zero": not a regular file'),
        ([program, '/dev/zero'], 103,
         'chansim: file not open: /dev/zero: not a regular file (status 103)'),
    )
    for command, status, line in commands:
        with tempfile.TemporaryDirectory(prefix='chansim-hostile-') as work:
            what = ' '.join(command[1:])
            try:
                result = subprocess.run(command, cwd=work, stdin=subprocess.DEVNULL,
                                        capture_output=True, timeout=TIMEOUT)
                expect(what, result, status, line)
            except subprocess.TimeoutExpired:
                failures.append('%s: did not end within %d s' % (what, TIMEOUT))

    for failure in failures:
        print('FAIL ' + failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
