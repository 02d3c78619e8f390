#!/usr/bin/env python3
"""Counts files written where they belong and merged only when a run can
have made them.

  outputs   --counts onto the configuration (by its name, a hard link or a
            symbolic link), a directory: status 2, nothing changed; a
            symbolic link: its target replaced, the link kept; a FIFO and a
            device node: written in place; a full device: status 101; a
            sweep plot that is the configuration: status 2; a counts file
            or a plot into a FIFO that no program reads ended by SIGTERM
            or Ctrl-C while it waits (status 143, 130)
  forged    counts files edited and signed again with a valid checksum:
            counts past 2^63, an M that is half the run's, numbers that are
            not whole or do not fit, a key twice; every one status 2 with
            one line naming the file
  ranges    ranges overlapping by exactly one block, or ending one block
            short of M, or starting at 2
  options   merge refuses --seed, --set, --noise, --threads (status 2)
  missing   a missing or looping configuration named with its reason
  resume    a long range stopped by Ctrl-C, then by SIGTERM, keeps its counts
            so far in FILE.partial (status 130, 143), which merge refuses; a
            rerun with another seed, records, noise or range is refused
            (status 2, the partial file unchanged); the reruns continue it
            on other thread counts, and the range's counts, merged, print
            the plain run's bytes; SIGKILL at any moment of the checkpoints
            leaves a partial file that reads whole, or none

The device nodes are made in the test's own folder (as root), never the
system's /dev/null or /dev/full.

usage: counts_files.py CHANSIM WORKLOAD_DIR PART
"""
import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import signal
import threading
import time

FAILURES = []


def run(binary, folder, args, timeout=120):
    p = subprocess.run([binary] + args, cwd=folder, stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=timeout)
    return p.returncode, p.stdout, p.stderr.decode('utf-8', 'replace')


def expect(what, result, status, says):
    code, out, err = result
    lines = [l for l in err.split('\n') if l]
    if code != status or len(lines) != 1 or says not in lines[0]:
        FAILURES.append('%s: status %d (want %d), stderr %r' % (what, code, status, err))


def expect_in(what, result, status, start, says):
    """One line on standard error that starts with `start` and holds `says`."""
    code, out, err = result
    lines = [l for l in err.split('\n') if l]
    if code != status or len(lines) != 1 or not lines[0].startswith(start) or says not in lines[0]:
        FAILURES.append('%s: status %d (want %d), stderr %r' % (what, code, status, err))


def fnv_hex(text):
    data = text.encode('utf-8')
    h = 1469598103934665603
    for b in len(data).to_bytes(8, 'little') + data:
        h ^= b
        h = (h * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return '%016x' % h


def resign(record):
    """The record with the checksum a writer would give it."""
    body = {k: v for k, v in record.items() if k != 'checksum'}
    record['checksum'] = fnv_hex(json.dumps(body, separators=(',', ':'), ensure_ascii=False))
    return record


def load(folder, name):
    with open(os.path.join(folder, name)) as f:
        return json.load(f)


def save(folder, name, record):
    with open(os.path.join(folder, name), 'w') as f:
        json.dump(record, f, indent=2)


def cpu_ticks(pid):
    with open('/proc/%d/stat' % pid) as f:
        fields = f.read().rsplit(')', 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def idle(p, deadline=60):
    """Whether the process, still running, has stopped spending time (its
    work done, it waits): its processor time the same over half a second, at
    least a second after its start."""
    time.sleep(1.0)
    end = time.time() + deadline
    while p.poll() is None and time.time() < end:
        try:
            before = cpu_ticks(p.pid)
            time.sleep(0.5)
            if cpu_ticks(p.pid) == before:
                return p.poll() is None
        except OSError:
            break
    return False


def leftovers(folder):
    return [n for n in os.listdir(folder) if '.part' in n]


def setup(binary, workload, d):
    with open(os.path.join(workload, 'diplom.ini'), 'rb') as f:
        text = f.read()
    with open(os.path.join(d, 'small.ini'), 'wb') as f:
        f.write(text.replace(b'@M=20000;', b'@M=300;'))
    for name, rng in (('a.json', '1:100'), ('b.json', '101:250'), ('c.json', '251:300'),
                      ('half.json', '101:150'), ('a99.json', '1:99'), ('b100.json', '100:250'),
                      ('c299.json', '251:299'), ('a2.json', '2:100')):
        code, out, err = run(binary, d, ['small.ini', '--blocks', rng, '--counts', name])
        if code != 0:
            FAILURES.append('shard %s: status %d %r' % (rng, code, err))


def part_outputs(binary, d):
    with open(os.path.join(d, 'small.ini'), 'rb') as f:
        config = f.read()
    os.link(os.path.join(d, 'small.ini'), os.path.join(d, 'hard.json'))
    os.symlink('small.ini', os.path.join(d, 'soft.json'))
    os.mkdir(os.path.join(d, 'folder'))
    shard = ['small.ini', '--blocks', '1:10', '--counts']
    expect('counts onto the configuration', run(binary, d, shard + ['small.ini']), 2,
           'chansim: --counts: "small.ini" is an input of this run')
    expect('counts onto a hard link of it', run(binary, d, shard + ['hard.json']), 2,
           'is the input "small.ini" of this run')
    expect('counts onto a link to it', run(binary, d, shard + ['soft.json']), 2,
           'is the input "small.ini" of this run')
    expect('counts onto a directory', run(binary, d, shard + ['folder']), 2, 'is a directory')
    expect('counts into a missing folder', run(binary, d, shard + ['no-such-folder/x.json']), 101,
           'chansim: --counts: cannot write "no-such-folder/x.json": No such file or directory')
    with open(os.path.join(d, 'small.ini'), 'rb') as f:
        if f.read() != config:
            FAILURES.append('the configuration was changed')
    if not os.path.islink(os.path.join(d, 'soft.json')):
        FAILURES.append('the link to the configuration was replaced')
    # A link to a counts file: the file is replaced, the link stays.
    os.symlink('a.json', os.path.join(d, 'to-a.json'))
    code, _, err = run(binary, d, ['small.ini', '--blocks', '1:100', '--counts', 'to-a.json',
                                   '--seed', '99'])
    if code != 0 or not os.path.islink(os.path.join(d, 'to-a.json')) or \
            load(d, 'a.json')['seed'] != 99:
        FAILURES.append('counts through a link: status %d %r' % (code, err))
    run(binary, d, ['small.ini', '--blocks', '1:100', '--counts', 'a.json'])
    # A FIFO: written in place for its reader.
    fifo = os.path.join(d, 'pipe.json')
    os.mkfifo(fifo)
    got = []
    # A daemon thread: a program that never opens the FIFO leaves it
    # blocked in its open, and the test must still end.
    reader = threading.Thread(target=lambda: got.append(open(fifo, 'rb').read()), daemon=True)
    reader.start()
    code, _, err = run(binary, d, shard + ['pipe.json'])
    reader.join(60)
    if code != 0 or not stat.S_ISFIFO(os.lstat(fifo).st_mode) or not got or \
            json.loads(got[0])['last'] != 10:
        FAILURES.append('counts into a FIFO: status %d %r' % (code, err))
    # A FIFO that no program reads: the finished range waits for a reader,
    # and SIGTERM or Ctrl-C ends the wait with one line naming the FIFO and
    # the signal's status; so does a sweep's plot into such a FIFO.
    os.mkfifo(os.path.join(d, 'nobody.json'))
    os.mkfifo(os.path.join(d, 'nobody.svg'))
    unread = 'is a FIFO that no program opened for reading before the stop; nothing was ' \
             'written into it'
    plot = ['sweep', 'small.ini', '--ebn0', '1', '--max-blocks', '10', '--noise', 'normal',
            '--plot', 'nobody.svg']
    for sig, status, name in ((signal.SIGTERM, 143, 'SIGTERM'), (signal.SIGINT, 130, 'Ctrl-C')):
        for args, says in (
                (shard + ['nobody.json'],
                 'chansim: --counts: stopped by %s: "nobody.json" %s\n' % (name, unread)),
                (plot, 'chansim: sweep: plot file: "nobody.svg" %s (the table was written)\n'
                 % unread)):
            p = subprocess.Popen([binary] + args, cwd=d, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            waiting = idle(p)
            p.send_signal(sig)
            try:
                out, err = p.communicate(timeout=30)
            except subprocess.TimeoutExpired:
                p.kill()
                out, err = p.communicate()
                FAILURES.append('%s did not end the wait for a reader of the FIFO: %r'
                                % (name, args))
                continue
            if not waiting or p.returncode != status or err.decode() != says:
                FAILURES.append('%s while %r waits for a reader: waiting %s, status %d, %r'
                                % (name, args, waiting, p.returncode, err))
    for name in ('nobody.json', 'nobody.svg'):
        if not stat.S_ISFIFO(os.lstat(os.path.join(d, name)).st_mode):
            FAILURES.append('the FIFO %s was replaced' % name)
    # Device nodes of our own: the null device takes the counts, the full
    # one fails with 101; both stay devices.
    try:
        os.mknod(os.path.join(d, 'null'), stat.S_IFCHR | 0o666, os.makedev(1, 3))
        os.mknod(os.path.join(d, 'full'), stat.S_IFCHR | 0o666, os.makedev(1, 7))
    except OSError:
        print('device nodes cannot be made here: that check skipped')
    else:
        code, _, err = run(binary, d, shard + ['null'])
        if code != 0 or err:
            FAILURES.append('counts into a null device: status %d %r' % (code, err))
        expect('counts into a full device', run(binary, d, shard + ['full']), 101,
               'chansim: --counts: cannot write "full": No space left on device')
        for name in ('null', 'full'):
            if not stat.S_ISCHR(os.lstat(os.path.join(d, name)).st_mode):
                FAILURES.append('the device node %s was replaced' % name)
    # A plot whose name is a link to the configuration.
    os.symlink('small.ini', os.path.join(d, 'curve.svg'))
    expect('plot onto the configuration',
           run(binary, d, ['sweep', 'small.ini', '--ebn0', '1', '--max-blocks', '10',
                           '--plot', 'curve.svg']),
           2, 'plot file: "curve.svg" is the input "small.ini" of this run')
    with open(os.path.join(d, 'small.ini'), 'rb') as f:
        if f.read() != config:
            FAILURES.append('the plot changed the configuration')
    if leftovers(d):
        FAILURES.append('temporary files left: %s' % leftovers(d))


def part_forged(binary, d):
    code, whole, _ = run(binary, d, ['merge', 'a.json', 'b.json', 'c.json'])
    if code != 0:
        FAILURES.append('the valid merge fails: %d' % code)
    b = load(d, 'b.json')

    def forged(name, change):
        r = json.loads(json.dumps(b))
        change(r)
        save(d, name, resign(r))
        return run(binary, d, ['merge', 'a.json', name, 'c.json'])

    def counts(**values):
        return lambda r: r['counts'].update(values)

    cases = [
        ('word errors near 2^63', counts(word_errors=2**63 - 1),
         'more events counted than trials'),
        ('refusals near 2^63', counts(refusals=2**63 - 1, word_errors=1),
         'more events counted than trials'),
        ('bits near 2^63', counts(bits=2**63 - 2), 'are not log2(JU) = 4 for each of the 150'),
        ('bits one more', counts(bits=b['counts']['bits'] + 1), 'bits 601 are not log2(JU)'),
        ('erasures past the symbols', counts(erasures=b['counts']['symbols'] + 1),
         'more events counted than trials'),
        ('symbols not blocks * NS', counts(symbols=b['counts']['symbols'] - 16),
         'do not cover'),
        ('negative seconds', lambda r: r.update(seconds=-1e308), '"seconds" is'),
        ('count past 64 bits', counts(bit_errors=2**64 + 3), '"bit_errors" is'),
        ('unknown field', lambda r: r.update(note='x'), 'unknown field "note"'),
    ]
    for what, change, says in cases:
        expect_in(what, forged('forged.json', change), 2, 'chansim: merge: forged.json: ', says)

    # M halved in every file, with ranges that cover the half: refused by
    # the configuration's M.
    for name, source in (('a-half.json', 'a.json'), ('b-half.json', 'half.json')):
        r = load(d, source)
        r['M'] = 150
        save(d, name, resign(r))
        code, out, err = run(binary, d, ['merge', 'a-half.json', 'b-half.json'])
    if code != 2 or 'records M = 150 but the configuration has 300' not in err:
        FAILURES.append('half a run merged as the whole: status %d %r' % (code, err))

    # Forms the writer never writes, whose conversion would give back the
    # signed value: refused as they stand.
    with open(os.path.join(d, 'b.json')) as f:
        text = f.read()
    for what, old, new, says in [
            ('M past 32 bits', '"M": 300', '"M": 4294967596', '"M" is 4294967596'),
            ('first with a fraction', '"first": 101', '"first": 101.5', '"first" is 101.5'),
            ('last as a real', '"last": 250', '"last": 250.0', '"last" is 250.0'),
            ('a key twice', '"first": 101', '"first": 101, "first": 101',
             '"first" appears twice')]:
        with open(os.path.join(d, 'odd.json'), 'w') as f:
            f.write(text.replace(old, new, 1))
        expect_in(what, run(binary, d, ['merge', 'a.json', 'odd.json', 'c.json']), 2,
                  'chansim: merge: odd.json: ', says)


def part_ranges(binary, d):
    for what, files, says in [
            ('overlap of one block', ['a.json', 'b100.json', 'c.json'],
             'chansim: merge: b100.json counts blocks 100..100 that another file counts too'),
            ('one block short of M', ['a.json', 'b.json', 'c299.json'],
             'chansim: merge: blocks 300..300 are in no counts file'),
            ('gap of one block', ['a99.json', 'b.json', 'c.json'],
             'chansim: merge: blocks 100..100 are in no counts file'),
            ('block 1 missing', ['a2.json', 'b.json', 'c.json'],
             'chansim: merge: blocks 1..1 are in no counts file')]:
        code, out, err = run(binary, d, ['merge'] + files)
        expect(what, (code, out, err), 2, says)
        if out:
            FAILURES.append('%s: a report was printed' % what)
    code, out, err = run(binary, d, ['merge', 'a99.json', 'b100.json', 'c.json'])
    code_whole, whole, _ = run(binary, d, ['small.ini'])
    if code != 0 or out != whole:
        FAILURES.append('ranges meeting at 99/100 do not merge to the whole run: %d %r' % (code, err))


def part_options(binary, d):
    files = ['a.json', 'b.json', 'c.json']
    for args in (['merge'] + files + ['--seed', '7'],
                 ['merge'] + files + ['--set', 'M=100'],
                 ['merge'] + files + ['--noise', 'normal'],
                 ['merge'] + files + ['--threads', '2'],
                 ['--seed', '7', 'merge'] + files,
                 ['--set', 'M=100', 'merge'] + files,
                 ['--noise', 'normal', 'merge'] + files,
                 ['--threads', '2', 'merge'] + files):
        code, out, err = run(binary, d, args)
        option = [a for a in args if a.startswith('--')][0]
        if code != 2 or out or err.count('\n') != 1 or option not in err:
            FAILURES.append('%s: status %d %r' % (args, code, err))
    code, out, err = run(binary, d, ['merge', '--help'])
    listed = [l.split()[0] for l in out.decode().split('\n') if l.startswith('  -')]
    for option in ('--seed', '--set', '--noise', '--threads'):
        if option in listed:
            FAILURES.append('merge --help lists %s' % option)
    code, out, err = run(binary, d, ['--quiet', 'merge'] + files)
    if code != 0:
        FAILURES.append('--quiet before merge: status %d %r' % (code, err))


def part_missing(binary, d):
    os.symlink('loop2.ini', os.path.join(d, 'loop1.ini'))
    os.symlink('loop1.ini', os.path.join(d, 'loop2.ini'))
    for args, says in [
            (['missing.ini'], 'chansim: file not open: missing.ini: No such file or directory '
                              '(status 103)'),
            (['loop1.ini', '--quiet'], 'chansim: file not open: loop1.ini: Too many levels of '
                                       'symbolic links (status 103)'),
            (['missing.ini', '--blocks', '1:5', '--counts', 'x.json'],
             'chansim: file not open: missing.ini: No such file or directory (status 103)')]:
        code, out, err = run(binary, d, args)
        # The reader's own message (code page 866) comes first, where the
        # console writes; the stop line is the last line of standard error.
        if code != 103 or err.rstrip('\n').split('\n')[-1] != says:
            FAILURES.append('%s: status %d %r' % (args, code, err))


def wait_for(path, p, timeout=60):
    """Waits until the file exists (a checkpoint was written) or the run ends."""
    end = time.time() + timeout
    while not os.path.exists(path) and p.poll() is None and time.time() < end:
        time.sleep(0.01)


def interrupted(binary, d, args, sig, status):
    """Runs args until its first checkpoint, sends sig, returns the stderr line."""
    p = subprocess.Popen([binary] + args, cwd=d, stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    wait_for(os.path.join(d, 'long.json.partial'), p)
    time.sleep(0.2)
    p.send_signal(sig)
    out, err = p.communicate(timeout=120)
    lines = [l for l in err.decode('utf-8', 'replace').split('\n') if l]
    if p.returncode != status or out:
        FAILURES.append('%s: status %d (want %d), stdout %r' % (args, p.returncode, status, out))
    return lines


def part_resume(binary, workload, d):
    with open(os.path.join(workload, 'diplom.ini'), 'rb') as f:
        text = f.read()
    m = 60000000
    with open(os.path.join(d, 'long.ini'), 'wb') as f:
        f.write(text.replace(b'@M=20000;', b'@M=%d;' % m))
    rng = '1:%d' % m
    for extra, says in [(['--checkpoint-every', '5'], 'chansim: --checkpoint-every requires --blocks'),
                        (['--blocks', '1:9', '--counts', 'x.json', '--checkpoint-every', '-1'],
                         "chansim: --checkpoint-every: takes a number of seconds from 0 to "
                         "31536000, for example 300; got '-1'"),
                        (['--blocks', '1:9', '--counts', 'x.json', '--checkpoint-every', '1e3'],
                         "got '1e3'"),
                        (['--blocks', '1:9', '--counts', 'x.json', '--checkpoint-every',
                          '31536000.5'], "got '31536000.5'")]:
        expect('option %r' % extra, run(binary, d, ['long.ini'] + extra), 2, says)
    args = ['long.ini', '--blocks', rng, '--counts', 'long.json', '--checkpoint-every', '0.05']
    partial = os.path.join(d, 'long.json.partial')
    done = 0
    for sig, status, name, threads in ((signal.SIGINT, 130, 'Ctrl-C', '2'),
                                       (signal.SIGTERM, 143, 'SIGTERM', '3')):
        lines = interrupted(binary, d, args + ['--threads', threads], sig, status)
        record = load(d, 'long.json.partial') if os.path.exists(partial) else {}
        last = record.get('last', 0)
        said = ('chansim: stopped by %s after %d of %d blocks; "long.json.partial" holds the '
                'counts of blocks 1..%d, and the same command continues from block %d'
                % (name, last, m, last, last + 1))
        if not lines or lines[-1] != said or len(lines) != (1 if done == 0 else 2):
            FAILURES.append('%s: stderr %r, want %r last' % (name, lines, said))
        if done > 0 and (not lines or not lines[0].startswith(
                'chansim: continuing blocks %s from block %d: "long.json.partial" holds the '
                'counts of blocks 1..%d' % (rng, done + 1, done))):
            FAILURES.append('%s: the rerun does not say it continues: %r' % (name, lines))
        if record.get('kind') != 'chansim partial block counts' or not done < last < m or \
                record.get('partial') != {'range_last': m, 'stopped_by': name} or \
                record['counts']['blocks'] != last or os.path.exists(os.path.join(d, 'long.json')):
            FAILURES.append('%s: partial counts %r' % (name, record))
        done = last
    with open(partial, 'rb') as f:
        kept = f.read()
    expect_in('merge of partial counts', run(binary, d, ['merge', 'long.json.partial']), 2,
              'chansim: merge: long.json.partial: a partial counts file, not a complete one: it '
              'holds blocks 1..%d of the range %s (stopped by SIGTERM)' % (done, rng), '')
    kept_line = '; it is kept (remove it to count the range afresh)'
    other = 'was made from another configuration (its hash or noise differs)' + kept_line
    for what, extra, says in [
            ('another seed', ['--seed', '99'], other),
            ('another record', ['--set', 'A[151]=0.8'], other),
            ('another noise', ['--noise', 'normal'], other),
            ('another M', ['--set', 'M=%d' % (m + 1)], other)]:
        expect(what, run(binary, d, args + extra), 2,
               'chansim: --counts: the partial counts "long.json.partial" ' + says)
    expect('another range', run(binary, d, ['long.ini', '--blocks', '1:%d' % (m - 1), '--counts',
                                            'long.json']), 2,
           'chansim: --counts: the partial counts "long.json.partial" are of the range %s, not of '
           '1:%d%s' % (rng, m - 1, kept_line))
    with open(partial, 'rb') as f:
        if f.read() != kept:
            FAILURES.append('a refused rerun changed the partial counts')
    record = json.loads(kept)
    record['counts']['word_errors'] += 1
    save(d, 'long.json.partial', record)
    expect('damaged partial counts', run(binary, d, args), 2,
           'chansim: --counts: "long.json.partial" cannot be continued: checksum does not match')
    with open(partial, 'wb') as f:
        f.write(kept)
    # Continued to the end on one thread: the partial file is gone, and the
    # range's counts are those of the run never interrupted.
    code, out, err = run(binary, d, args + ['--threads', '1'], timeout=300)
    if code != 0 or out or err != ('chansim: continuing blocks %s from block %d: '
                                   '"long.json.partial" holds the counts of blocks 1..%d\n'
                                   % (rng, done + 1, done)):
        FAILURES.append('the continued range: status %d %r' % (code, err))
    if os.path.exists(partial):
        FAILURES.append('the partial counts are left after the range ended')
    code, _, err = run(binary, d, ['long.ini', '--blocks', rng, '--counts', 'whole.json'],
                       timeout=300)
    resumed, whole = load(d, 'long.json'), load(d, 'whole.json')
    for r in (resumed, whole):
        del r['seconds'], r['checksum']
        # What was run names each command as it was given.
        del r['run']['command_line']
    if code != 0 or resumed != whole:
        FAILURES.append('continued counts differ from the whole range: %r %r' % (resumed, whole))
    merged = run(binary, d, ['merge', 'long.json'])
    plain = run(binary, d, ['long.ini'], timeout=300)
    if merged[0] != 0 or plain[0] != 0 or merged[1] != plain[1] or not plain[1]:
        FAILURES.append('the merged, continued range prints other bytes than the plain run')
    # Counts into a FIFO (written in place) keep no partial counts beside it.
    os.mkfifo(os.path.join(d, 'pipe.json'))
    # On one thread, so that the signal comes while the blocks run.
    p = subprocess.Popen([binary, 'long.ini', '--blocks', rng, '--counts', 'pipe.json',
                          '--threads', '1'], cwd=d,
                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    time.sleep(1.0)
    p.send_signal(signal.SIGTERM)
    out, err = p.communicate(timeout=120)
    lines = err.decode().splitlines()
    if p.returncode != 143 or len(lines) != 1 or not lines[0].startswith(
            'chansim: stopped by SIGTERM after ') or not lines[0].endswith(
            'blocks; no counts file, and no partial counts kept') or \
            os.path.exists(os.path.join(d, 'pipe.json.partial')):
        FAILURES.append('SIGTERM with counts into a FIFO: %d %r' % (p.returncode, err))
    # SIGKILL while checkpoints are written: the partial file is one of them,
    # whole, or there is none.
    os.remove(os.path.join(d, 'long.json'))
    for delay in (0.05, 0.13, 0.31, 0.52, 0.77):
        p = subprocess.Popen([binary, 'long.ini', '--blocks', rng, '--counts', 'long.json',
                              '--checkpoint-every', '0.001'],
                             cwd=d, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        time.sleep(delay)
        p.kill()
        p.wait()
        if os.path.exists(partial):
            code, _, err = run(binary, d, ['merge', 'long.json.partial'])
            if code != 2 or 'a partial counts file, not a complete one' not in err:
                FAILURES.append('after SIGKILL at %.2f s: %r' % (delay, err))
    for name in os.listdir(d):
        if '.part-' in name:
            os.remove(os.path.join(d, name))  # a temporary a kill left behind


PARTS = {'outputs': part_outputs, 'forged': part_forged, 'ranges': part_ranges,
         'options': part_options, 'missing': part_missing}
WHOLE_PARTS = {'resume': part_resume}


def main():
    binary, workload, part = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    with tempfile.TemporaryDirectory(prefix='chansim-counts-') as d:
        if part in WHOLE_PARTS:
            WHOLE_PARTS[part](binary, workload, d)
        else:
            setup(binary, workload, d)
            PARTS[part](binary, d)
    for f in FAILURES:
        print(f)
    return 1 if FAILURES else 0


if __name__ == '__main__':
    sys.exit(main())
