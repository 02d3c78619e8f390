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
Each part runs in a fresh temporary folder.
"""
import csv
import io
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TIME_COLUMNS = ('seconds', 'blocks_per_second')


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

    # A point that stops in a model ends the sweep with the model's message
    # and status; the rows of the points before it are on standard output.
    status, text, err = run([chansim, 'sweep', ini, '--param', 'V[7]', '--values', '1,99',
                             '--max-blocks', '1000'], work)
    check(status == 1 and 'V[7]= 99' in err, 'selector stop: %d %r' % (status, err))
    check(len(rows(text)) == 1 and rows(text)[0]['blocks'] == '1000',
          'rows before the stop: %r' % text)

    # Ctrl-C: the points so far, the last one marked incomplete, status 130.
    p = subprocess.Popen([chansim, 'sweep', ini, '--ebn0', '0,1', '--max-blocks', '2000000000',
                          '--format', 'json'], cwd=work, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
    time.sleep(0.7)
    p.send_signal(signal.SIGINT)
    out, err = p.communicate(timeout=60)
    check(p.returncode == 130 and b'stopped by Ctrl-C' in err,
          'Ctrl-C: status %d %r' % (p.returncode, err))
    points = json.loads(out)['points']
    check(len(points) == 1 and points[0]['complete'] is False and
          points[0]['stopped_by'] == 'incomplete' and 0 < points[0]['blocks'] < 2000000000,
          'Ctrl-C points %s' % points)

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
    (['uncoded.ini', '--ebn0', '1', '--jobs', 'existing'], 1, 'exists already'),
    (['uncoded.ini', '--ebn0', '1', '--jobs', 'no-such-folder/j'], 1,
     'cannot make the job folder'),
    (['uncoded.ini', '--ebn0', '1', '--jobs', 'j2', '--shards', '30000', '--max-blocks', '100'],
     1, 'more than the 100 blocks'),
    (['markov.ini', '--ebn0', '1', '--jobs', 'jm', '--shards', '2'], 1,
     'cannot be cut into shards'),
    (['--collect', 'no-such-folder'], 1, 'not a job folder'),
    (['--collect', 'existing'], 1, 'not a job folder'),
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
    # A Gauss-Markov source carries its state from block to block.
    with open(os.path.join(work, 'uncoded.ini')) as f, \
            open(os.path.join(work, 'markov.ini'), 'w') as g:
        g.write(f.read() + '@V[1]=2; @A[1]=0.5; @A[2]=0.3; @A[3]=0.9; @A[5]=1; @A[6]=0;\n')
    for args, expected, says in ERROR_CASES:
        status, out, err = run([chansim, 'sweep'] + args, work)
        check(status == expected, '%s: status %d, not %d (%s)' % (args, status, expected, err))
        check(says in err, '%s: message %r lacks %r' % (args, err, says))
        check(out == b'', '%s: a table was written: %r' % (args, out))
        check(err.count('\n') == 1, '%s: more than one line: %r' % (args, err))
    for refused in ('j', 'j2', 'jm'):
        check(not os.path.exists(os.path.join(work, refused)),
              'a refused job folder %s was made' % refused)
    # A table that cannot be written: status 1, said on standard error.
    with open('/dev/full', 'wb') as full:
        status, _, err = run([chansim, 'sweep', 'uncoded.ini', '--ebn0', '1', '--max-blocks',
                              '100'], work, stdout=full)
    check(status == 1 and 'cannot write the table' in err, 'full disk: %d %r' % (status, err))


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


def main():
    chansim, part = os.path.abspath(sys.argv[1]), sys.argv[2]
    work = tempfile.mkdtemp(prefix='chansim-sweep-')
    try:
        for name in ('uncoded.ini', 'reserved-source.ini'):
            shutil.copy(os.path.join(HERE, name), work)
        {'table': part_table, 'errors': part_errors, 'plot': part_plot,
         'parallel': part_parallel}[part](chansim, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print('ok')


if __name__ == '__main__':
    main()
