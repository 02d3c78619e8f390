#!/usr/bin/env python3
"""chansim on a real terminal (tmux): cursor control and UTF-8 text, the key
wait without echo, and the terminal settings put back afterwards.

usage: terminal_test.py CHANSIM
Exit status 77 (a skip) when tmux is not installed.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

SOCKET = 'chansim-terminal-%d' % os.getpid()


def tmux(*args, check=True):
    return subprocess.run(['tmux', '-u', '-L', SOCKET] + list(args), check=check,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=dict(os.environ, LANG='C.UTF-8'))


def screen():
    return tmux('capture-pane', '-p', '-t', 'main').stdout.decode('utf-8', errors='replace')


def wait_for(predicate, what, seconds=10.0):
    end = time.time() + seconds
    while time.time() < end:
        text = screen()
        if predicate(text):
            return text
        time.sleep(0.05)
    raise AssertionError('timed out waiting for %s; screen:\n%s' % (what, screen()))


def run_case(program, work, ini, key, expect_lines, expect_status):
    """Runs chansim in a fresh tmux window on the given configuration."""
    with open(os.path.join(work, 'diplom.ini'), 'wb') as f:
        f.write(ini.encode('cp866'))
    done = os.path.join(work, 'done')
    if os.path.exists(done):
        os.remove(done)
    # After the program: its status and whether the terminal echoes again.
    script = ('cd %s && %s; echo $? > status; stty -a > stty.txt; touch done; sleep 30'
              % (work, program))
    tmux('new-session', '-d', '-s', 'main', '-x', '100', '-y', '24', 'sh', '-c', script)
    try:
        if key is not None:
            wait_for(lambda t: all(l in t for l in expect_lines), 'the message')
            time.sleep(0.2)
            if os.path.exists(done):
                raise AssertionError('the program did not wait for a key')
            tmux('send-keys', '-t', 'main', key)
        end = time.time() + 10
        while not os.path.exists(done) and time.time() < end:
            time.sleep(0.05)
        if not os.path.exists(done):
            raise AssertionError('the program did not end; screen:\n' + screen())
        text = screen()
        rows = text.split('\n')
        for i, line in enumerate(expect_lines):
            if rows[i].rstrip() != line.rstrip():
                raise AssertionError('row %d is %r, expected %r; screen:\n%s'
                                     % (i + 1, rows[i], line, text))
        if key is not None and key in ''.join(rows[len(expect_lines):]):
            raise AssertionError('the key was echoed; screen:\n' + text)
        with open(os.path.join(work, 'status')) as f:
            status = int(f.read().strip())
        if status != expect_status:
            raise AssertionError('exit status %d, expected %d' % (status, expect_status))
        with open(os.path.join(work, 'stty.txt')) as f:
            settings = f.read().split()
        for flag in ('echo', 'icanon', 'isig'):
            if flag not in settings:
                raise AssertionError('terminal left without %s: %s' % (flag, ' '.join(settings)))
    finally:
        tmux('kill-session', '-t', 'main', check=False)


def main():
    program = os.path.abspath(sys.argv[1])
    if shutil.which('tmux') is None:
        print('tmux is not installed: skipped')
        return 77
    labels = (' Вероятность ошибки при приеме символа:        ',
              ' Вероятность ошибки при приеме кодового слова: ',
              ' Вероятность отказа от декодирования:          ')
    with tempfile.TemporaryDirectory(prefix='chansim-terminal-') as work:
        try:
            # A bad value: the reading line on row 1, the message below it,
            # a key press without echo ends the program with status 1.
            run_case(program, work, '@NS=4;@JU=16 ;', 'q',
                     ['    Считывается значение параметра : JU',
                      'Направильно задано значение параметра : JU',
                      'Для выхода нажмите любую клавишу'], 1)
            # A complete run with M = 0: the last reading line is overwritten
            # in place (the longer earlier text is not erased), then the report.
            run_case(program, work,
                     '@NS=4;@JU=16;@V[1]=7;@A[1]=1;@V[2]=1;@M=0;', None,
                     ['    Значения всех параметров были считаны успешно!',
                      labels[0] + '      0.0000000',
                      labels[1] + '      0.0000000',
                      labels[2] + '      0.0000000'], 0)
        finally:
            subprocess.run(['tmux', '-L', SOCKET, 'kill-server'], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    return 0


if __name__ == '__main__':
    try:
        sys.exit(main())
    except AssertionError as e:
        print('FAIL: %s' % e)
        sys.exit(1)
