#!/usr/bin/env python3
"""Whole-program tests of chansim's command line: exact bytes of standard
output, exit statuses, standard error lines, and the JSON and CSV records
parsed and checked against the text report of the same run.

usage: cli_test.py CHANSIM GROUP     (GROUP: one of the functions in GROUPS)

Every run happens in a fresh temporary folder with standard input at end of
input. The fixture configurations are small and written here, so that each
test shows the fault it guards against.
"""
import csv
import io
import itertools
import json
import math
import os
import pty
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..', '..'))
UNCODED = os.path.join(ROOT, 'examples', 'uncoded-gauss', 'diplom.ini')

# Uncoded 4-bit words over Gaussian noise, as the shipped example, in short.
SMALL = ('@NS=4;@JU=16;@V[2]=1;@M=2000;@IX=12345;@V[1]=4;'
         + ''.join('@A[%d]=0.0625;' % i for i in range(1, 17))
         + '@V[3]=1;@V[4]=1;@V[6]=1;@V[7]=1;@A[171]=1;@A[151]=0.5;@V[9]=1;@V[8]=1;\r\n')

PROGRAM = None
FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print('FAIL: ' + what)


class Run:
    def __init__(self, returncode, stdout, stderr):
        self.status = returncode
        self.out = stdout
        self.err = stderr.decode('utf-8', errors='replace')

    def err_lines(self):
        return [l for l in self.err.split('\n') if l]


def run(args, files=None, timeout=120):
    """Runs chansim with args in a fresh folder holding the given files."""
    with tempfile.TemporaryDirectory(prefix='chansim-cli-') as work:
        for name, text in (files or {}).items():
            with open(os.path.join(work, name), 'wb') as f:
                f.write(text.encode('cp866') if isinstance(text, str) else text)
        p = subprocess.run([PROGRAM] + args, cwd=work, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
        leftovers = sorted(set(os.listdir(work)) - set((files or {}).keys()))
        check(not leftovers, 'chansim %s left files behind: %s' % (args, leftovers))
        return Run(p.returncode, p.stdout, p.stderr)


def report_values(stdout):
    """The three numbers of the text report."""
    lines = stdout.split(b'\n')
    return [l.split(b':')[-1].strip().decode() for l in lines if l.count(b':') and
            l.strip()[-8:-7] == b'.'][-3:]


# ---------------------------------------------------------------- groups

def config_and_set():
    """CONFIG names the file; --set is a record after the file; --seed is IX."""
    plain = run([], {'diplom.ini': SMALL})
    named = run(['other.ini'], {'other.ini': SMALL})
    check(plain.status == 0 and named.status == 0, 'CONFIG run statuses %d %d'
          % (plain.status, named.status))
    check(plain.out == named.out, 'CONFIG gives the bytes of the plain run')

    # A --set record reads exactly like the same record at the end of the file.
    cases = [
        (['--set', 'A[151]=0.7', '--set', 'M=500'], '@A[151]=0.7;@M=500;'),
        (['--seed', '99'], '@IX=99;'),
        (['--set', 'IX=99'], '@IX=99;'),
        (['--set', 'A[151]=x'], '@A[151]=x;'),        # bad value: message, status 1
        (['--set', 'A[300]=1'], '@A[300]=1;'),        # bad name: message, status 1
        (['--set', 'M=1E10'], '@M=1E10;'),            # does not fit: 207
        (['--set', 'M=' + '1' * 300], '@M=' + '1' * 300 + ';'),  # over-long value
    ]
    for args, record in cases:
        a = run(['c.ini'] + args, {'c.ini': SMALL})
        b = run(['c.ini'], {'c.ini': SMALL + record})
        check(a.out == b.out and a.status == b.status,
              '%s reads like the record %s (status %d vs %d)' % (args, record, a.status, b.status))
        check(a.err_lines()[:1] == b.err_lines()[:1],
              '%s: standard error %r vs %r' % (args, a.err_lines(), b.err_lines()))
    bad = run(['c.ini', '--set', 'M=1E10'], {'c.ini': SMALL})
    check(bad.status == 207 and bad.err_lines() ==
          ['chansim: M = 1E10 does not fit a 32-bit integer (status 207)'],
          'the stop line names M = 1E10: %r' % bad.err_lines())
    # Same seed twice, same bytes; another seed, other counts.
    s1 = run(['c.ini', '--seed', '7', '--quiet'], {'c.ini': SMALL})
    s2 = run(['c.ini', '--seed', '7', '--quiet'], {'c.ini': SMALL})
    s3 = run(['c.ini', '--seed', '8', '--quiet'], {'c.ini': SMALL})
    check(s1.out == s2.out and s1.out != s3.out, '--seed reproduces and changes the run')

    missing = run(['nosuch.ini'])
    check(missing.status == 103, 'a missing CONFIG stops with 103, got %d' % missing.status)
    check(missing.out == 'Ошибка! Не найден файл "nosuch.ini".\n'.encode('cp866'),
          'the missing-file message names the file: %r' % missing.out)


def bad_arguments():
    """Every bad argument: one line on standard error, status 2, no output."""
    cases = [
        ['--set', 'M'],
        ['--format', 'xml'],
        ['--noise', 'uniform'],
        ['--seed', 'abc'],
        ['--seed', '2147483648'],
        ['--seed', '2147483647'],
        ['--seed', '0'],
        ['--seed', '-5'],
        ['--set', 'Z=1'],
        ['--set', 'sigma=0.3'],
        ['--set', 'SEED=3'],
        ['--set', 'a[151]=0.3'],
        ['sweep', 'diplom.ini', '--ebn0', '1', '--set', 'sigma=0.3'],
        ['--threads', '0'],
        ['--no-such-option'],
        ['a.ini', 'b.ini'],
        # Two subcommands at once: the second would leave the first one's
        # refusals behind (a --set that is no record was taken).
        ['merge', 'a.json', 'sweep', 'diplom.ini', '--ebn0', '1'],
        ['merge', 'a.json', '--set', 'Mp', 'sweep', 'diplom.ini', '--ebn0', '1'],
    ]
    # Options of the single run that a sweep would not use: refused with the
    # reason, nothing run and no counts file written.
    sweep = ['sweep', 'diplom.ini', '--ebn0', '1']
    reasons = [
        (sweep + ['--blocks', '1:10', '--counts', 'x.json'], 'chansim: sweep: --blocks does '
         'not apply: a sweep runs whole points; --jobs DIR --shards K cuts them into ranges'),
        (sweep + ['--quiet'], 'chansim: sweep: --quiet does not apply: a sweep writes a table, '
         'not the report'),
        (['-q'] + sweep, 'chansim: sweep: --quiet does not apply: a sweep writes a table, not '
         'the report'),
        (['other.ini'] + sweep, 'chansim: sweep: a configuration file before "sweep" does not '
         'apply: the configuration file goes after "sweep"'),
        # After "--" the parser entered the command but reported none, ran
        # other.ini and dropped the rest, or let a record through unchecked.
        (['--', 'other.ini', 'merge', 'a.json'], 'chansim: "merge" after "--" and a '
         'configuration file is not a command; put the command first'),
        (['--', 'other.ini', 'merge', 'a.json', '--set', '', 'M'], 'chansim: "merge" after "--" '
         'and a configuration file is not a command; put the command first'),
        (['--', 'other.ini', 'check'], 'chansim: "check" after "--" and a configuration file is '
         'not a command; put the command first'),
    ]
    for args, line in reasons:
        r = run(args, {'diplom.ini': SMALL, 'other.ini': SMALL})
        check(r.status == 2 and r.out == b'' and r.err_lines() == [line],
              '%s: %d %r' % (args, r.status, r.err))
    for args in cases:
        r = run(args, {'diplom.ini': SMALL})
        check(r.status == 2, '%s: status %d, expected 2' % (args, r.status))
        check(r.out == b'', '%s: nothing on standard output, got %r' % (args, r.out[:80]))
        lines = r.err_lines()
        check(len(lines) == 1 and lines[0].startswith('chansim: '),
              '%s: one line on standard error, got %r' % (args, lines))


def command_line_typos():
    """A --set name the reader would ignore is refused with the nearest names."""
    cases = [
        ('a[151]=0.3', '"a[151]" (names are exact); the nearest known names are A[151], '),
        ('SEED=3', 'the nearest known names are IX, '),
        ('sigma=0.3', 'the nearest known names are A[151], '),
    ]
    for record, says in cases:
        r = run(['--set', record], {'diplom.ini': SMALL})
        check(r.status == 2 and len(r.err_lines()) == 1 and says in r.err,
              '--set %s: %d %r' % (record, r.status, r.err))
    # A name of a model the selectors do not run would store into an entry
    # the running model reads with another meaning (SMALL's source is type
    # 4, whose A[1] is a message probability): refused once the file and
    # every --set record are read, so the order of the records is free.
    unselected = run(['--set', 'sine_phase=0.5'], {'diplom.ini': SMALL})
    check(unselected.status == 2 and unselected.out == b'' and unselected.err_lines() == [
        'chansim: --set sine_phase=0.5: sine_phase is A[1] as the message source type (ISTINF) '
        'V[1] = 1 reads it, but V[1] = 4 (GivenProbabilities) is in force, for which A[1] is '
        'the probability of message 1; set A[1] to store into it whatever it means'],
        '--set sine_phase with source type 4: %d %r' % (unselected.status, unselected.err))
    cases = [
        (['--set', 'limiter_level=1'], 'limiter_level is A[171] as the radio channel type '
         'V[7] = 4 reads it, but V[7] = 1 (CoherentWindowChannel) is in force, for which A[171] '
         'is window_width ('),
        (['--set', 'V[1]=5', '--set', 'sine_phase=0.5'], 'V[1] = 5 (IndependentSymbols) is in '
         'force, for which A[1] is plus_probability (probability of a +1 symbol)'),
        (['sweep', 'diplom.ini', '--ebn0', '1', '--set', 'fixed_message=2'],
         'fixed_message is A[1] as the message source type (ISTINF) V[1] = 7 reads it'),
        (['sweep', 'diplom.ini', '--param', 'sine_step', '--values', '0,1'],
         'chansim: --param sine_step: sine_step is A[2] as the message source type (ISTINF) '
         'V[1] = 1 reads it, but V[1] = 4 (GivenProbabilities) is in force, for which A[2] is '
         'the probability of message 2'),
    ]
    for args, says in cases:
        r = run(args, {'diplom.ini': SMALL})
        check(r.status == 2 and r.out == b'' and len(r.err_lines()) == 1 and says in r.err,
              '%s: %d %r' % (args, r.status, r.err))
    ref = run(['--quiet', '--set', 'V[1]=5', '--set', 'A[1]=0.5'], {'diplom.ini': SMALL})
    for args in (['--set', 'V[1]=5', '--set', 'plus_probability=0.5'],
                 ['--set', 'plus_probability=0.5', '--set', 'V[1]=5']):
        r = run(['--quiet'] + args, {'diplom.ini': SMALL})
        check(r.status == 0 and r.out == ref.out, '%s runs as A[1]: %d %r' % (args, r.status, r.err))
    # The array form stores whatever the entry means; a selector's name and
    # an interference entry's name are read whatever runs.
    for args in (['--set', 'A[1]=0.5'], ['--set', 'source_type=4'],
                 ['--set', 'noise_deviation=0.5']):
        r = run(['--quiet'] + args, {'diplom.ini': SMALL})
        check(r.status == 0, '%s is taken: %d %r' % (args, r.status, r.err))
    listing = run(['check', '--set', 'sine_phase=0.5'], {'diplom.ini': SMALL})
    check(listing.status == 1 and b'the run would end with status 2: --set sine_phase=0.5: '
          b'sine_phase is A[1]' in listing.out, 'check names the refusal: %d %r'
          % (listing.status, listing.out[-400:]))
    # The file keeps its rule: an unknown name there is ignored.
    f = run(['c.ini', '--quiet'], {'c.ini': SMALL + '@Z=1;@sigma=0.3;'})
    base = run(['c.ini', '--quiet'], {'c.ini': SMALL})
    check(f.status == 0 and f.out == base.out, 'unknown names in the file are ignored')
    seed = run(['--seed', '0'], {'diplom.ini': SMALL})
    check(seed.status == 2 and '--seed' in seed.err, '--seed 0: %d %r' % (seed.status, seed.err))
    top = run(['--seed', '2147483646', '--quiet'], {'diplom.ini': SMALL})
    check(top.status == 0, 'the largest seed runs: %d %r' % (top.status, top.err))


def help_and_version():
    h = run(['--help'])
    check(h.status == 0 and b'Examples:' in h.out and b'--format' in h.out and
          b'check' in h.out, '--help lists the options, the subcommands and examples')
    # A subcommand's help is its own: no examples of the whole program; sweep
    # and check name every option of chansim they read.
    top_example = b'run diplom.ini of this folder, print the report'
    for sub, options in [('merge', ['--config', '--quiet', '--format']),
                         ('plot', ['--out']),
                         ('check', ['--set', '--seed', '--threads', '--noise']),
                         ('sweep', ['--param', '--values', '--ebn0', '--stop-errors',
                                    '--stop-bit-errors', '--max-blocks', '--early-stop',
                                    '--time-limit', '--format', '--plot', '--jobs', '--shards',
                                    '--collect', '--threads', '--set', '--seed', '--noise'])]:
        r = run([sub, '--help'])
        check(r.status == 0 and top_example not in r.out and
              all(o.encode() in r.out for o in options),
              '%s --help: its own options and no top-level examples: %r' % (sub, r.out))
    for sub in ['sweep', 'check']:
        r = run([sub, '--help'])
        check(b'\nExit status: 0 ' in r.out, '%s --help gives its statuses' % sub)
    # Every Usage line names the program, not the path it was started by.
    for sub in ['', 'check', 'merge', 'plot', 'sweep']:
        r = run(([sub] if sub else []) + ['--help'])
        usage = ('Usage: chansim %s[OPTIONS]' % (sub + ' ' if sub else '')).encode()
        check(r.status == 0 and ('\n' + usage.decode()).encode() in r.out,
              '%s --help: %r' % (sub or 'chansim', r.out[:160]))
    # The options of the single run that a sweep does not use are named as
    # refused in its help.
    r = run(['sweep', '--help'])
    check(b'(--quiet,\n--blocks and --counts do not apply to a sweep and are refused)' in r.out,
          'sweep --help names the refused options: %r' % r.out[-900:])
    v = run(['--version'])
    check(v.status == 0 and v.out.startswith(b'chansim ') and v.out.endswith(b'\n'),
          '--version: %r' % v.out)


def quiet_and_text():
    full = run(['c.ini'], {'c.ini': SMALL})
    quiet = run(['c.ini', '--quiet'], {'c.ini': SMALL})
    check(quiet.status == 0, '--quiet status %d' % quiet.status)
    # Only the three result lines: the report without the reading lines and
    # the line break before it.
    lines = quiet.out.split(b'\n')
    check(len(lines) == 4 and lines[3] == b'', '--quiet prints three lines: %r' % quiet.out)
    check(full.out.endswith(quiet.out) and full.out != quiet.out,
          '--quiet prints the end of the full report')
    check(full.out.split(b'\n')[-4:] == lines, 'the same three lines')
    text = run(['c.ini', '--format', 'text'], {'c.ini': SMALL})
    check(text.out == full.out, '--format text is the plain output')


def json_record():
    text = run(['c.ini'], {'c.ini': SMALL})
    r = run(['c.ini', '--format', 'json'], {'c.ini': SMALL})
    check(r.status == 0 and r.err == '', 'json run: status %d, stderr %r' % (r.status, r.err))
    j = json.loads(r.out)
    want = ['blocks', 'symbols', 'symbol_errors', 'erasures', 'word_errors', 'refusals',
            'symbol_error_rate', 'word_error_rate', 'refusal_rate', 'symbol_error_rate_ci',
            'word_error_rate_ci', 'refusal_rate_ci', 'seconds']
    keys = list(j.keys())
    check(all(k in keys for k in want), 'json has the named fields: %s' % keys)
    check([k for k in keys if k in want] == want, 'json fields in the named order')
    check(j['NS'] == 4 and j['JU'] == 16 and j['M'] == 2000 and j['seed'] == 12345 and
          j['V[7]'] == 1, 'json configuration values')
    check(j['blocks'] == 2000 and j['symbols'] == 8000 and j['complete'] is True,
          'json counts of a whole run')
    # The three rates exactly as the text prints them.
    printed = report_values(text.out)
    for name, value in zip(['symbol_error_rate', 'word_error_rate', 'refusal_rate'], printed):
        check('%.7f' % j[name] == value, '%s %r printed %s' % (name, j[name], value))
    check(abs(j['symbol_error_rate'] - j['symbol_errors'] / j['symbols']) < 1e-7,
          'symbol rate and counts agree')
    for name, k, n in [('symbol_error_rate', 'symbol_errors', 'symbols'),
                       ('word_error_rate', 'word_errors', 'blocks'),
                       ('refusal_rate', 'refusals', 'blocks'),
                       ('bit_error_rate', 'bit_errors', 'bits')]:
        low, high = j[name + '_ci']
        p = j[k] / j[n]
        check(0 <= low <= p <= high <= 1 and high - low < 0.05, '%s interval %r' % (name, [low, high]))
    # Uncoded 4-bit words: every symbol error is one information-bit error.
    check(j['bits'] == 8000 and j['bit_errors'] == j['symbol_errors'],
          'information bits of uncoded words: %d of %d' % (j['bit_errors'], j['bits']))
    check(j['seconds'] > 0 and j['blocks_per_second'] > 0, 'time and rate')
    # The version is the program's, as --version prints it.
    version = run(['--version']).out.decode().strip().split(' ', 1)[-1]
    check(j['version'] == version and j['version'] != 'unknown' and
          j['version'].split(' ')[0].count('.') == 2, 'json version %r, --version %r' %
          (j['version'], version))

    # A file name that is not UTF-8 still gives valid JSON and CSV.
    odd = '\udcff.ini'  # the byte 0xFF
    for fmt in ['json', 'csv']:
        o = run([odd, '--format', fmt], {odd: SMALL})
        check(o.status == 0, 'a non-UTF-8 file name with %s: status %d %r' % (fmt, o.status, o.err))
        if fmt == 'json' and o.status == 0:
            check(json.loads(o.out)['config'] == '\ufffd.ini', 'the name with U+FFFD')
        if fmt == 'csv' and o.status == 0:
            check(o.out.decode('utf-8').split('\n')[1].startswith('\ufffd.ini,'), 'csv name')

    # A symbol source has no information bits: the rate is null.
    sym = SMALL.replace('@V[1]=4;', '@V[1]=5;')
    s = json.loads(run(['c.ini', '--format', 'json'], {'c.ini': sym}).out)
    check(s['bits'] == 0 and s['bit_error_rate'] is None, 'no bit rate for a symbol source')

    # Messages go to standard error; standard output stays one JSON record.
    bad = run(['c.ini', '--format', 'json', '--set', 'A[1]=x'], {'c.ini': SMALL})
    check(bad.status == 1 and bad.out == b'', 'a bad record with json: status 1, no output')
    placeholder = SMALL.replace('@V[6]=1;', '@V[6]=4;')
    p = run(['c.ini', '--format', 'json', '--set', 'M=10'], {'c.ini': placeholder})
    pj = json.loads(p.out)
    check(pj['placeholders'] == {'R08B6': 40}, 'json names the placeholders: %r' % pj['placeholders'])


def batch_means_records():
    """A link that carries its fading across blocks gives batch-means intervals
    in the run's JSON and CSV and in every sweep row; an independent one keeps
    Wilson's."""
    fading = SMALL.replace('@V[6]=1;', '@V[6]=2;@A[161]=0.7071;@A[162]=0.99;@A[163]=0;')
    fading = fading.replace('@M=2000;', '@M=5000;')
    plain = json.loads(run(['c.ini', '--format', 'json'], {'c.ini': SMALL}).out)
    check(plain['interval'] == 'wilson95', 'an independent link: %r' % plain['interval'])
    r = run(['c.ini', '--format', 'json'], {'c.ini': fading})
    check(r.status == 0, 'fading run: status %d %r' % (r.status, r.err))
    j = json.loads(r.out)
    check(j['interval'] == 'batch-means95', 'a fading link: %r' % j['interval'])
    # The errors come in bursts: the batch-means interval is wider than
    # Wilson's would be for the same counts, and holds the rate.
    n, k = j['blocks'], j['word_errors']
    z = 1.959963984540054
    c, h = (k + z * z / 2) / (n + z * z), z / (n + z * z) * math.sqrt(k * (n - k) / n + z * z / 4)
    low, high = j['word_error_rate_ci']
    check(low < k / n < high and high - low > 1.5 * 2 * h,
          'batch means %r against Wilson %r' % ([low, high], [c - h, c + h]))
    csv = run(['c.ini', '--format', 'csv'], {'c.ini': fading}).out.decode().split('\n')
    row = dict(zip(csv[0].split(','), csv[1].split(',')))
    check(row['interval'] == 'batch-means95' and float(row['word_error_rate_ci_low']) == low,
          'the csv row: %r' % row.get('interval'))
    # A counts file says what was run, as the run's record does.
    with tempfile.TemporaryDirectory(prefix='chansim-cli-') as work:
        with open(os.path.join(work, 'c.ini'), 'wb') as f:
            f.write(SMALL.encode('cp866'))
        args = [PROGRAM, 'c.ini', '--blocks', '1:700', '--counts', 'part.json',
                '--set', 'noise_deviation=0.4', '--seed', '77']
        p = subprocess.run(args, cwd=work, capture_output=True)
        check(p.returncode == 0, 'counts file: status %d %r' % (p.returncode, p.stderr))
        with open(os.path.join(work, 'part.json')) as f:
            part = json.load(f)
        record = json.loads(run(['c.ini', '--format', 'json', '--set', 'noise_deviation=0.4',
                                 '--seed', '77'], {'c.ini': SMALL}).out)
        info = part.get('run', {})
        check(info.get('version') == record['version'] and
              info.get('set_records') == ['noise_deviation=0.4', 'IX=77'] and
              info.get('sigma') == record['sigma'] and abs(record['sigma'] - 0.4) < 1e-9 and
              info.get('sigma_ebn0_db') == record['sigma_ebn0_db'] and
              info.get('named') == record['named'] and info.get('interval') == 'wilson95' and
              info.get('command_line', '').endswith("c.ini --blocks 1:700 --counts part.json "
                                                    "--set noise_deviation=0.4 --seed 77"),
              'the counts file says what was run: %r' % info)
        batches = part.get('batches', {})
        check(batches.get('blocks_per_batch') == 1 and batches.get('first_batch') == 0 and
              len(batches.get('cells', [])) == 700 and
              sum(c[2] for c in batches['cells']) == part['counts']['word_errors'],
              'the counts file holds its batches')
    # A sweep: the configuration and every row name the method.
    for text, method in [(fading, 'batch-means95'), (SMALL, 'wilson95')]:
        sj = run(['sweep', 'c.ini', '--param', 'A[151]', '--values', '0.4,0.6', '--format', 'json'],
                 {'c.ini': text})
        check(sj.status == 0, 'sweep: status %d %r' % (sj.status, sj.err))
        doc = json.loads(sj.out)
        check(doc['configuration']['interval'] == method and
              all(p['interval'] == method for p in doc['points']),
              'sweep json names %s: %r' % (method, [p['interval'] for p in doc['points']]))
        sc = run(['sweep', 'c.ini', '--param', 'A[151]', '--values', '0.4,0.6', '--format', 'csv'],
                 {'c.ini': text}).out.decode().strip().split('\n')
        col = sc[0].split(',').index('interval')
        check(all(line.split(',')[col] == method for line in sc[1:]),
              'sweep csv names %s' % method)


def csv_record():
    j = json.loads(run(['c.ini', '--format', 'json'], {'c.ini': SMALL}).out)
    r = run(['c.ini', '--format', 'csv'], {'c.ini': SMALL})
    check(r.status == 0, 'csv status %d' % r.status)
    rows = list(csv.reader(io.StringIO(r.out.decode())))
    check(len(rows) == 2, 'csv: header and one row, got %d lines' % len(rows))
    header, row = rows[0], rows[1]
    want = ['blocks', 'symbols', 'symbol_errors', 'erasures', 'word_errors', 'refusals',
            'symbol_error_rate', 'word_error_rate', 'refusal_rate',
            'symbol_error_rate_ci_low', 'symbol_error_rate_ci_high',
            'word_error_rate_ci_low', 'word_error_rate_ci_high',
            'refusal_rate_ci_low', 'refusal_rate_ci_high', 'seconds']
    check([h for h in header if h in want] == want, 'csv header order: %s' % header)
    values = dict(zip(header, row))
    for k in ['blocks', 'symbol_errors', 'word_errors', 'refusals', 'bit_errors']:
        check(int(values[k]) == j[k], 'csv %s = json' % k)
    check(float(values['word_error_rate_ci_high']) == j['word_error_rate_ci'][1],
          'csv interval = json')


# The signals that stop a run after whole blocks, with the status and the
# name its messages give.
STOP_SIGNALS = [(signal.SIGINT, 130, 'Ctrl-C'), (signal.SIGTERM, 143, 'SIGTERM')]


def interrupt():
    """Ctrl-C and SIGTERM: the counts so far, marked incomplete, status 130
    and 143."""
    long_run = SMALL.replace('@M=2000;', '@M=2000000000;')
    with tempfile.TemporaryDirectory(prefix='chansim-cli-') as work:
        with open(os.path.join(work, 'c.ini'), 'w') as f:
            f.write(long_run)
        for (sig, status, name), fmt in itertools.product(STOP_SIGNALS, ['json', 'csv', 'text']):
            p = subprocess.Popen([PROGRAM, 'c.ini', '--format', fmt], cwd=work,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE)
            time.sleep(1.5)
            p.send_signal(sig)
            out, err = p.communicate(timeout=60)
            check(p.returncode == status, '%s with %s: status %d' % (name, fmt, p.returncode))
            if fmt == 'json':
                if not out:
                    check(False, '%s with json: no record' % name)
                    continue
                j = json.loads(out)
                check(j['complete'] is False and 0 < j['blocks'] < 2000000000 and
                      j['symbols'] == 4 * j['blocks'], 'incomplete counts: %r' % j)
                check(abs(j['word_error_rate'] - j['word_errors'] / j['blocks']) < 1e-12,
                      'the rates of a stopped run are those of its counts')
            elif fmt == 'csv':
                rows = list(csv.reader(io.StringIO(out.decode())))
                row = dict(zip(rows[0], rows[1])) if len(rows) == 2 else {}
                check(row.get('complete') == 'false' and 0 < int(row.get('blocks', '0')),
                      'incomplete csv row: %r' % rows)
            else:
                check(' Вероятность'.encode('cp866') in out,
                      'the report of the blocks done after Ctrl-C in text form')
                check(('stopped by %s' % name).encode() in err,
                      'text form says it stopped: %r' % err)
        # The text report of a stopped run is that of a run of the blocks
        # done: the shares over those blocks, not over M, byte for byte.
        for (sig, status, name), quiet in itertools.product(STOP_SIGNALS, [[], ['-q']]):
            p = subprocess.Popen([PROGRAM, 'c.ini', '--threads', '1'] + quiet, cwd=work,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE)
            time.sleep(1.0)
            p.send_signal(sig)
            out, err = p.communicate(timeout=60)
            check(p.returncode == status, '%s in text form: status %d' % (name, p.returncode))
            lines = err.decode().splitlines()
            words = lines[-1].split() if lines else []
            done = int(words[5]) if len(words) > 5 and words[5].isdigit() else 0
            check(lines == ['chansim: stopped by %s after %d of 2000000000 blocks; the report '
                            'covers those %d blocks' % (name, done, done)],
                  'one line on how many of M blocks the report covers: %r' % err)
            check(done > 0, 'some blocks done before %s: %r' % (name, err))
            with open(os.path.join(work, 'd.ini'), 'w') as f:
                f.write(SMALL.replace('@M=2000;', '@M=%d;' % done))
            whole = subprocess.run([PROGRAM, 'd.ini', '--threads', '1'] + quiet, cwd=work,
                                   stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
            # The report is the last three lines (after a line break unless quiet).
            got = out if quiet else b'\n'.join(out.split(b'\n')[-5:])
            want = whole.stdout if quiet else b'\n'.join(whole.stdout.split(b'\n')[-5:])
            check(whole.returncode == 0 and got.count(b'\n') == (3 if quiet else 4)
                  and got == want,
                  '%s report %s = report of a run of %d blocks: %r vs %r'
                  % (name, quiet, done, out[-120:], whole.stdout[-120:]))


def progress():
    """The progress line goes to a terminal's standard error only."""
    # A run of about three seconds on this machine and build, on one thread.
    probe = json.loads(run(['c.ini', '--threads', '1', '--format', 'json', '--set', 'M=200000'],
                           {'c.ini': SMALL}).out)
    blocks = int(min(2e9, max(2e5, 3.0 * probe['blocks_per_second'])))
    long_run = SMALL.replace('@M=2000;', '@M=%d;' % blocks)
    with tempfile.TemporaryDirectory(prefix='chansim-cli-') as work:
        with open(os.path.join(work, 'c.ini'), 'w') as f:
            f.write(long_run)
        piped = subprocess.run([PROGRAM, 'c.ini', '--quiet', '--threads', '1'], cwd=work,
                               stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        check(piped.stderr == b'', 'no progress into a pipe: %r' % piped.stderr[:100])
        # Standard error on a pseudo-terminal, standard output a pipe.
        master, slave = pty.openpty()
        p = subprocess.Popen([PROGRAM, 'c.ini', '--quiet', '--threads', '1'], cwd=work,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=slave)
        os.close(slave)
        seen = b''
        while True:
            ready, _, _ = select.select([master], [], [], 300)
            if not ready:
                break
            try:
                chunk = os.read(master, 4096)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
        out = p.stdout.read()
        p.wait(timeout=60)
        os.close(master)
        check(p.returncode == 0, 'progress run status %d' % p.returncode)
        check(out == piped.stdout, 'standard output unchanged by the progress line')
        elapsed_enough = b'blocks/s' in seen
        check(elapsed_enough and b'word errors' in seen and b'left' in seen,
              'a progress line on the terminal: %r' % seen[:200])
        check(seen.endswith(b'\r\x1b[K'), 'the line is erased at the end: %r' % seen[-40:])


def check_command():
    good = run(['check', 'c.ini'], {'c.ini': SMALL})
    check(good.status == 0 and good.out.endswith(b'the run would start\n'),
          'check of a good configuration: %d %r' % (good.status, good.out[-60:]))
    check(b'code rate log2(JU)/NS = 1 ' in good.out and b'Eb/N0 = 3.0102999' in good.out,
          'check gives the code rate and the Eb/N0 of A[151]')
    ini = ('Line one.\r\n@NS=4;@JU =16;\r\n@JU=16;@v[8]=1;\r\n@Z=1;@B[1]=2.5;@M=0;'
           '@V[1]=4;@V[2]=1;@V[3]=1;@V[6]=4;@V[7]=1;@A[171]=0;@V[8]=1;@V[9]=1;@V[10]=1;')
    r = run(['check', 'c.ini', '--set', 'A[1]=1', '--set', 'ns=4'], {'c.ini': ini})
    out = r.out.decode()
    # The run refuses the --set record "ns=4" on its command line.
    check(r.status == 1 and 'the run would end with status 2: --set ns: no record has this name'
          in out and out.endswith('the run would not start\n'), 'check status %d' % r.status)
    expect = [
        'c.ini line 2: NS = 4',
        'c.ini line 2: "JU " ignored: names are exact: it differs from "JU" by blanks',
        'c.ini line 3: "v[8]" ignored: names are exact: it differs from "V[8]" by letter case',
        'c.ini line 4: "Z" ignored: no entry has this name',
        # Every record of an entry that the model tables name shows the
        # names, a record of the file as a --set record.
        'c.ini line 4: V[7] (channel_type) = 1',
        'c.ini line 4: A[171] (window_width, modulation_parameter, limiter_level, sampling_span) = 0',
        'c.ini line 4: V[10] = 1',
        '--set: A[1] (sine_phase, process_mean, plus_probability, first_plus_probability, '
        'fixed_message) = 1',
        '--set: "ns" ignored: names are exact: it differs from "NS" by letter case',
        'warning: M = 0: no block is simulated',
        'warning: B[1] = 2.5 is set; with M <= 0 the report prints it as a result',
        'reserved model reached: R08B6 (V[6] = 4, once per symbol)',
        'reserved model reached: R08CS (V[10] = 1, once per block)',
        'possible stop: division by zero in the window channel (A[171] = 0) (status 200)',
    ]
    for line in expect:
        check(line in out, 'check lists %r' % line)
    # Not starting: a bad value, a bad code, a selector outside its list.
    cases = [
        (SMALL + '@A[5]=1 ;', 'not a valid number'),
        (SMALL + '@V[2]=3;', 'refused by the checks'),
        (SMALL + '@V[7]=0;', 'selector V[7] = 0 (not set)'),
        (SMALL + '@M=1', 'the file ends inside a record'),
        (SMALL + '@A[5]=1E39;', 'too large for a stored real'),
        (SMALL + '@M=1E10;', 'does not fit a 32-bit integer'),
    ]
    for text, why in cases:
        b = run(['check', 'c.ini'], {'c.ini': text})
        check(b.status == 1 and why.encode() in b.out and
              b.out.endswith(b'the run would not start\n'), 'check: %s (%d)' % (why, b.status))
    # Every shipped example runs, so check must say it would start, and
    # warn of nothing.
    examples = os.path.join(ROOT, 'examples')
    for name in sorted(os.listdir(examples)):
        ini = os.path.join(examples, name, 'diplom.ini')
        if not os.path.exists(ini):
            continue
        e = run(['check', ini])
        check(e.status == 0 and e.out.endswith(b'the run would start\n') and
              b'warning' not in e.out and b'possible stop' not in e.out,
              'check of the example %s: %d %r' % (name, e.status, e.out[-200:]))

    missing = run(['check', 'none.ini'])
    check(missing.status == 1 and len(missing.err_lines()) == 1, 'check of a missing file')


def check_agrees():
    """check predicts the status of the run, lists every problem, says threads."""
    with open(UNCODED) as f:
        example = f.read()
    check('@JU=16;' in example, 'the uncoded example sets JU')
    ju = example.replace('@JU=16;', '@JU =16;')
    c = run(['check', 'c.ini'], {'c.ini': ju})
    r = run(['c.ini', '--quiet'], {'c.ini': ju})
    check(r.status == 200, 'the run of "@JU =16;" ends with %d' % r.status)
    check('the run would end with status 200: division by zero in the code-dimension checks: '
          'the logarithm of JU = 0' in c.out.decode() and c.status == 1,
          'check of "@JU =16;": %d %r' % (c.status, c.out[-300:]))
    check(r.err_lines()[-1] == 'chansim: division by zero in the code-dimension checks: the '
          'logarithm of JU = 0 (code type V[2] = 1) (status 200)',
          'the stop line names JU: %r' % r.err_lines())
    # Every problem, not only the first; the status is the first one's.
    bad = SMALL + '@A[5]=x;@A[6]=1E39;@M=1E10;@V[7]=0;'
    c = run(['check', 'c.ini'], {'c.ini': bad})
    out = c.out.decode()
    r = run(['c.ini', '--quiet'], {'c.ini': bad})
    for says in ('"A[5]" = "x": not a valid number; the reading stops here',
                 '"A[6]" = 1E39: too large for a stored real (above about 1.7E+38); the reading '
                 'would stop here too (status 205)',
                 'M = 1E10 does not fit a 32-bit integer; the reading would stop here too',
                 'selector V[7] = 0 (not set)',
                 'the run would end with status 1: c.ini line 2: a value that is not a number'):
        check(says in out, 'check lists %r: %r' % (says, out))
    check(c.status == 1 and r.status == 1, 'statuses check %d run %d' % (c.status, r.status))
    # The run's status and check's prediction agree for these files.
    for text in (SMALL, SMALL + '@A[6]=1E39;', SMALL + '@M=1E10;', SMALL + '@V[2]=3;',
                 SMALL + '@M=1'):
        c = run(['check', 'c.ini'], {'c.ini': text})
        r = run(['c.ini', '--quiet'], {'c.ini': text})
        check(('the run would end with status %d' % r.status) in c.out.decode(),
              'check predicts %d for %r: %r' % (r.status, text[-12:], c.out[-200:]))
    # Threads and block ranges.
    c = run(['check', 'c.ini'], {'c.ini': SMALL})
    check('threads: the blocks are independent; the run uses every core (or --threads) and can '
          'be cut into --blocks ranges' in c.out.decode(), 'threads of a plain link: %r' % c.out)
    markov = SMALL + '@V[1]=2;@A[1]=0.5;@A[2]=0.3;@A[3]=0.9;@A[5]=1;@A[6]=0;'
    c = run(['check', 'c.ini'], {'c.ini': markov})
    line = [l for l in c.out.decode().split('\n') if l.startswith('threads:')]
    check(len(line) == 1 and line[0].endswith(
        'each chunk started from a state pass run ahead of the threads (a range that starts late '
        'passes the blocks before it): the source V[1] = 2 keeps state from block to block'),
        'threads of a Gauss-Markov source: %r' % line)
    # The interval method of the records, and what makes it batch means.
    plain = run(['check', 'c.ini'], {'c.ini': SMALL}).out.decode()
    check('intervals: wilson95 (the blocks are independent trials)' in plain,
          'intervals of a plain link: %r' % plain)
    check('intervals: batch-means95 (carried from block to block: message source type (ISTINF) V[1] = 2)' in
          c.out.decode(), 'intervals of a Gauss-Markov source: %r' % c.out)
    c = run(['check', 'c.ini'], {'c.ini': SMALL + '@V[10]=1;'})
    line = [l for l in c.out.decode().split('\n') if l.startswith('threads:')]
    check(line == ['threads: the blocks are independent; the run uses every core (or --threads) '
                   'and can be cut into --blocks ranges, the lines that its models write kept by '
                   'chunk and put out in block order: '
                   'the extra statistics V[10] = 1 write while running'],
          'threads of the extra statistics: %r' % line)
    # A reserved source keeps the message before it: its chunks start from
    # the state pass, and its lines are kept by chunk too.
    c = run(['check', 'c.ini'], {'c.ini': SMALL + '@V[1]=8;'})
    line = [l for l in c.out.decode().split('\n') if l.startswith('threads:')]
    check(line == ['threads: the run uses every core (or --threads) and can be cut into --blocks '
                   'ranges, each chunk started from a state pass run ahead of the threads (a '
                   'range that starts late passes the blocks before it), the lines that its '
                   'models write kept by chunk and put out in block order: '
                   'the source V[1] = 8 writes a placeholder line while running'],
          'threads of a reserved source: %r' % line)


def warnings_and_summary():
    """Ignored near-names warn on standard error; reserved models are summed up."""
    base = run(['c.ini'], {'c.ini': SMALL})
    near = run(['c.ini'], {'c.ini': SMALL + '@JU =2;@a[151]=9;@Q=1;'})
    check(near.status == 0 and b'warning' not in near.out and
          near.out.endswith(base.out.split(b'\n', 1)[1]), 'warnings leave the report as it is')
    check(near.err_lines() == [
        'chansim: warning: c.ini line 2: the record named "JU " is ignored; names are exact, '
        'the known name is "JU"',
        'chansim: warning: c.ini line 2: the record named "a[151]" is ignored; names are exact, '
        'the known name is "A[151]"'], 'one warning per near name: %r' % near.err_lines())
    # The plain run (no arguments) warns too.
    plain = run([], {'diplom.ini': SMALL + '@ju=2;'})
    check(len(plain.err_lines()) == 1 and '"ju"' in plain.err, 'plain run warns: %r' % plain.err)

    reserved = SMALL.replace('@V[6]=1;', '@V[6]=4;').replace('@M=2000;', '@M=10;') + '@V[10]=1;'
    r = run([], {'diplom.ini': reserved})
    check(r.status == 0 and r.err_lines() == [
        'chansim: the run reached reserved models that do not exist: R08B6 40 times, '
        'R08CS 10 times; the printed rates do not describe a real model'],
        'reserved-model summary: %r' % r.err_lines())
    check(r.out.count('Procedure R08B6 отсутствует;'.encode('cp866')) == 40,
          'the placeholder lines stay on standard output')
    q = run(['--quiet'], {'diplom.ini': reserved})
    check(b'Procedure' not in q.out and len(q.out.split(b'\n')) == 4,
          '--quiet leaves the placeholder lines out')


def named_stops():
    cases = [
        ('@V[7]=1;@A[171]=0;@A[155]=1;@A[156]=1;@A[157]=0.5;',
         'chansim: division by zero in the window channel (A[171] = 0) (status 200)', 200),
        ('@V[7]=1;@A[171]=0;@A[131]=1.5;',
         'chansim: invalid floating-point operation in the window channel (A[171] = 0) '
         '(status 207)', 207),
        ('@V[1]=2;@A[2]=1;@A[3]=1.5;@A[5]=1;@A[6]=-1;',
         'chansim: invalid floating-point operation in the message source (|A[3]| > 1) '
         '(status 207)', 207),
        ('@V[7]=5;@A[171]=1;@A[174]=0;',
         'chansim: division by zero in the limiter channel (A[174] = 0) (status 200)', 200),
    ]
    for extra, line, status in cases:
        r = run([], {'diplom.ini': SMALL + extra})
        check(r.status == status and r.err_lines()[-1:] == [line],
              'stop line %r, got %d %r' % (line, r.status, r.err_lines()))


def noise_normal():
    a = run(['c.ini', '--noise', 'normal', '--format', 'json'], {'c.ini': SMALL})
    b = run(['c.ini', '--noise', 'normal', '--format', 'json'], {'c.ini': SMALL})
    c = run(['c.ini', '--format', 'json'], {'c.ini': SMALL})
    ja, jb, jc = json.loads(a.out), json.loads(b.out), json.loads(c.out)
    check(a.status == 0 and ja['noise'] == 'normal' and jc['noise'] == 'sum12', 'noise named')
    check(ja['symbol_errors'] == jb['symbol_errors'], 'normal noise is reproducible')
    check(ja['symbol_errors'] != jc['symbol_errors'], 'normal noise is another stream')
    # sigma = 0.5: Q(2) = 0.02275 per symbol; 8000 symbols give about 182.
    check(130 < ja['symbol_errors'] < 240, 'normal noise error count %d' % ja['symbol_errors'])
    # The reference deviation of the twelve-uniform sum at 2 sigma is 0.02165.
    t = run(['c.ini', '--noise', 'normal', '--quiet'], {'c.ini': SMALL})
    check(t.status == 0 and len(t.out.split(b'\n')) == 4, 'text form with normal noise')


def long_run_notice():
    """A limiter run of hours says so before it starts."""
    ini = (SMALL.replace('@M=2000;', '@M=1;') +
           '@V[7]=5;@A[171]=2147483648;@A[174]=10;')
    with tempfile.TemporaryDirectory(prefix='chansim-cli-') as work:
        with open(os.path.join(work, 'diplom.ini'), 'w') as f:
            f.write(ini)
        p = subprocess.Popen([PROGRAM], cwd=work, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        line = p.stderr.readline().decode()
        p.kill()
        p.communicate()
    check(line.startswith('chansim: this limiter run draws 858993464 interference samples '
                          '(214748366 per symbol'), 'notice before the run: %r' % line)


def unwritable_output():
    """A record or listing that cannot be written is not a success."""
    with tempfile.TemporaryDirectory(prefix='chansim-cli-') as work:
        with open(os.path.join(work, 'c.ini'), 'w') as f:
            f.write(SMALL)
        for args in [['c.ini', '--format', 'json'], ['c.ini', '--format', 'csv'],
                     ['check', 'c.ini']]:
            with open('/dev/full', 'wb') as full:
                p = subprocess.run([PROGRAM] + args, cwd=work, stdin=subprocess.DEVNULL,
                                   stdout=full, stderr=subprocess.PIPE, timeout=60)
            lines = [l for l in p.stderr.decode().split('\n') if l]
            check(p.returncode == 101 and len(lines) == 1 and 'cannot write' in lines[0],
                  '%s on a full device: %d %r' % (args, p.returncode, lines))


def named_parameters():
    """--set and sweep --param take the tables' names beside the array form."""
    # A named record reads exactly like its entry's record at the end of the file.
    cases = [
        (['--set', 'noise_deviation=0.7'], '@A[151]=0.7;'),
        (['--set', 'window_width=0.5'], '@A[171]=0.5;'),
        (['--set', 'channel_type=3'], '@V[7]=3;'),
        (['--set', 'channel_type=26'], '@V[7]=26;'),          # the selector message, status 1
        (['--set', 'noise_deviation=x'], '@A[151]=x;'),       # bad value: message, status 1
        (['--set', 'noise_deviation=1E39'], '@A[151]=1E39;'), # too large: 205
    ]
    for args, record in cases:
        a = run(['c.ini'] + args, {'c.ini': SMALL})
        b = run(['c.ini'], {'c.ini': SMALL + record})
        check(a.out == b.out and a.status == b.status,
              '%s reads like the record %s (status %d vs %d)' % (args, record, a.status, b.status))
        check(a.err_lines()[:1] == b.err_lines()[:1],
              '%s: standard error %r vs %r' % (args, a.err_lines(), b.err_lines()))

    # Names are exact: a name the tables do not have is a typo on the command
    # line, refused with the nearest names, the table's among them.
    typo = run(['c.ini', '--set', 'Noise_deviation=0.7'], {'c.ini': SMALL})
    check(typo.status == 2 and typo.out == b'' and
          'the nearest known names are noise_deviation' in typo.err,
          'a name in the wrong case is refused with the right one: %d %r' % (typo.status, typo.err))

    # The records carry the named values that were set, and only then.
    plain = json.loads(run(['c.ini', '--format', 'json'], {'c.ini': SMALL}).out)
    check('named' not in plain, 'no named field without names: %s' % list(plain.keys()))
    j = json.loads(run(['c.ini', '--format', 'json', '--set', 'noise_deviation=0.75',
                        '--set', 'channel_type=1'], {'c.ini': SMALL}).out)
    check(j.get('named') == {'noise_deviation': 0.75, 'channel_type': 1},
          'json named values: %r' % j.get('named'))
    check(list(j.keys())[-1] == 'named', 'named is the last field')
    same = json.loads(run(['c.ini', '--format', 'json', '--set', 'A[151]=0.75'],
                          {'c.ini': SMALL}).out)
    for k in ['blocks', 'symbol_errors', 'word_errors', 'refusals']:
        check(j[k] == same[k], 'named and array forms count alike: %s' % k)
    r = run(['c.ini', '--format', 'csv', '--set', 'noise_deviation=0.75'], {'c.ini': SMALL})
    rows = list(csv.reader(io.StringIO(r.out.decode())))
    check(rows[0][-1] == 'named' and rows[1][-1] == 'noise_deviation:0.75',
          'csv named column: %r %r' % (rows[0][-1:], rows[1][-1:]))
    csv_plain = run(['c.ini', '--format', 'csv'], {'c.ini': SMALL})
    check('named' not in csv_plain.out.decode().split('\n')[0], 'no named column without names')

    # check shows the entry and its name.
    c = run(['check', 'c.ini', '--set', 'noise_deviation=0.7'], {'c.ini': SMALL})
    lines = c.out.decode('utf-8').split('\n')
    check('--set: A[151] (noise_deviation) = 0.7 (replaces line 1)' in lines,
          'check shows both forms: %r' % [l for l in lines if l.startswith('--set')])

    # sweep --param by name gives the rows of the array form.
    args = ['--values', '0.5,0.7', '--max-blocks', '500']
    by_name = run(['sweep', 'c.ini', '--param', 'noise_deviation'] + args, {'c.ini': SMALL})
    by_entry = run(['sweep', 'c.ini', '--param', 'A[151]'] + args, {'c.ini': SMALL})
    strip = lambda out: [row[:-1] for row in csv.reader(io.StringIO(out.decode()))]
    def counts(out):
        rows = list(csv.reader(io.StringIO(out.decode())))
        keep = [i for i, h in enumerate(rows[0])
                if h not in ('seconds', 'blocks_per_second', 'command_line')]
        return [[row[i] for i in keep] for row in rows]
    check(by_name.status == 0 and counts(by_name.out) == counts(by_entry.out),
          'sweep --param noise_deviation = --param A[151]: %d %r' % (by_name.status, by_name.err))
    ebn0 = run(['sweep', 'c.ini', '--param', 'noise_deviation', '--ebn0', '3',
                '--max-blocks', '500'], {'c.ini': SMALL})
    check(ebn0.status == 0, '--ebn0 goes with --param noise_deviation: %r' % ebn0.err)
    with tempfile.TemporaryDirectory(prefix='chansim-named-jobs-') as work:
        with open(os.path.join(work, 'c.ini'), 'w') as f:
            f.write(SMALL)
        subprocess.run([PROGRAM, 'sweep', 'c.ini', '--param', 'M', '--values', '100',
                        '--set', 'noise_deviation=0.7', '--jobs', 'j'], cwd=work,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        with open(os.path.join(work, 'j', 'points', os.listdir(os.path.join(work, 'j', 'points'))[0])) as f:
            point = f.read()
        check('@A[151]=0.7;' in point, 'a job point file holds the array form: %r' % point[-60:])


def one_line_errors():
    """With a machine format, and in sweeps, merges and job runs, an error of
    the configuration is one UTF-8 line naming the file, the line, the record
    and the reason, with status 1 and no key wait; text mode keeps its
    messages."""
    bad_value = SMALL.replace('@A[151]=0.5;', '@A[151]=0.5;\r\n@A[1]=zz;')
    bad_name = SMALL.replace('@A[151]=0.5;', '@A[151]=0.5;\r\n\r\n@A[300]=1;')
    dims = SMALL.replace('@JU=16;', '@JU=15;')
    value_line = 'chansim: c.ini line 2: "A[1]" = "zz": not a valid number (status 1)\n'
    name_line = 'chansim: c.ini line 3: "A[300]": not a valid entry of V, A or B (status 1)\n'
    cases = [
        (['c.ini', '--format', 'json'], bad_value, value_line),
        (['c.ini', '--format', 'csv'], bad_name, name_line),
        (['c.ini', '--format', 'json', '--set', 'A[2]=1x'], SMALL,
         'chansim: --set: "A[2]" = "1x": not a valid number (status 1)\n'),
        (['c.ini', '--format', 'json'], dims,
         'chansim: c.ini: code dimensions NS = 4, JU = 15, code type V[2] = 1: refused by the '
         'checks (status 1)\n'),
        (['sweep', 'c.ini', '--ebn0', '1,2'], bad_value, value_line),
        (['sweep', 'c.ini', '--ebn0', '1,2', '--format', 'json'], bad_name, name_line),
        (['c.ini', '--blocks', '1:10', '--counts', 'k.json'], bad_value, value_line),
        (['c.ini', '--format', 'json', '--set', 'V[7]=99'], SMALL,
         'chansim: c.ini: selector V[7] = 99: no model of the program takes this value '
         '(status 1)\n'),
        (['none.ini', '--format', 'csv'], SMALL,
         'chansim: file not open: none.ini: No such file or directory (status 103)\n'),
    ]
    with tempfile.TemporaryDirectory(prefix='chansim-cli-') as work:
        for args, config, want in cases:
            with open(os.path.join(work, 'c.ini'), 'w') as f:
                f.write(config)
            # Standard input stays open and empty: a key wait would hang.
            p = subprocess.Popen([PROGRAM] + args, cwd=work, stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            try:
                out, err = p.communicate(timeout=20)
            except subprocess.TimeoutExpired:
                p.kill()
                out, err = p.communicate()
            status = int(want[want.rindex('status ') + 7:-2])
            check(p.returncode == status and err == want.encode() and out == b'',
                  '%s: status %s, %r, %r' % (args, p.returncode, err, out[:80]))
        # A merge reads its configuration again: the same line.
        with open(os.path.join(work, 'c.ini'), 'w') as f:
            f.write(SMALL)
        for blocks, name in [('1:1000', 'a.json'), ('1001:2000', 'b.json')]:
            subprocess.run([PROGRAM, 'c.ini', '--blocks', blocks, '--counts', name], cwd=work,
                           stdin=subprocess.DEVNULL, capture_output=True, check=True)
        with open(os.path.join(work, 'bad.ini'), 'w') as f:
            f.write(bad_value)
        p = subprocess.run([PROGRAM, 'merge', 'a.json', 'b.json', '--config', 'bad.ini',
                            '--format', 'json'], cwd=work, stdin=subprocess.PIPE,
                           capture_output=True, timeout=20)
        check(p.returncode == 1 and p.stdout == b'' and
              p.stderr == value_line.replace('c.ini', 'bad.ini').encode(),
              'merge: %d %r' % (p.returncode, p.stderr))
    # Text mode: the message on the console in code page 866, status 1.
    r = run(['c.ini'], {'c.ini': bad_value})
    check(r.status == 1 and 'Направильно задано значение параметра : A[1]'.encode('cp866') in r.out
          and r.err == '', 'text mode keeps its message: %d %r %r' % (r.status, r.out[-80:], r.err))


GROUPS = {f.__name__: f for f in [config_and_set, bad_arguments, command_line_typos,
                                  help_and_version, quiet_and_text, batch_means_records,
                                  json_record, csv_record, interrupt, progress, check_command,
                                  check_agrees, warnings_and_summary, named_stops, noise_normal,
                                  long_run_notice, unwritable_output, named_parameters,
                                  one_line_errors]}


def main():
    global PROGRAM
    PROGRAM = os.path.abspath(sys.argv[1])
    GROUPS[sys.argv[2]]()
    if FAILURES:
        print('%d failures' % len(FAILURES))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
