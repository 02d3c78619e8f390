#!/usr/bin/env python3
"""Whole-program tests of "chansim sweep".

usage: sweep_test.py CHANSIM PART

PART is one of:
  table     the CSV and JSON tables, the stopping rules, thread independence,
            every point reproduced alone by a plain run
  errors    bad requests: one line on standard error, the status, no table
  plot      the gnuplot picture, and a missing gnuplot
  parallel  a job folder run for real with GNU parallel, collected and
            compared with the sweep run in one process
  resume    a shard of a job folder killed half way by SIGTERM keeps its
            counts so far; the driver run again continues it and skips the
            finished shard, and the merged shards print the plain run's bytes
  hostile   job folders whose names (and whose parent's name) hold GNU
            parallel's replacement strings, shell syntax, line breaks, a
            leading "-" and non-ASCII run all their jobs, and nothing they
            name is run
  joblist   a job list (sweep.json) edited, re-signed or from an older
            version is refused with one line, no table
  rules     the error rule of a point stops at N errors, not before
  honest    the error rule not capped by M, short points warned of, the bit
            error rule, --early-stop, the note on the 12-uniform noise, the
            records of what was run
  terminal  on a terminal: the table to read, and the progress line of a
            sweep (point, Eb/N0, time left) cut to the width, also after a
            resize
  replot    the plot's words (noise, overrides, the rate before decoding, the
            parameter's unit) and "chansim plot" drawing a saved table again
  pool      the points on one pool: a link that does not split gives the same
            bytes and statuses on 1 and 8 threads (tables, rules, --early-stop,
            a stop in a later point, placeholders), each point as alone
  pointjobs a job folder of a link that does not split: one job per point run
            with GNU parallel, the threads each job is given, the Slurm script
Each part runs in a fresh temporary folder.
"""
import csv
import fcntl
import io
import json
import os
import pty
import select
import struct
import termios
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# Columns that differ between runs of the same points: the elapsed time, and
# the command line that made the table (a job folder's differs from a sweep's).
TIME_COLUMNS = ('seconds', 'blocks_per_second', 'command_line')


def run(args, cwd, env=None, stdout=subprocess.PIPE):
    p = subprocess.run(args, cwd=cwd, env=env, stdout=stdout, stderr=subprocess.PIPE,
                       timeout=600)
    return p.returncode, p.stdout, p.stderr.decode('utf-8', 'replace')


def check(condition, message):
    if not condition:
        print('FAIL: ' + message)
        sys.exit(1)


def rows(text):
    return list(csv.DictReader(io.StringIO(text.decode())))


def without_times(text):
    """The CSV with the columns of elapsed time dropped."""
    table = list(csv.reader(io.StringIO(text.decode())))
    keep = [i for i, name in enumerate(table[0]) if name not in TIME_COLUMNS]
    return [[r[i] for i in keep] for r in table]


def part_table(chansim, work):
    ini = os.path.join(work, 'uncoded.ini')
    base = [chansim, 'sweep', ini, '--ebn0', '0:2:8', '--stop-errors', '60',
            '--max-blocks', '400000']
    status, one, err = run(base + ['--threads', '1'], work)
    check(status == 0, 'sweep status %d: %s' % (status, err))
    status, four, err = run(base + ['--threads', '4'], work)
    check(status == 0, 'sweep status %d: %s' % (status, err))
    check(without_times(one) == without_times(four),
          'the table depends on the thread count')
    normal = [chansim, 'sweep', ini, '--ebn0', '4,8', '--stop-errors', '60', '--max-blocks',
              '400000', '--noise', 'normal']
    tables = [run(normal + ['--threads', t], work) for t in ('1', '4')]
    check(all(t[0] == 0 for t in tables), 'normal noise: %s' % [t[2] for t in tables])
    check(without_times(tables[0][1]) == without_times(tables[1][1]),
          'with --noise normal the table depends on the thread count')
    check(rows(tables[0][1])[0]['noise'] == 'normal', 'noise column')
    header = one.decode().split('\n')[0].split(',')
    expected_start = ['value', 'ebn0_db']
    check(header[:2] == expected_start, 'header starts %s' % header[:2])
    for name in ('blocks', 'symbols', 'symbol_errors', 'erasures', 'word_errors', 'refusals',
                 'symbol_error_rate', 'word_error_rate', 'refusal_rate',
                 'symbol_error_rate_ci_low', 'symbol_error_rate_ci_high',
                 'word_error_rate_ci_low', 'word_error_rate_ci_high',
                 'refusal_rate_ci_low', 'refusal_rate_ci_high', 'seconds', 'stopped_by',
                 'antipodal_theory_rate'):
        check(name in header, 'column %s missing from %s' % (name, header))
    check(header.index('blocks') < header.index('symbol_error_rate') < header.index('seconds'),
          'columns out of order: %s' % header)
    table = rows(one)
    check([r['ebn0_db'] for r in table] == ['0.0', '2.0', '4.0', '6.0', '8.0'],
          'Eb/N0 column %s' % [r['ebn0_db'] for r in table])
    for r in table:
        blocks, words = int(r['blocks']), int(r['word_errors'])
        symbols, errors = int(r['symbols']), int(r['symbol_errors'])
        check(symbols == 4 * blocks, 'symbols != NS * blocks')
        check(r['stopped_by'] in ('errors', 'blocks'), 'stopped_by %s' % r['stopped_by'])
        if r['stopped_by'] == 'errors':
            check(words >= 60, 'stopped by errors with %d word errors' % words)
        else:
            check(blocks == 400000 and words < 60, 'stopped by blocks at %d' % blocks)
        check(abs(float(r['symbol_error_rate']) - errors / symbols) < 1e-15, 'rate not k/n')
        check(float(r['symbol_error_rate_ci_low']) <= float(r['symbol_error_rate'])
              <= float(r['symbol_error_rate_ci_high']), 'interval misses the rate')
        # A point alone: the configured seed, its A[151] and its blocks.
        status, alone, err = run([chansim, ini, '--set', 'A[151]=' + r['value'],
                                  '--set', 'M=%d' % blocks, '--format', 'json'], work)
        check(status == 0, 'single point status %d: %s' % (status, err))
        j = json.loads(alone)
        for name in ('blocks', 'symbols', 'symbol_errors', 'erasures', 'word_errors',
                     'refusals'):
            check(j[name] == int(r[name]), 'point %s: %s %s alone, %s in the sweep'
                  % (r['value'], name, j[name], r[name]))
    # M is the file's; the limit the rules gave the points is a field of its
    # own at the end of the row.
    check(all(r['M'] == '20000' and r['block_limit'] == '400000' for r in table) and
          header[-1] == 'block_limit', 'M and block_limit: %s %s'
          % ([(r['M'], r['block_limit']) for r in table], header[-3:]))
    status, text, err = run([chansim, 'sweep', ini, '--ebn0', '0', '--stop-errors', '60'], work)
    r = rows(text)[0]
    check(status == 0 and r['M'] == '20000' and r['block_limit'] == '2147483647',
          'an error rule without --max-blocks: M %s, block_limit %s' % (r['M'], r['block_limit']))
    status, text, err = run([chansim, 'sweep', ini, '--ebn0', '0'], work)
    r = rows(text)[0]
    check(status == 0 and r['M'] == '20000' and 'block_limit' not in r,
          'a sweep without rules: M %s, %s' % (r['M'], list(r)[-2:]))
    # The error rule stops the low points early, the 8 dB point runs long.
    check(table[0]['stopped_by'] == 'errors' and int(table[0]['blocks']) == 16384,
          'first point: %s at %s blocks' % (table[0]['stopped_by'], table[0]['blocks']))
    # Theory beside the measurement: Q(sqrt(2)) at 0 dB.
    check(abs(float(table[0]['antipodal_theory_rate']) - 0.0786496035251426) < 1e-12,
          'theory at 0 dB %s' % table[0]['antipodal_theory_rate'])

    # JSON: the configuration and the points.
    status, text, err = run([chansim, 'sweep', ini, '--param', 'A[131]', '--values', '0,0.25',
                             '--max-blocks', '5000', '--format', 'json'], work)
    check(status == 0, 'json sweep status %d: %s' % (status, err))
    doc = json.loads(text)
    check(doc['configuration']['param'] == 'A[131]' and doc['configuration']['NS'] == 4,
          'configuration %s' % doc['configuration'])
    check([p['value'] for p in doc['points']] == [0, 0.25], 'values %s' % doc['points'])
    for p in doc['points']:
        check(p['stopped_by'] == 'blocks' and p['blocks'] == 5000, 'point %s' % p)
        check(len(p['symbol_error_rate_ci']) == 2, 'interval %s' % p['symbol_error_rate_ci'])
        check('ebn0_db' not in p, 'ebn0_db in a parameter sweep')
    check(doc['points'][1]['symbol_errors'] > doc['points'][0]['symbol_errors'],
          'a timing offset of a quarter symbol does not raise the errors')

    # A sweep over A[151] itself carries the textbook curve too: sigma 0.5
    # at amplitude 1 and rate 1 is Eb/N0 = 2, Q(2) = 0.02275.
    status, text, err = run([chansim, 'sweep', ini, '--param', 'A[151]', '--values', '0.5',
                             '--max-blocks', '1000'], work)
    r = rows(text)[0]
    check(status == 0 and abs(float(r['antipodal_theory_rate']) - 0.022750131948179) < 1e-12,
          'theory of an A[151] sweep: %d %r' % (status, text))

    # An integer record's value is shown as the reader stores it.
    status, text, err = run([chansim, 'sweep', ini, '--param', 'V[9]', '--values', '1,2.5',
                             '--max-blocks', '1000'], work)
    check(status == 0 and [r['value'] for r in rows(text)] == ['1', '2'],
          'integer values: %d %r %r' % (status, text, err))

    # A point that stops in a model ends the sweep with the model's status
    # and one English line naming the file, the entry and the reason; the
    # rows of the points before it are on standard output.
    status, text, err = run([chansim, 'sweep', ini, '--param', 'V[7]', '--values', '1,99',
                             '--max-blocks', '1000'], work)
    check(status == 1 and err == 'chansim: %s: selector V[7] = 99: no model of the program '
          'takes this value (status 1)\n' % ini, 'selector stop: %d %r' % (status, err))
    check(len(rows(text)) == 1 and rows(text)[0]['blocks'] == '1000',
          'rows before the stop: %r' % text)

    # Ctrl-C and SIGTERM: the points so far, the last one marked
    # incomplete, status 130 and 143.
    for sig, status, name in ((signal.SIGINT, 130, 'Ctrl-C'), (signal.SIGTERM, 143, 'SIGTERM')):
        # (--noise normal: no note on the noise form before the line.)
        p = subprocess.Popen([chansim, 'sweep', ini, '--ebn0', '0,1', '--max-blocks',
                              '2000000000', '--format', 'json', '--noise', 'normal'], cwd=work,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        time.sleep(0.7)
        p.send_signal(sig)
        out, err = p.communicate(timeout=60)
        check(p.returncode == status and
              err == ('chansim: sweep: stopped by %s in point 1 of 2\n' % name).encode(),
              '%s: status %d %r' % (name, p.returncode, err))
        points = json.loads(out)['points'] if out else []
        check(len(points) == 1 and points[0]['complete'] is False and
              points[0]['stopped_by'] == 'incomplete' and 0 < points[0]['blocks'] < 2000000000,
              '%s points %s' % (name, points))

    # A time limit: stopped by time, well before the block limit.
    status, text, err = run([chansim, 'sweep', ini, '--ebn0', '30', '--max-blocks',
                             '2000000000', '--time-limit', '0.2', '--threads', '2'], work)
    check(status == 0, 'time-limit sweep status %d: %s' % (status, err))
    r = rows(text)[0]
    check(r['stopped_by'] == 'time' and int(r['blocks']) < 2000000000, 'time rule: %s' % r)


ERROR_CASES = [
    # (arguments after "chansim sweep", status, text the message holds)
    (['uncoded.ini', '--param', 'A[151]', '--values', '0:0:1'], 1, 'step of 0'),
    (['uncoded.ini', '--param', 'A[151]', '--values', '1:0.1:0'], 1, 'leads away'),
    (['uncoded.ini', '--param', 'A[151]', '--values', '0.1,x'], 1, 'is not a number'),
    (['uncoded.ini', '--ebn0', '0:-1:4'], 1, 'leads away'),
    (['reserved-source.ini', '--ebn0', '0:2:4'], 1, 'Eb/N0 has no meaning here'),
    (['uncoded.ini', '--param', 'B[1]', '--values', '1'], 1, 'result entry'),
    (['uncoded.ini', '--param', 'A[251]', '--values', '1'], 1, 'not one the configuration'),
    (['uncoded.ini', '--param', 'M', '--values', '1e10'], 1, 'does not fit'),
    (['uncoded.ini', '--param', 'A[151]', '--values', '1', '--ebn0', '1'], 1, 'not both'),
    (['uncoded.ini', '--param', 'A[152]', '--ebn0', '1'], 1, 'sets A[151]'),
    (['uncoded.ini', '--values', '1'], 1, 'needs --param'),
    (['uncoded.ini'], 1, 'give --values'),
    (['--ebn0', '1'], 1, 'no configuration file'),
    (['missing.ini', '--ebn0', '1'], 1, 'cannot read the configuration'),
    (['uncoded.ini', '--ebn0', '1', '--stop-errors', '0'], 2, 'stop-errors'),
    (['uncoded.ini', '--ebn0', '1', '--format', 'xml'], 2, 'format'),
    (['uncoded.ini', '--ebn0', '1', '--time-limit', '-1'], 1, 'time-limit'),
    (['uncoded.ini', '--ebn0', '1', '--plot', 'curve.pdf'], 1, '.svg or .png'),
    (['uncoded.ini', '--ebn0', '1', '--plot', 'no-such-folder/c.svg'], 1,
     'cannot write the plot file'),
    (['uncoded.ini', '--ebn0', '1', '--jobs', 'j', '--stop-errors', '5'], 1,
     'do not apply to --jobs'),
    (['uncoded.ini', '--ebn0', '1', '--shards', '2'], 1, '--shards goes with --jobs'),
    (['uncoded.ini', '--ebn0', '1', '--jobs', 'j', '--stop-bit-errors', '5'], 1,
     'do not apply to --jobs'),
    (['uncoded.ini', '--ebn0', '1', '--jobs', 'j', '--early-stop'], 1, 'do not apply to --jobs'),
    (['uncoded.ini', '--ebn0', '1', '--stop-bit-errors', '0'], 2, 'stop-bit-errors'),
    (['uncoded.ini', '--ebn0', '1', '--stop-bit-errors', '5', '--set', 'V[1]=5'], 1,
     'uncoded.ini: --stop-bit-errors: this link has no information bits (a symbol source V[1] = 5)'),
    (['uncoded.ini', '--ebn0', '1', '--jobs', 'existing'], 1, 'exists already'),
    (['uncoded.ini', '--ebn0', '1', '--jobs', 'no-such-folder/j'], 1,
     'cannot make the job folder'),
    (['uncoded.ini', '--ebn0', '1', '--jobs', 'j2', '--shards', '30000', '--max-blocks', '100'],
     1, 'more than the 100 blocks'),
    (['uncoded.ini', '--ebn0', '1', '--job-threads', '2'], 1,
     '--job-threads and --job-time go with --jobs'),
    (['uncoded.ini', '--ebn0', '1', '--jobs', 'j5', '--job-threads', '0'], 2, '--job-threads'),
    # More than a job's --threads takes: its jobs would all fail.
    (['uncoded.ini', '--ebn0', '1', '--jobs', 'j5', '--job-threads', '1025'], 2, '--job-threads'),
    # Only Slurm's digit forms reach an #SBATCH line.
    (['uncoded.ini', '--ebn0', '1', '--jobs', 'j6', '--job-time', '1:00\n#SBATCH --x'], 2,
     'is not a Slurm time limit'),
    (['uncoded.ini', '--ebn0', '1', '--jobs', 'j6', '--job-time', '$(touch PWNED)'], 2,
     'is not a Slurm time limit'),
    (['uncoded.ini', '--ebn0', '1', '--jobs', 'j6', '--job-time', '1:2:3:4'], 2,
     'is not a Slurm time limit'),
    (['--collect', 'no-such-folder'], 1, 'not a job folder'),
    (['--collect', 'existing'], 1, 'not a job folder'),
    # Eb/N0 points whose 10^(x/10) overflows or underflows, or whose noise
    # deviation is no stored real: refused before anything runs.
    (['uncoded.ini', '--ebn0', '1e400'], 1, '--ebn0: Eb/N0 of 1e+400 dB: 10^(Eb/N0 / 10) overflows'),
    (['uncoded.ini', '--ebn0', '-1e400'], 1, '10^(Eb/N0 / 10) underflows'),
    (['uncoded.ini', '--ebn0', '0,1e400'], 1, 'overflows'),
    (['uncoded.ini', '--ebn0', '800'], 1, 'outside the stored reals'),
    (['uncoded.ini', '--ebn0', '-800'], 1, 'outside the stored reals'),
    (['uncoded.ini', '--ebn0', '1e400', '--jobs', 'j3'], 1, 'overflows'),
    # The code-dimension checks of a point or of the configuration: one
    # UTF-8 line naming the file, the point and the dimensions.
    (['uncoded.ini', '--param', 'NS', '--values', '0'], 1,
     'uncoded.ini: point NS = 0: NS = 0 and JU = 16 make no code of type V[2] = 1'),
    (['uncoded.ini', '--param', 'JU', '--values', '0'], 1,
     'point JU = 0: NS = 4 and JU = 0 make no code'),
    (['uncoded.ini', '--param', 'NS', '--values', '5', '--jobs', 'j4'], 1,
     'point NS = 5: NS = 5 and JU = 16 make no code'),
    (['uncoded.ini', '--set', 'NS=3', '--ebn0', '1'], 1,
     'uncoded.ini: NS = 3 and JU = 16 make no code of type V[2] = 1'),
    # A job list that is JSON but not an object.
    (['--collect', 'list-text'], 1, 'not a job description'),
    (['--collect', 'list-array'], 1, 'not a job description'),
    (['--collect', 'list-number'], 1, 'not a job description'),
    (['--collect', 'list-format-array'], 1, 'not a job description'),
    # Integers of the job list that are fractions or do not fit their type.
    (['--collect', 'list-fraction'], 1, 'is damaged'),
    (['--collect', 'list-exponent'], 1, 'is damaged'),
    (['--collect', 'list-too-big'], 1, 'is damaged'),
]


def part_errors(chansim, work):
    os.mkdir(os.path.join(work, 'existing'))
    for name, text in (('list-text', '"x"'), ('list-array', '[1]'), ('list-number', '5'),
                       ('list-format-array', '{"format": ["chansim sweep jobs 1"]}')):
        os.mkdir(os.path.join(work, name))
        with open(os.path.join(work, name, 'sweep.json'), 'w') as f:
            f.write(text + '\n')
    status, _, err = run([chansim, 'sweep', 'uncoded.ini', '--ebn0', '1', '--jobs', 'list-good'],
                         work)
    check(status == 0, 'job folder for the damaged lists: %d %r' % (status, err))
    with open(os.path.join(work, 'list-good', 'sweep.json')) as f:
        good = f.read()
    for name, old, new in (('list-fraction', '"NS": 4,', '"NS": 4.5,'),
                           ('list-exponent', '"M": 20000,', '"M": 2e4,'),
                           ('list-too-big', '"M": 20000,', '"M": 4294987296,')):
        check(old in good, 'the job list lacks %r' % old)
        shutil.copytree(os.path.join(work, 'list-good'), os.path.join(work, name))
        with open(os.path.join(work, name, 'sweep.json'), 'w') as f:
            f.write(good.replace(old, new))
    # The extra statistics write a line every block, in block order.
    with open(os.path.join(work, 'uncoded.ini')) as f, \
            open(os.path.join(work, 'writing.ini'), 'w') as g:
        g.write(f.read() + '@V[10]=1;\n')
    for args, expected, says in ERROR_CASES:
        status, out, err = run([chansim, 'sweep'] + args, work)
        check(status == expected, '%s: status %d, not %d (%s)' % (args, status, expected, err))
        check(says in err, '%s: message %r lacks %r' % (args, err, says))
        check(out == b'', '%s: a table was written: %r' % (args, out))
        check(err.count('\n') == 1, '%s: more than one line: %r' % (args, err))
    # A link that writes while running splits like any other: its points
    # are cut into shards.
    status, out, err = run([chansim, 'sweep', 'writing.ini', '--ebn0', '1', '--jobs', 'jm',
                            '--shards', '2'], work)
    check(status == 0 and os.path.isdir(os.path.join(work, 'jm')),
          'the shards of a writing link: status %d (%s)' % (status, err))
    for refused in ('j', 'j2', 'j3', 'j4', 'j5', 'j6'):
        check(not os.path.exists(os.path.join(work, refused)),
              'a refused job folder %s was made' % refused)
    # No code-page-866 bytes and no stray "0" line from the code checks.
    status, out, err = run([chansim, 'sweep', 'uncoded.ini', '--param', 'NS', '--values',
                            '4,0', '--max-blocks', '100'], work)
    check(status == 1 and len(rows(out)) == 1, 'NS 4,0: %d %r' % (status, out))
    check(err.encode('utf-8', 'strict') and '\ufffd' not in err and err.count('\n') == 1 and
          'point NS = 0' in err, 'NS 4,0 message %r' % err)
    # A table that cannot be written: status 101, as a report a plain run
    # cannot write, said on standard error: a full disk, and a closed pipe
    # with SIGPIPE ignored, CSV written row by row and JSON at the end.
    for form in ('csv', 'json'):
        args = [chansim, 'sweep', 'uncoded.ini', '--ebn0', '1,2', '--max-blocks', '100',
                '--format', form]
        with open('/dev/full', 'wb') as full:
            status, _, err = run(args, work, stdout=full)
        check(status == 101 and 'cannot write the table: No space left' in err,
              'full disk (%s): %d %r' % (form, status, err))
        reader, writer = os.pipe()
        os.close(reader)
        p = subprocess.run(args, cwd=work, stdout=writer, stderr=subprocess.PIPE, timeout=60,
                           preexec_fn=lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN))
        os.close(writer)
        check(p.returncode == 101 and b'cannot write the table: Broken pipe' in p.stderr,
              'closed pipe (%s): %d %r' % (form, p.returncode, p.stderr))


def part_plot(chansim, work):
    ini = 'uncoded.ini'
    args = [chansim, 'sweep', ini, '--ebn0', '0:2:6', '--stop-errors', '30',
            '--max-blocks', '100000']
    for name, magic in (('curve.svg', b'<?xml'), ('curve.png', b'\x89PNG')):
        status, out, err = run(args + ['--plot', name], work)
        check(status == 0, '%s: status %d: %s' % (name, status, err))
        with open(os.path.join(work, name), 'rb') as f:
            data = f.read()
        check(data.startswith(magic), '%s does not start like its format' % name)
        check(len(rows(out)) == 4, '%s: table of %d rows' % (name, len(rows(out))))
    with open(os.path.join(work, 'curve.svg'), 'rb') as f:
        svg = f.read()
    check(svg.rstrip().endswith(b'</svg>'), 'the SVG is cut short')
    check(b'uncoded antipodal' in svg, 'the SVG lacks the textbook curve')
    # No gnuplot on the path: the table is still written, status 4.
    env = dict(os.environ, PATH=os.path.join(work, 'empty-path'))
    os.mkdir(env['PATH'])
    status, out, err = run(args + ['--plot', 'none.svg'], work, env=env)
    check(status == 4, 'missing gnuplot: status %d (%s)' % (status, err))
    check('gnuplot is not installed' in err and 'the table was written' in err,
          'missing gnuplot message %r' % err)
    check(len(rows(out)) == 4, 'missing gnuplot: table of %d rows' % len(rows(out)))
    check(not os.path.exists(os.path.join(work, 'none.svg')), 'a plot file was left')
    check(not [f for f in os.listdir(work) if '.part-' in f], 'a temporary file was left')


def collected(chansim, work, folder):
    return run([chansim, 'sweep', '--collect', folder], work)


def part_parallel(chansim, work):
    ini = os.path.join(work, 'uncoded.ini')
    folder = os.path.join(work, "jobs with space and 'quote'")
    status, _, err = run([chansim, 'sweep', ini, '--ebn0', '0,4', '--max-blocks', '20000',
                          '--jobs', folder, '--shards', '3'], work)
    check(status == 0, 'jobs status %d: %s' % (status, err))
    status, direct, err = run([chansim, 'sweep', ini, '--ebn0', '0,4', '--max-blocks', '20000'],
                              work)
    check(status == 0, 'direct sweep status %d: %s' % (status, err))

    # Nothing has run: every job is missing.
    status, out, err = collected(chansim, work, folder)
    check(status == 3 and '6 job(s)' in err and 'p0001-s0001' in err,
          'collect before running: %d %r' % (status, err))

    elsewhere = os.path.join(work, 'elsewhere')
    os.mkdir(elsewhere)
    driver = os.path.join(folder, 'run-parallel.sh')
    status, _, err = run([driver, '-j', '3'], elsewhere)
    check(status == 0, 'run-parallel.sh status %d: %s' % (status, err))
    status, merged, err = collected(chansim, work, folder)
    check(status == 0, 'collect status %d: %s' % (status, err))
    check(without_times(merged) == without_times(direct),
          'collected table differs from the direct sweep:\n%s\n%s' % (merged, direct))

    # Each point's shards merge to exactly the bytes of its plain run.
    for point in ('p0001', 'p0002'):
        shards = sorted(os.path.join(folder, 'results', f)
                        for f in os.listdir(os.path.join(folder, 'results'))
                        if f.startswith(point + '-'))
        check(len(shards) == 3, '%s has %d shards' % (point, len(shards)))
        s1, merge_out, e1 = run([chansim, 'merge'] + shards, work)
        s2, plain_out, e2 = run([chansim, os.path.join(folder, 'points', point + '.ini')], work)
        check(s1 == 0 and s2 == 0, 'merge %d (%s), plain %d (%s)' % (s1, e1, s2, e2))
        check(merge_out == plain_out, '%s: merged shards print other bytes than the run' % point)

    # A second run skips what is done.
    results = os.path.join(folder, 'results')
    stamps = {f: os.stat(os.path.join(results, f)).st_mtime_ns for f in os.listdir(results)}
    os.remove(os.path.join(results, 'p0002-s0002.json'))
    status, out, err = collected(chansim, work, folder)
    check(status == 3 and 'p0002-s0002' in err and '1 job(s)' in err,
          'one missing: %d %r' % (status, err))
    check(rows(out)[1]['stopped_by'] == 'incomplete', 'an unfinished point is not marked')
    # Options reach parallel as they are: ":" is this machine as an ssh login.
    status, _, err = run([driver, '--sshlogin', ':', '-j', '2'], elsewhere)
    check(status == 0, 'second run-parallel.sh status %d: %s' % (status, err))
    for f, stamp in stamps.items():
        if f != 'p0002-s0002.json':
            check(os.stat(os.path.join(results, f)).st_mtime_ns == stamp, '%s ran again' % f)
    status, merged, err = collected(chansim, work, folder)
    check(status == 0 and without_times(merged) == without_times(direct),
          'resumed collect differs: %d %s' % (status, err))

    # Damaged, foreign and misplaced counts are refused.
    good = os.path.join(results, 'p0001-s0001.json')
    with open(good, 'rb') as f:
        saved = f.read()
    cases = [
        (saved[:len(saved) // 2], 'p0001-s0001.json": not a complete'),
        (open(os.path.join(results, 'p0002-s0001.json'), 'rb').read(), 'another configuration'),
        (open(os.path.join(results, 'p0001-s0002.json'), 'rb').read(), 'covers blocks'),
    ]
    for data, says in cases:
        with open(good, 'wb') as f:
            f.write(data)
        status, out, err = collected(chansim, work, folder)
        check(status == 1 and says in err, 'bad shard: %d %r (want %r)' % (status, err, says))
        check(out == b'', 'a table was written from a bad shard')
    with open(good, 'wb') as f:
        f.write(saved)

def descendants(pid):
    """The processes started, directly or not, by pid."""
    children = {}
    for name in os.listdir('/proc'):
        if name.isdigit():
            try:
                with open('/proc/%s/stat' % name) as f:
                    ppid = int(f.read().rsplit(')', 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            children.setdefault(ppid, []).append(int(name))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def shard_process(driver, chansim, job):
    """The chansim process that runs the job, among the driver's, or None."""
    for pid in descendants(driver.pid):
        try:
            with open('/proc/%d/cmdline' % pid, 'rb') as f:
                args = f.read().split(b'\0')
        except OSError:
            continue
        if args[0] == chansim.encode() and any(job.encode() in a for a in args):
            return pid
    return None


def cpu_seconds(pid):
    try:
        with open('/proc/%d/stat' % pid) as f:
            fields = f.read().rsplit(')', 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf('SC_CLK_TCK')
    except (OSError, IndexError, ValueError):
        return -1.0


def part_resume(chansim, work):
    ini = os.path.join(work, 'uncoded.ini')
    folder = os.path.join(work, 'jobs')
    status, _, err = run([chansim, 'sweep', ini, '--ebn0', '4', '--max-blocks', '200000000',
                          '--jobs', folder, '--shards', '2'], work)
    check(status == 0, 'jobs status %d: %s' % (status, err))
    results = os.path.join(folder, 'results')
    first = os.path.join(results, 'p0001-s0001.json')
    driver_path = os.path.join(folder, 'run-parallel.sh')
    # One job at a time: the first shard is killed once it has run for a
    # while of processor time (whatever the machine's load), the second
    # shard then runs to its end.
    driver = subprocess.Popen([driver_path, '-j', '1'], cwd=work, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE)
    shard, end = None, time.time() + 120
    while driver.poll() is None and time.time() < end:
        shard = shard or shard_process(driver, chansim, 'p0001-s0001')
        if shard is not None and cpu_seconds(shard) >= 1.0:
            os.kill(shard, signal.SIGTERM)
            break
        time.sleep(0.02)
    out, err = driver.communicate(timeout=600)
    check(shard is not None, 'the first shard was not seen running')
    check(driver.returncode != 0 and b'job p0001-s0001 failed (status 143)' in err,
          'the driver after SIGTERM: %d %r' % (driver.returncode, err))
    with open(os.path.join(folder, 'logs', 'p0001-s0001.err')) as f:
        said = f.read()
    check(said.startswith('chansim: stopped by SIGTERM after ') and
          '"%s.partial" holds the counts of blocks 1..' % first in said,
          'the killed shard says where its counts are: %r' % said)
    check(not os.path.exists(first) and os.path.exists(first + '.partial'),
          'the killed shard left its partial counts, and no counts file')
    with open(first + '.partial') as f:
        kept = json.load(f)
    check(0 < kept['last'] < 100000000, 'killed half way: %r' % kept['last'])
    status, out, err = collected(chansim, work, folder)
    check(status == 3 and 'p0001-s0001' in err, 'collect with a partial shard: %d %r' % (status, err))
    status, _, err = run([chansim, 'merge', first + '.partial', os.path.join(results, 'p0001-s0002.json')],
                         work)
    check(status == 2 and 'a partial counts file, not a complete one' in err,
          'merge of a partial shard: %d %r' % (status, err))

    # Run again: the finished shard is skipped, the partial one continued.
    second = os.path.join(results, 'p0001-s0002.json')
    stamp = os.stat(second).st_mtime_ns
    status, _, err = run([driver_path, '-j', '2'], work)
    check(status == 0, 'the driver run again: %d %s' % (status, err))
    check(os.stat(second).st_mtime_ns == stamp, 'the finished shard ran again')
    with open(os.path.join(folder, 'logs', 'p0001-s0001.err')) as f:
        said = f.read()
    check(said == 'chansim: continuing blocks 1:100000000 from block %d: "%s.partial" holds the '
          'counts of blocks 1..%d\n' % (kept['last'] + 1, first, kept['last']),
          'the continued shard says so: %r' % said)
    check(not os.path.exists(first + '.partial'), 'the partial counts are left behind')
    status, merged, err = run([chansim, 'merge', first, second], work)
    status2, plain, err2 = run([chansim, os.path.join(folder, 'points', 'p0001.ini')], work)
    check(status == 0 and status2 == 0 and merged and merged == plain,
          'merged shards, one continued, print other bytes than the plain run: %d %s %d %s'
          % (status, err, status2, err2))
    status, table, err = collected(chansim, work, folder)
    status2, direct, err2 = run([chansim, 'sweep', ini, '--ebn0', '4', '--max-blocks', '200000000'],
                                work)
    check(status == 0 and status2 == 0 and without_times(table) == without_times(direct),
          'the collected table differs from the direct sweep: %s %s' % (err, err2))


# Names of job folders that must stay data: every replacement string of GNU
# parallel (the Perl one writes a marker), command substitutions, quotes, a
# separator, line breaks, a leading "-", blanks and non-ASCII letters.
HOSTILE_PARENT = 'parent {} {=system("touch PWNED-p")=} $(touch PWNED-q) `touch PWNED-r` \'q\' ;x'
HOSTILE_NAMES = [
    '{}',
    '{=system("touch PWNED-a")=}',
    '{= $_ = "touch PWNED-b" =}x',
    '{#}{%}{.}{1}{2}{+.}{..}{0#}{=1=}{1.}{-1}',
    # The strings with a "/" span a folder and the job folder in it.
    'a{/}b',
    'c{/.}d{+/}',
    'e{//}f',
    '$(touch PWNED-c)`touch PWNED-d`;touch PWNED-e;',
    'q\'uo"te \\ back | & > PWNED-f',
    'line\nbreak\n',
    '-leading dash',
    '  Прогон é ✓ ',
]


def no_markers(work):
    for top, dirs, files in os.walk(work):
        for name in dirs + files:
            # The markers are named PWNED-x; the folder names only hold that.
            check(not name.startswith('PWNED'), 'a marker file appeared: %r in %r' % (name, top))


def part_hostile(chansim, work):
    ini = os.path.join(work, 'uncoded.ini')
    sweep = ['sweep', ini, '--ebn0', '0,4', '--max-blocks', '3000']
    status, direct, err = run([chansim] + sweep, work)
    check(status == 0, 'direct sweep status %d: %s' % (status, err))
    parent = os.path.join(work, HOSTILE_PARENT)
    os.mkdir(parent)
    for name in HOSTILE_NAMES:
        folder = os.path.join(parent, name)
        os.makedirs(os.path.dirname(folder), exist_ok=True)
        # "--jobs=" so that a name starting with "-" is not an option.
        status, _, err = run([chansim] + sweep + ['--jobs=' + folder, '--shards', '2'], work)
        check(status == 0, '%r: jobs status %d: %s' % (name, status, err))
        # The driver as a user starts it from the parent: a relative path.
        status, _, err = run([os.path.join(name, 'run-parallel.sh'), '-j', '2'], parent)
        check(status == 0, '%r: run-parallel.sh status %d: %s' % (name, status, err))
        results = sorted(os.listdir(os.path.join(folder, 'results')))
        check(results == ['p0001-s0001.json', 'p0001-s0002.json', 'p0002-s0001.json',
                          'p0002-s0002.json'], '%r: results %s' % (name, results))
        status, merged, err = collected(chansim, work, folder)
        check(status == 0 and without_times(merged) == without_times(direct),
              '%r: collect %d %s' % (name, status, err))
        no_markers(work)
    # run-job.sh alone, started through a relative path with a leading "-".
    folder = os.path.join(parent, '-leading dash')
    os.remove(os.path.join(folder, 'results', 'p0001-s0002.json'))
    status, _, err = run(['-leading dash/run-job.sh', '2'], parent)
    check(status == 0 and os.path.exists(os.path.join(folder, 'results', 'p0001-s0002.json')),
          'run-job.sh by a relative path: %d %s' % (status, err))
    # submit-slurm.sh, with an sbatch that notes its folder and arguments:
    # it submits from the folder's logs/, the names only data.
    bin_dir = os.path.join(work, 'fake-bin')
    os.mkdir(bin_dir)
    with open(os.path.join(bin_dir, 'sbatch'), 'w') as f:
        f.write('#!/bin/sh\n{ pwd; printf "[%%s]" "$@"; echo; } > "%s"\n'
                % os.path.join(work, 'sbatch-call.txt'))
    os.chmod(os.path.join(bin_dir, 'sbatch'), 0o755)
    env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ['PATH'], CHANSIM_THREADS='3')
    for name in HOSTILE_NAMES:
        status, _, err = run([os.path.join(name, 'submit-slurm.sh'), '--time=5', '{}'], parent,
                             env=env)
        check(status == 0, '%r: submit-slurm.sh status %d: %s' % (name, status, err))
        with open(os.path.join(work, 'sbatch-call.txt'), 'rb') as f:
            call = f.read()
        where = os.path.realpath(os.path.join(parent, name, 'logs')).encode()
        check(call == where + b'\n[--cpus-per-task=3][--time=5][{}][../slurm-array.sbatch]\n',
              '%r: sbatch called as %r' % (name, call))
    env['CHANSIM_THREADS'] = '$(touch PWNED-z)'
    status, _, err = run([os.path.join(HOSTILE_NAMES[0], 'submit-slurm.sh')], parent, env=env)
    check(status == 2 and 'CHANSIM_THREADS' in err, 'a bad CHANSIM_THREADS: %d %s' % (status, err))
    # The scripts hold none of the names.
    for name in HOSTILE_NAMES:
        for script in ('run-job.sh', 'run-parallel.sh', 'slurm-array.sbatch', 'submit-slurm.sh'):
            with open(os.path.join(parent, name, script), 'rb') as f:
                text = f.read()
            check(b'PWNED' not in text and b'parent' not in text,
                  '%r/%s holds a folder name' % (name, script))
    no_markers(work)


def fnv1a64(data):
    h = 1469598103934665603
    for b in data:
        h = ((h ^ b) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return '%016x' % h


def signed(text):
    """The job list with its checksum made anew for its body."""
    at = text.rindex(b',\n  "checksum": ')
    body = text[:at] + b'\n}\n'
    return text[:at] + b',\n  "checksum": "' + fnv1a64(body).encode() + b'"\n}\n'


def replaced(text, old, new, count=1):
    check(text.count(old) >= count, 'the job list lacks %r' % old)
    return text.replace(old, new, count)


def part_joblist(chansim, work):
    ini = os.path.join(work, 'uncoded.ini')
    folder = os.path.join(work, 'jobs')
    status, _, err = run([chansim, 'sweep', ini, '--ebn0', '0,4', '--max-blocks', '2000',
                          '--jobs', folder, '--shards', '2'], work)
    check(status == 0, 'jobs status %d: %s' % (status, err))
    status, _, err = run([os.path.join(folder, 'run-parallel.sh'), '-j', '2'], work)
    check(status == 0, 'run-parallel.sh status %d: %s' % (status, err))
    path = os.path.join(folder, 'sweep.json')
    with open(path, 'rb') as f:
        good = f.read()
    check(signed(good) == good, 'the test signs the list otherwise than chansim')
    status, table, err = collected(chansim, work, folder)
    check(status == 0, 'collect status %d: %s' % (status, err))
    check([r['blocks'] for r in rows(table)] == ['2000', '2000'], 'blocks %r' % table)

    job1 = good[good.index(b'    {\n      "id": "p0001-s0001"'):good.index(b'    {\n      "id": "p0001-s0002"')]
    job2 = good[good.index(b'    {\n      "id": "p0001-s0002"'):good.index(b'    {\n      "id": "p0002-s0001"')]
    cases = [
        # (the list as found, what the message says)
        (replaced(good, b'"NS": 4', b'"NS": 5'), 'checksum does not match'),
        (good[:len(good) // 2], 'is not a job description'),
        (replaced(good, b'jobs 2', b'jobs 1'), 'older chansim'),
        (signed(replaced(good, b'jobs 2', b'jobs 1')), 'write the jobs again'),
        (signed(replaced(good, b'"NS": 4', b'"NS": 0')), 'NS 0 is not a whole number from 1'),
        (signed(replaced(good, b'"code_rate": 1.0', b'"code_rate": 0.0', 2)),
         'code_rate 0.0 is not a number above 0'),
        (signed(replaced(good, b'"max_blocks": 2000,\n    "shards"',
                         b'"max_blocks": -1,\n    "shards"')), 'max_blocks -1'),
        (signed(replaced(good, b'"M": 2000,', b'"M": -5,')), 'M -5'),
        (signed(replaced(good, b'"M": 2000,', b'"M": 1000000000000,')), 'M 1000000000000'),
        (signed(replaced(good, b'"M": 2000,', b'"M": 4294977296,')), 'M 4294977296'),
        (signed(replaced(good, b'"from": 1,', b'"from": 1.5,')), 'from 1.5'),
        (signed(replaced(good, b'"shards": 2', b'"shards": 0')), 'shards 0'),
        (signed(replaced(good, b'"point": 0,', b'"point": 1,')), 'point 1 is not'),
        # A job listed twice (in the place of its neighbour), a job removed.
        (signed(good.replace(job2, job1.replace(b'"p0001-s0001"', b'"p0001-s0001"'))),
         'job p0001-s0002'),
        (signed(good.replace(job2, b'')), 'not 2 points of 2 shards'),
        (signed(replaced(good, b'"id": "p0001-s0001"', b'"id": "../p0001-s0001"')),
         'the job in its place is "../p0001-s0001"'),
        (signed(replaced(good, b'"p0001-s0001",\n', b'"p0001-s0001",\n        "p0001-s0001",\n')),
         'its jobs are not'),
        (signed(replaced(good, b'"config": "points/p0001.ini"', b'"config": "../x.ini"')),
         'is not points/p0001.ini'),
        (signed(replaced(good, b'"value": "0.707106781186548"', b'"value": "x"')),
         'is not a number'),
        (signed(replaced(good, b'"ebn0_db": 0.0', b'"ebn0_db": 1e+300')), 'overflows'),
        (signed(replaced(good, b'"ebn0_db": 0.0', b'"ebn0_db": 1.0')),
         'value 0.707106781186548 is not the noise deviation 0.630209582093244 of its Eb/N0'),
        (signed(replaced(good, b'"param": "A[151]",\n    "ebn0"', b'"param": "B[1]",\n    "ebn0"')),
         'result entry'),
        (signed(replaced(good, b'"noise": "sum12",\n    "max', b'"noise": "x",\n    "max')),
         'noise "x"'),
        (signed(replaced(good, b'"config_hash": "', b'"config_hash": "0', 2)), 'config_hash'),
        # A member twice: the reader would keep one of them.
        (signed(replaced(good, b'"from": 1001,', b'"from": 1001,\n      "from": 1,')),
         'not as chansim writes it'),
        (good.replace(b'{\n  "format"', b'{ "format"'), 'not as chansim writes it'),
    ]
    for data, says in cases:
        with open(path, 'wb') as f:
            f.write(data)
        status, out, err = collected(chansim, work, folder)
        check(status == 1 and says in err and err.count('\n') == 1 and 'sweep.json' in err,
              'job list %r...: %d %r (want %r)' % (data[-120:], status, err, says))
        check(out == b'', 'a table was written from a bad job list: %r' % err)
    with open(path, 'wb') as f:
        f.write(good)

    # A point file that is not the one its jobs ran, and one that is gone.
    point = os.path.join(folder, 'points', 'p0002.ini')
    with open(point, 'rb') as f:
        saved = f.read()
    with open(point, 'ab') as f:
        f.write(b'@IX=7;\r\n')
    status, out, err = collected(chansim, work, folder)
    check(status == 1 and 'p0002.ini" is not the configuration of its jobs' in err and out == b'',
          'changed point file: %d %r' % (status, err))
    # Records the reader refuses: one line, not the reader's report.
    for record, says in ((b'@NS=abc;', 'the record NS is not one a run reads'),
                         (b'@A[1]=1e39;', 'the record A[1] is not one'),
                         (b'@M=1e12;', 'the record M is not one'),
                         (b'@NS=4', 'ends inside a record')):
        with open(point, 'wb') as f:
            f.write(saved + record)
        status, out, err = collected(chansim, work, folder)
        check(status == 1 and says in err and err.count('\n') == 1 and out == b'',
              'point file with %r: %d %r' % (record, status, err))
    os.remove(point)
    status, out, err = collected(chansim, work, folder)
    check(status == 1 and 'p0002.ini": missing' in err and out == b'',
          'missing point file: %d %r' % (status, err))
    with open(point, 'wb') as f:
        f.write(saved)
    status, again, err = collected(chansim, work, folder)
    check(status == 0 and without_times(again) == without_times(table), 'restored: %s' % err)


def part_rules(chansim, work):
    """The error rule: a point stops at the first chunk end with N errors."""
    ini = os.path.join(HERE, '..', '..', '..', 'examples', 'uncoded-gauss', 'diplom.ini')
    base = [chansim, 'sweep', ini, '--ebn0', '8', '--max-blocks', '200000']
    # No error has happened before the first chunk: it runs whole.
    status, text, err = run(base + ['--stop-errors', '1'], work)
    check(status == 0, 'stop-errors 1: %d %s' % (status, err))
    r = rows(text)[0]
    check(r['blocks'] == '16384' and r['stopped_by'] == 'errors' and int(r['word_errors']) >= 1,
          'stop-errors 1 at 8 dB: %s blocks, %s errors, %s' %
          (r['blocks'], r['word_errors'], r['stopped_by']))
    # The errors of the first chunk alone: N of them stop after it, N + 1
    # need a second chunk.
    status, text, err = run(base[:-1] + ['16384'], work)
    first = int(rows(text)[0]['word_errors'])
    check(status == 0 and first >= 2, 'first chunk: %d errors (%s)' % (first, err))
    for n, blocks in ((first, 16384), (first + 1, 16384 + 16384)):
        status, text, err = run(base + ['--stop-errors', str(n)], work)
        r = rows(text)[0]
        check(status == 0 and int(r['blocks']) == blocks and int(r['word_errors']) >= n and
              r['stopped_by'] == 'errors',
              'stop-errors %d: %s blocks, %s errors' % (n, r['blocks'], r['word_errors']))



NOTE = ('chansim: sweep: note: the noise is the sum of 12 uniform numbers, whose tail is short: '
        'error rates below about 1e-3 fall under Gaussian theory; --noise normal gives the '
        'textbook tail')


def part_honest(chansim, work):
    ini = 'uncoded.ini'  # M = 20000
    # --stop-errors alone: the point runs past M until its errors.
    status, text, err = run([chansim, 'sweep', ini, '--ebn0', '8', '--stop-errors', '100'], work)
    r = rows(text)[0]
    check(status == 0 and r['stopped_by'] == 'errors' and int(r['word_errors']) >= 100 and
          int(r['blocks']) > 20000 and r['error_target_reached'] == 'true',
          'uncapped error rule: %d %s' % (status, r))
    check(err.split('\n')[0] == NOTE and err.count('\n') == 1,
          'one note line for the 12-uniform noise: %r' % err)
    # Stopped by blocks short of the target: a warning line and the marker.
    status, text, err = run([chansim, 'sweep', ini, '--ebn0', '0,8', '--stop-errors', '100',
                             '--max-blocks', '20000'], work)
    t = rows(text)
    check(status == 0 and t[0]['error_target_reached'] == 'true' and
          t[1]['error_target_reached'] == 'false' and t[1]['stopped_by'] == 'blocks',
          'short point marked: %s' % t)
    warnings = [l for l in err.split('\n') if 'warning' in l]
    check(len(warnings) == 1 and warnings[0].startswith(
        'chansim: sweep: warning: point Eb/N0 = 8 dB stopped by blocks after 20000 blocks with %s '
        'of the 100 word errors asked' % t[1]['word_errors']), 'short point warning: %r' % err)
    # Without an error rule there is no target.
    status, text, err = run([chansim, 'sweep', ini, '--ebn0', '8', '--max-blocks', '1000',
                             '--noise', 'normal'], work)
    check(status == 0 and rows(text)[0]['error_target_reached'] == '' and err == '',
          'no target, no note with normal noise: %r %r' % (text, err))
    status, text, err = run([chansim, 'sweep', ini, '--param', 'A[131]', '--values', '0',
                             '--max-blocks', '1000'], work)
    check(status == 0 and err == '', 'a parameter sweep has no noise note: %r' % err)
    # The bit-error rule.
    status, text, err = run([chansim, 'sweep', ini, '--ebn0', '0', '--stop-bit-errors', '20000',
                             '--stop-errors', '1000000'], work)
    r = rows(text)[0]
    check(status == 0 and r['stopped_by'] == 'bit_errors' and int(r['bit_errors']) >= 20000 and
          int(r['word_errors']) < 1000000, 'bit-error rule: %s' % r)
    # --early-stop: the first point with no errors ends the sweep.
    status, text, err = run([chansim, 'sweep', ini, '--ebn0', '0,40,50', '--max-blocks', '2000',
                             '--early-stop'], work)
    check(status == 0 and len(rows(text)) == 2 and
          'chansim: sweep: --early-stop: point 2 had no errors; the 1 later point(s) are not run'
          in err, 'early stop: %d %r %r' % (status, text, err))
    # The help says it.
    status, text, err = run([chansim, 'sweep', '--help'], work)
    help_text = ' '.join(text.decode().split())
    for says in ('--stop-bit-errors', '--early-stop', 'below about 1e-3 fall under Gaussian theory',
                 '--noise normal gives the textbook Gaussian tail'):
        check(says in help_text, 'sweep --help lacks %r' % says)
    # What was run: version, command line, --set records, in JSON and CSV.
    args = [chansim, 'sweep', ini, '--ebn0', '1', '--max-blocks', '100', '--set', 'A[131]=0',
            '--seed', '7']
    status, text, err = run(args + ['--format', 'json'], work)
    doc = json.loads(text)
    c = doc['configuration']
    check(c['version'] and c['set_records'] == ['A[131]=0', 'IX=7'] and
          c['command_line'].endswith('sweep uncoded.ini --ebn0 1 --max-blocks 100 --set '
                                     "'A[131]=0' --seed 7 --format json") and
          c['noise'] == 'sum12' and c['interval'] == 'wilson95', 'configuration %s' % c)
    status, text, err = run(args, work)
    r = rows(text)[0]
    check(r['set_records'] == '["A[131]=0","IX=7"]' and r['noise'] == 'sum12' and
          r['version'] == c['version'] and abs(float(r['sigma_ebn0_db']) - 1) < 1e-9,
          'CSV row records: %s' % r)


def set_width(fd, columns):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack('HHHH', 24, columns, 0, 0))


def read_terminal(master, p, on_time=None):
    """Everything the program writes to the terminal, with the time of each
    piece; on_time(seconds, pieces so far) is called between reads."""
    start = time.time()
    pieces = []
    while True:
        if on_time:
            on_time(time.time() - start, pieces)
        ready, _, _ = select.select([master], [], [], 0.05)
        if not ready:
            if p.poll() is not None:
                break
            continue
        try:
            chunk = os.read(master, 4096)
        except OSError:
            break
        if not chunk:
            break
        pieces.append((time.time() - start, chunk))
    p.wait(timeout=60)
    os.close(master)
    return pieces


def drawn_lines(data):
    """The progress lines drawn: the text between carriage returns, without
    the erase sequence."""
    return [s.replace(b'\x1b[K', b'') for s in data.split(b'\r') if s.replace(b'\x1b[K', b'')]


def part_terminal(chansim, work):
    ini = 'uncoded.ini'
    # Standard output a terminal: the table to read, row by row.
    master, slave = pty.openpty()
    set_width(slave, 200)
    p = subprocess.Popen([chansim, 'sweep', ini, '--ebn0', '0,4', '--max-blocks', '20000'],
                         cwd=work, stdout=slave, stderr=subprocess.PIPE)
    os.close(slave)
    text = b''.join(c for _, c in read_terminal(master, p)).decode()
    lines = [l for l in text.replace('\r', '').split('\n') if l]
    check(p.returncode == 0 and len(lines) == 3, 'terminal table: %r' % text)
    head = lines[0].split()
    check(head[:6] == ['Eb/N0', 'blocks', 'bit', 'err', 'word', 'err'] and 'WER' in head and
          'Mb/s' in head and head[-1] == 's' and 'stopped' in head, 'header %r' % lines[0])
    cells = lines[1].split()
    check(cells[0] == '0' and cells[1] == '20000' and cells[-3] == 'blocks' and ',' not in lines[1],
          'row %r' % lines[1])
    # Every line fits an 80-column terminal without wrapping.
    check(all(len(l) <= 79 for l in lines), 'terminal table wider than 79: %r' % lines)
    # --format csv on a terminal is CSV.
    master, slave = pty.openpty()
    p = subprocess.Popen([chansim, 'sweep', ini, '--ebn0', '0', '--max-blocks', '100',
                          '--format', 'csv'], cwd=work, stdout=slave, stderr=subprocess.PIPE)
    os.close(slave)
    text = b''.join(c for _, c in read_terminal(master, p))
    check(text.startswith(b'value,ebn0_db,'), 'csv on a terminal: %r' % text[:80])

    # The progress line of a plain run is cut to the width too.
    master, slave = pty.openpty()
    set_width(slave, 40)
    p = subprocess.Popen([chansim, ini, '--quiet', '--set', 'M=2000000000', '--threads', '1'],
                         cwd=work, stdout=subprocess.PIPE, stderr=slave)
    os.close(slave)
    stop = []

    def interrupt(t, pieces):
        if t > 1.8 and not stop:
            p.send_signal(signal.SIGINT)
            stop.append(t)

    data = b''.join(c for _, c in read_terminal(master, p, interrupt))
    drawn = [l for l in drawn_lines(data) if l.startswith(b'chansim: ') and b'blocks' in l
             and b'stopped by Ctrl-C' not in l]
    check(drawn and all(len(l) <= 39 for l in drawn), 'run progress at 40 columns: %r' % drawn)

    # Standard error a terminal: the progress line of a sweep, two points of
    # about 1.4 s each, ended by the time limit.
    args = [chansim, 'sweep', ini, '--ebn0', '12,14', '--stop-errors', '5', '--time-limit', '1.4',
            '--threads', '1', '--max-blocks', '2000000000']
    for columns in (200, 40):
        master, slave = pty.openpty()
        set_width(slave, columns)
        p = subprocess.Popen(args, cwd=work, stdout=subprocess.PIPE, stderr=slave)
        os.close(slave)
        data = b''.join(c for _, c in read_terminal(master, p))
        drawn = [l for l in drawn_lines(data) if l.startswith(b'chansim: point')]
        check(p.returncode == 0 and drawn, 'progress of a sweep at %d columns: %r' % (columns, data))
        check(all(len(l) <= columns - 1 for l in drawn),
              'a progress line wider than %d columns: %r' % (columns, drawn))
        # Abbreviated, not cut: both times left stay on a narrow line.
        check(all(b'left' in l and l.count(b's') >= 2 for l in drawn),
              'the times left at %d columns: %r' % (columns, drawn))
        if columns == 200:
            first = [l for l in drawn if l.startswith(b'chansim: point 1 of 2, Eb/N0 12 dB: ')]
            second = [l for l in drawn if l.startswith(b'chansim: point 2 of 2, Eb/N0 14 dB: ')]
            check(first and second, 'which point of how many: %r' % drawn)
            check(b'0 of 5 word errors' in first[-1] and b', point ' in first[-1] and
                  b' s left, sweep ' in first[-1] and first[-1].endswith(b' left'),
                  'times left of the point and the sweep: %r' % first[-1])
    # A resize: the line is drawn again at once, cut to the new width.
    master, slave = pty.openpty()
    set_width(slave, 200)
    p = subprocess.Popen(args, cwd=work, stdout=subprocess.PIPE, stderr=slave)
    resized = []

    def resize(t, pieces):
        # Once a wide line is on the screen, the terminal narrows.
        seen = b''.join(c for _, c in pieces)
        if not resized and any(len(l) > 29 for l in drawn_lines(seen)
                               if l.startswith(b'chansim: point')):
            set_width(master, 30)
            p.send_signal(signal.SIGWINCH)
            resized.append(t)

    pieces = read_terminal(master, p, resize)
    os.close(slave)
    check(p.returncode == 0 and resized, 'resize run: %d' % p.returncode)
    before = b''.join(c for t, c in pieces if t < resized[0])
    # The line is drawn again within a tenth of a second of the resize.
    after = b''.join(c for t, c in pieces if t > resized[0] + 0.35)
    check(any(len(l) > 29 for l in drawn_lines(before)), 'wide lines before: %r' % before)
    late = [l for l in drawn_lines(after) if l.startswith(b'chansim: point')]
    check(late and all(len(l) <= 29 for l in late), 'lines after the resize: %r' % late)


def part_replot(chansim, work):
    ini = 'uncoded.ini'
    args = [chansim, 'sweep', ini, '--ebn0', '0:4:12', '--stop-errors', '50', '--max-blocks',
            '50000', '--set', 'A[131]=0']
    status, table, err = run(args + ['--plot', 'first.svg'], work)
    check(status == 0, 'sweep with a plot: %d %s' % (status, err))
    with open(os.path.join(work, 'first.svg'), 'rb') as f:
        first = f.read()
    for says in (b'noise: sum of 12 uniforms', b'--set A[131]=0', b'chansim sweep: uncoded.ini',
                 b'channel-symbol error rate (before decoding)', b'no errors: 95 % upper bound',
                 b'open: stopped short of the error target'):
        check(says in first, 'the plot lacks %r' % says)
    status, text, err = run(args + ['--format', 'json'], work)
    with open(os.path.join(work, 'table.csv'), 'wb') as f:
        f.write(table)
    with open(os.path.join(work, 'table.json'), 'wb') as f:
        f.write(text)
    # A saved table, CSV or JSON, draws the same picture again.
    for name in ('table.csv', 'table.json'):
        status, out, err = run([chansim, 'plot', name, '--out', 'again.svg'], work)
        check(status == 0 and out == b'' and err == '', 'plot %s: %d %r' % (name, status, err))
        with open(os.path.join(work, 'again.svg'), 'rb') as f:
            check(f.read() == first, 'plot %s draws another picture' % name)
    status, out, err = run([chansim, 'plot', 'table.csv', '--out', 'again.png'], work)
    with open(os.path.join(work, 'again.png'), 'rb') as f:
        check(status == 0 and f.read(4) == b'\x89PNG', 'plot into a PNG: %d %s' % (status, err))
    # The x axis of a parameter sweep: the name and the unit.
    status, _, err = run([chansim, 'sweep', ini, '--param', 'A[131]', '--values', '0,0.25',
                          '--max-blocks', '5000', '--plot', 'offset.svg'], work)
    with open(os.path.join(work, 'offset.svg'), 'rb') as f:
        check(status == 0 and b'A[131], constant timing offset (negative: early) (symbol durations)' in f.read(),
              'the x axis of a parameter sweep: %d %s' % (status, err))
    # Tables that are none, and plot files that must not be written.
    run_record = run([chansim, ini, '--format', 'json', '--set', 'M=10'], work)[1]
    with open(os.path.join(work, 'record.json'), 'wb') as f:
        f.write(run_record)
    with open(os.path.join(work, 'record.csv'), 'wb') as f:
        f.write(run([chansim, ini, '--format', 'csv', '--set', 'M=10'], work)[1])
    with open(os.path.join(work, 'cut.csv'), 'wb') as f:
        f.write(table[:len(table) // 2])
    with open(os.path.join(work, 'itself.svg'), 'wb') as f:
        f.write(table)
    os.mkdir(os.path.join(work, 'folder.svg'))
    cases = [
        (['missing.csv', '--out', 'x.svg'], 1, 'cannot read the table "missing.csv"'),
        (['record.json', '--out', 'x.svg'], 1, 'record.json: not a sweep table: no "points" array'),
        (['record.csv', '--out', 'x.svg'], 1, 'record.csv: not a sweep table: no column value'),
        (['cut.csv', '--out', 'x.svg'], 1, 'cut.csv: row '),
        (['table.csv', '--out', 'x.pdf'], 1, '.svg or .png'),
        (['table.csv', '--out', 'folder.svg'], 2, 'folder.svg'),
        (['itself.svg', '--out', 'itself.svg'], 1, 'is the table itself'),
        (['table.csv'], 2, '--out'),
    ]
    for extra, expected, says in cases:
        status, out, err = run([chansim, 'plot'] + extra, work)
        check(status == expected and says in err and err.count('\n') == 1 and out == b'',
              'plot %s: %d %r' % (extra, status, err))
    check(not os.path.exists(os.path.join(work, 'x.svg')), 'a refused plot left a file')
    with open(os.path.join(work, 'itself.svg'), 'rb') as f:
        check(f.read() == table, 'the table was overwritten')
    check(not [f for f in os.listdir(work) if '.part-' in f], 'a temporary file was left')


EXAMPLES = os.path.join(HERE, '..', '..', '..', 'examples')


def part_pool(chansim, work):
    # The two-branch Rayleigh link: fading with Gauss-Markov state, its
    # chunks started from the state pass.
    ini = os.path.join(work, 'rayleigh.ini')
    shutil.copy(os.path.join(EXAMPLES, 'two-branch-rayleigh', 'diplom.ini'), ini)
    values = ['--param', 'A[151]', '--values', '0.3:0.1:1.2']
    cases = [
        ('ten points, csv', values + ['--max-blocks', '3000'], 0),
        ('ten points, json', values + ['--max-blocks', '3000', '--format', 'json'], 0),
        ('error rules', values + ['--stop-errors', '40', '--stop-bit-errors', '150',
                                  '--max-blocks', '30000'], 0),
        # Point 2 has no errors (no noise): nothing after it is reported,
        # though later points may have run beside it.
        ('early stop', ['--param', 'A[151]', '--values', '0.9,0,1,0.8,0.7', '--early-stop',
                        '--max-blocks', '2000'], 0),
        # Point 3 stops the run: the rows before it, its stop line, its status.
        ('stop in a later point', ['--param', 'A[162]', '--values', '0.9,0.5,2,0.1,0.2',
                                   '--max-blocks', '2000'], 207),
        # A reserved interference component counts placeholder calls: the
        # summary counts exactly the points run.
        ('placeholders', ['--param', 'A[158]', '--values', '0,1,0,2,0,1', '--max-blocks', '500'], 0),
        ('placeholders, early stop', ['--param', 'A[158]', '--values', '1,1,1',
                                      '--set', 'A[151]=0', '--early-stop',
                                      '--max-blocks', '300'], 0),
        # A reserved code in a link that splits: one placeholder call at the
        # start of each point, not of each chunk.
        ('reserved code', ['--param', 'A[151]', '--values', '0.5,0.6', '--set', 'V[2]=7',
                           '--stop-errors', '100000000', '--max-blocks', '100000'], 0, 'uncoded.ini'),
    ]
    for what, args, expected, *config in cases:
        results = []
        for threads in ('1', '8', '3'):
            status, out, err = run([chansim, 'sweep', os.path.join(work, config[0]) if config else ini,
                                    '--threads', threads] + args, work)
            check(status == expected, '%s, %s threads: status %d: %s' % (what, threads, status, err))
            if '--format' in args:
                doc = json.loads(out)
                for p in doc['points']:
                    for key in TIME_COLUMNS:
                        p.pop(key, None)
                doc.pop('command_line', None)
                doc.get('configuration', {}).pop('command_line', None)
                out = json.dumps(doc, sort_keys=True).encode()
            else:
                out = without_times(out) if out else []
            results.append((out, err.replace('--threads ' + threads, '')))
        check(results[1] == results[0] and results[2] == results[0],
              '%s: 1, 8 and 3 threads differ:\n%r\n%r\n%r' % (what, results[0], results[1],
                                                              results[2]))
        if what == 'early stop':
            check(len(results[0][0]) == 3 and 'point 2 had no errors' in results[0][1],
                  'early stop: %r' % (results[0],))
        if what == 'stop in a later point':
            check(len(results[0][0]) == 3 and results[0][1].endswith('(status 207)\n'),
                  'stop: %r' % (results[0],))
        if what == 'placeholders':
            check('R08B1 6000 times' in results[0][1], 'placeholders: %r' % results[0][1])
        if what == 'placeholders, early stop':
            check('R08B1 1200 times' in results[0][1], 'placeholders: %r' % results[0][1])
        if what == 'reserved code':
            check('R08BA 2 times' in results[0][1], 'reserved code: %r' % results[0][1])
    # Each point of the pool has the counts of the point swept alone.
    status, out, err = run([chansim, 'sweep', ini, '--threads', '8'] + values +
                           ['--max-blocks', '3000'], work)
    check(status == 0, 'pool: %d %s' % (status, err))
    table = without_times(out)
    for i, v in enumerate(['0.3', '0.4', '0.5', '0.6', '0.7', '0.8', '0.9', '1', '1.1', '1.2']):
        status, alone, err = run([chansim, 'sweep', ini, '--threads', '1', '--param', 'A[151]',
                                  '--values', v, '--max-blocks', '3000'], work)
        check(status == 0 and without_times(alone)[1] == table[i + 1],
              'point %s differs from the point alone: %r %r' % (v, without_times(alone), table[i + 1]))


def fake_program(work):
    """A program for CHANSIM that notes its arguments, then runs chansim."""
    path = os.path.join(work, 'noting-chansim')
    with open(path, 'w') as f:
        f.write('#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s"\nexec "$REAL_CHANSIM" "$@"\n'
                % os.path.join(work, 'calls.txt'))
    os.chmod(path, 0o755)
    return path


def part_pointjobs(chansim, work):
    # A reserved interference component writes while the blocks run: the
    # link stays on one thread and gets one job per point.
    ini = os.path.join(work, 'rayleigh.ini')
    shutil.copy(os.path.join(EXAMPLES, 'two-branch-rayleigh', 'diplom.ini'), ini)
    with open(ini, 'ab') as f:
        f.write(b'@A[158]=1;\r\n')
    sweep = ['sweep', ini, '--param', 'A[151]', '--values', '0.4,0.7,1', '--max-blocks', '4000']
    status, direct, err = run([chansim] + sweep, work)
    check(status == 0, 'direct sweep status %d: %s' % (status, err))
    folder = os.path.join(work, 'points {} $(x)')
    status, _, err = run([chansim] + sweep + ['--jobs', folder, '--job-threads', '2',
                                              '--job-time', '1-02:30'], work)
    check(status == 0, 'jobs status %d: %s' % (status, err))
    with open(os.path.join(folder, 'jobs.txt')) as f:
        jobs = f.read().splitlines()
    check(jobs == ['p%04d-s0001 p%04d.ini 1:4000' % (i, i) for i in (1, 2, 3)],
          'one job per point: %r' % jobs)
    with open(os.path.join(folder, 'slurm-array.sbatch')) as f:
        sbatch = f.read()
    lines = [l for l in sbatch.splitlines() if l.startswith('#SBATCH')]
    check(lines == ['#SBATCH --job-name=chansim-sweep', '#SBATCH --array=1-3',
                    '#SBATCH --ntasks=1', '#SBATCH --cpus-per-task=2', '#SBATCH --time=1-02:30',
                    '#SBATCH --open-mode=append'], 'the #SBATCH lines: %r' % lines)
    check('/dev/null' not in sbatch and 'CHANSIM_THREADS=${SLURM_CPUS_PER_TASK:-2}' in sbatch,
          'the Slurm script: %r' % sbatch)
    # The jobs run with the threads the folder gives them, or CHANSIM_THREADS.
    env = dict(os.environ, CHANSIM=fake_program(work), REAL_CHANSIM=chansim)
    elsewhere = os.path.join(work, 'elsewhere')
    os.mkdir(elsewhere)
    driver = os.path.join(folder, 'run-parallel.sh')
    status, _, err = run([driver, '-j', '3'], elsewhere, env=env)
    check(status == 0, 'run-parallel.sh status %d: %s' % (status, err))
    with open(os.path.join(work, 'calls.txt')) as f:
        calls = f.read().splitlines()
    check(len(calls) == 3 and all(c.endswith('--threads 2') for c in calls),
          'the jobs ran with %r' % calls)
    status, merged, err = collected(chansim, work, folder)
    check(status == 0 and without_times(merged) == without_times(direct),
          'collected per-point jobs differ: %d %s\n%s\n%s' % (status, err, merged, direct))
    os.remove(os.path.join(folder, 'results', 'p0002-s0001.json'))
    env['CHANSIM_THREADS'] = '5'
    status, _, err = run([os.path.join(folder, 'run-job.sh'), '2'], elsewhere, env=env)
    check(status == 0, 'run-job.sh 2: %d %s' % (status, err))
    with open(os.path.join(work, 'calls.txt')) as f:
        calls = f.read().splitlines()
    check(len(calls) == 4 and calls[3].endswith('--threads 5'), 'CHANSIM_THREADS: %r' % calls)
    status, merged, err = collected(chansim, work, folder)
    check(status == 0 and without_times(merged) == without_times(direct),
          'rerun job differs: %d %s' % (status, err))
    # CHANSIM_THREADS reaches the jobs through parallel's logins; ":" is this
    # host, which keeps the environment anyway: other hosts get it by --env.
    with open(driver) as f:
        check('--env CHANSIM_THREADS' in f.read(), 'run-parallel.sh does not pass CHANSIM_THREADS')
    os.remove(os.path.join(folder, 'results', 'p0003-s0001.json'))
    env['CHANSIM_THREADS'] = '4'
    status, _, err = run([driver, '--sshlogin', ':'], elsewhere, env=env)
    check(status == 0, 'run-parallel.sh --sshlogin : status %d: %s' % (status, err))
    with open(os.path.join(work, 'calls.txt')) as f:
        calls = f.read().splitlines()
    check(len(calls) == 5 and calls[4].endswith('--threads 4'), 'over ssh: %r' % calls)
    for bad in ('0', 'x', '2; touch PWNED-t', ''):
        env['CHANSIM_THREADS'] = bad
        os.remove(os.path.join(folder, 'results', 'p0002-s0001.json'))
        status, _, err = run([os.path.join(folder, 'run-job.sh'), '2'], elsewhere, env=env)
        if bad == '':
            check(status == 0, 'empty CHANSIM_THREADS: %d %s' % (status, err))
        else:
            check(status == 2 and 'CHANSIM_THREADS' in err,
                  'CHANSIM_THREADS=%r: %d %s' % (bad, status, err))
            open(os.path.join(folder, 'results', 'p0002-s0001.json'), 'w').close()
    no_markers(work)


def main():
    chansim, part = os.path.abspath(sys.argv[1]), sys.argv[2]
    work = tempfile.mkdtemp(prefix='chansim-sweep-')
    try:
        for name in ('uncoded.ini', 'reserved-source.ini'):
            shutil.copy(os.path.join(HERE, name), work)
        {'table': part_table, 'errors': part_errors, 'plot': part_plot,
         'parallel': part_parallel, 'resume': part_resume, 'hostile': part_hostile, 'joblist': part_joblist,
         'rules': part_rules, 'honest': part_honest,
         'terminal': part_terminal, 'replot': part_replot, 'pool': part_pool,
         'pointjobs': part_pointjobs}[part](chansim, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print('ok')


if __name__ == '__main__':
    main()
