#!/usr/bin/env python3
"""Whole-program tests of the satvis command line.

usage: run_cli.py SATVIS TESTS_SATVIS_DIR

Runs the built program in scratch folders on the orbit fixtures of
tables/ (low, elliptic, diagnostic) and on the shipped examples, and checks:
  - --table writes exactly the bytes of the menu's report for every table
    (the expected files of tables/, which the menu tests pin), to a file
    and to standard output, by name and by menu line;
  - CSV and JSON carry the same rows: as many, the same visibility, the
    same times, and values that the report's 7-digit rounding turns into
    the report's digits; --azimuth north-east turns azimuths and azimuth
    rates;
  - passes: the zones of the zone table, culminations against a fine scan
    of the independent double-precision model (physics.py), the three
    formats alike, and the pinned text of the shipped examples;
  - plot: SVG and PNG pictures, one per pass with --all-passes, and a clear
    message without gnuplot;
  - bad input: one line on standard error, the status, no file left.
Prints one line per check group and exits 1 if any failed."""

import csv
import io
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
from decimal import Decimal, ROUND_HALF_UP

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tables'))
import physics  # noqa: E402

TABLES = ['zones', 'range', 'azel', 'rates', 'range-diff', 'rate-diff']
FAILURES = []


def fail(group, message):
    FAILURES.append('%s: %s' % (group, message))


def run(satvis, args, cwd, env=None, stdin=b''):
    e = dict(os.environ)
    e.pop('TERM', None)
    if env:
        e.update(env)
    r = subprocess.run([satvis] + args, cwd=cwd, input=stdin, capture_output=True, timeout=120,
                       env=e)
    return r.returncode, r.stdout, r.stderr


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def report_digits(x):
    """The report's text of a float: 7 significant digits, halves away from zero."""
    d = Decimal(f32(x))
    if d == 0:
        return Decimal(0)
    exponent = d.copy_abs().adjusted()  # power of ten of the first digit
    return d.quantize(Decimal(1).scaleb(exponent - 6), rounding=ROUND_HALF_UP)


def report_rows(data):
    """The rows of a report below its header: (time text, [value texts] or None)."""
    lines = data.decode('cp866').split('\r\n')[:-1]
    rows = []
    for line in lines:
        items = line.split()
        if not items:
            continue
        try:
            float(items[0])
        except ValueError:
            continue
        if 'Нет видимости' in line:
            rows.append((items[0], None))
        else:
            rows.append((items[0], items[1:]))
    return rows


def same_number(shown, value):
    return Decimal(shown) == report_digits(value)


# ---------------------------------------------------------------------------
def check_report_bytes(satvis, tables_dir, work):
    group = 'report bytes'
    for case in ['low', 'elliptic']:
        orbita = os.path.join(tables_dir, case, 'orbita.dat')
        for k, name in enumerate(TABLES, 1):
            with open(os.path.join(tables_dir, case, 'expected', 'table%d.txt' % k), 'rb') as f:
                want = f.read()
            # by name into a file whose name is longer than the menu's 12 characters
            out = 'a report name longer than twelve.txt'
            status, stdout, stderr = run(satvis, ['--orbit', orbita, '--table', name, '--out', out],
                                         work)
            path = os.path.join(work, out)
            got = open(path, 'rb').read() if os.path.exists(path) else None
            if status != 0 or got != want or stdout or stderr:
                fail(group, '%s table %s: status %d, %s' % (case, name, status,
                                                            'same bytes' if got == want else 'bytes differ'))
            # by menu line to standard output, with --progress (not a terminal: no line)
            status, stdout, stderr = run(satvis, ['--orbit', orbita, '--table', str(k), '--out', '-',
                                                  '--progress'], work)
            if status != 0 or stdout != want or stderr:
                fail(group, '%s table %d to standard output differs (status %d, stderr %r)'
                     % (case, k, status, stderr[:200]))
            leftovers = [n for n in os.listdir(work) if n.startswith('.')]
            if leftovers:
                fail(group, 'temporary files left: %r' % leftovers)
            os.remove(path)
    # --orbit defaults to orbita.dat in the working folder
    shutil.copy(os.path.join(tables_dir, 'low', 'orbita.dat'), os.path.join(work, 'orbita.dat'))
    status, stdout, _ = run(satvis, ['--table', 'zones'], work)
    with open(os.path.join(tables_dir, 'low', 'expected', 'table1.txt'), 'rb') as f:
        if status != 0 or stdout != f.read():
            fail(group, 'the default orbita.dat is not the one read')
    os.remove(os.path.join(work, 'orbita.dat'))


def check_data_formats(satvis, tables_dir, work):
    group = 'csv and json'
    for case in ['low', 'elliptic']:
        orbita = os.path.join(tables_dir, case, 'orbita.dat')
        for k, name in enumerate(TABLES, 1):
            with open(os.path.join(tables_dir, case, 'expected', 'table%d.txt' % k), 'rb') as f:
                report = f.read()
            # the report's convention, to compare with its digits
            s1, out_csv, _ = run(satvis, ['--orbit', orbita, '--table', name, '--format', 'csv',
                                          '--azimuth', 'north-west'], work)
            s2, out_json, _ = run(satvis, ['--orbit', orbita, '--table', name, '--format', 'json',
                                           '--azimuth', 'north-west'], work)
            if s1 != 0 or s2 != 0:
                fail(group, '%s %s: status %d, %d' % (case, name, s1, s2))
                continue
            rows = list(csv.reader(io.StringIO(out_csv.decode('utf-8'))))
            header, rows = rows[0], rows[1:]
            # CSV marks the azimuth columns of the north-west convention
            marked = [c for c in header if c.endswith('_nw')]
            if marked != [c for c in header if 'azimuth' in c]:
                fail(group, '%s %s: north-west CSV header %r' % (case, name, header))
            header = [c[:-3] if c.endswith('_nw') else c for c in header]
            document = json.loads(out_json.decode('utf-8'))
            if document['azimuth'] != 'north-west':
                fail(group, '%s %s: JSON azimuth %r' % (case, name, document['azimuth']))
            if document['columns'] != header or document['number'] != k or document['table'] != name:
                fail(group, '%s %s: JSON head %r against CSV header %r' % (case, name, document, header))
            objects = document['rows']
            if len(objects) != len(rows):
                fail(group, '%s %s: %d JSON rows, %d CSV rows' % (case, name, len(objects), len(rows)))
                continue
            for row, obj in zip(rows, objects):
                for column, text in zip(header, row):
                    value = obj[column]
                    if (text == '') != (value is None) or (text != '' and f32(float(text)) != f32(value)):
                        fail(group, '%s %s: CSV %r and JSON %r differ' % (case, name, row, obj))
                        break
            if k == 1:
                zones = [line.split() for line in report.decode('cp866').split('\r\n')[3:-1]]
                zones = [z for z in zones if len(z) == 4]
                if len(zones) != len(rows):
                    fail(group, '%s zones: %d rows, report %d' % (case, len(rows), len(zones)))
                for z, row in zip(zones, rows):
                    if z[0] != row[0] or not all(same_number(a, float(b)) for a, b in zip(z[1:], row[1:])):
                        fail(group, '%s zones: row %r, report %r' % (case, row, z))
                continue
            shown = report_rows(report)
            if len(shown) != len(rows):
                fail(group, '%s %s: %d rows, report %d' % (case, name, len(rows), len(shown)))
                continue
            bad = 0
            for (t, values), row in zip(shown, rows):
                visible = row[-1] == '1'
                ok = same_number(t, float(row[0])) and (values is not None) == visible
                if ok and visible:
                    ok = all(same_number(a, float(b)) for a, b in zip(values, row[1:-1]))
                    ok = ok and len(values) == len(row) - 2
                elif ok:
                    ok = all(v == '' for v in row[1:-1])
                if not ok:
                    bad += 1
                    if bad <= 3:
                        fail(group, '%s %s: row %r, report %r %r' % (case, name, row, t, values))
            # north-east (the default, and asked for): the azimuth turned,
            # the azimuth rate of the other sign, the column names plain
            if k in (3, 4):
                s3, out_ne, _ = run(satvis, ['--orbit', orbita, '--table', name, '--format', 'csv',
                                             '--azimuth', 'north-east'], work)
                s4, out_default, _ = run(satvis, ['--orbit', orbita, '--table', name, '--format', 'csv'], work)
                if s4 != 0 or out_default != out_ne:
                    fail(group, '%s %s: the default CSV is not the north-east one' % (case, name))
                s5, json_default, _ = run(satvis, ['--orbit', orbita, '--table', name, '--format', 'json'], work)
                if s5 != 0 or json.loads(json_default.decode('utf-8'))['azimuth'] != 'north-east':
                    fail(group, '%s %s: the default JSON is not north-east' % (case, name))
                ne = list(csv.reader(io.StringIO(out_ne.decode('utf-8'))))
                if ne[0] != header:
                    fail(group, '%s %s: north-east CSV header %r' % (case, name, ne[0]))
                ne = ne[1:]
                for row, turned in zip(rows, ne):
                    if row[-1] != '1':
                        continue
                    a, b = f32(float(row[1])), f32(float(turned[1]))
                    want = f32(-a) if k == 4 else (0.0 if a == 0 else f32(360.0 - a))
                    if s3 != 0 or f32(b) != want or turned[2] != row[2]:
                        fail(group, '%s %s north-east: %r from %r' % (case, name, turned, row))
                        break


def check_passes(satvis, tables_dir, work):
    group = 'passes'
    for case in ['low', 'elliptic']:
        orbita = os.path.join(tables_dir, case, 'orbita.dat')
        o = physics.read_orbita(orbita)
        status, out, err = run(satvis, ['passes', '--orbit', orbita, '--format', 'json',
                                        '--azimuth', 'north-west'], work)
        if status != 0:
            fail(group, '%s: status %d %r' % (case, status, err))
            continue
        document = json.loads(out.decode('utf-8'))
        if document['azimuth'] != 'north-west':
            fail(group, '%s: JSON azimuth %r' % (case, document['azimuth']))
        passes = document['passes']
        with open(os.path.join(tables_dir, case, 'expected', 'table1.txt'), 'rb') as f:
            zones = [line.split() for line in f.read().decode('cp866').split('\r\n')[3:-1]]
        zones = [z for z in zones if len(z) == 4]
        if len(passes) != len(zones) or document['never_rises']:
            fail(group, '%s: %d passes, %d zones' % (case, len(passes), len(zones)))
            continue
        for p, z in zip(passes, zones):
            keys = ['number', 'entry_time', 'entry_azimuth', 'culmination_time', 'max_elevation',
                    'culmination_azimuth', 'culmination_range', 'exit_time', 'exit_azimuth',
                    'duration', 'never_leaves_view']
            if list(p.keys()) != keys:
                fail(group, '%s: fields %r' % (case, list(p.keys())))
                break
            if p['entry_time'] is None:  # a zone in progress at the start of the window
                if float(z[1]) >= o['zone_start']:
                    fail(group, '%s pass %d: entry null but it lies in the window' % (case, p['number']))
            elif not same_number(z[1], p['entry_time']):
                fail(group, '%s pass %d: entry %r, zone table %s' % (case, p['number'], p['entry_time'], z[1]))
            if p['exit_time'] is not None and not same_number(z[2], p['exit_time']):
                fail(group, '%s pass %d: exit %r, zone table %s' % (case, p['number'], p['exit_time'], z[2]))
            if p['culmination_time'] is None:
                continue
            # A fine scan of the independent model over the zone (0.1 s steps
            # near the top): the same highest elevation within 0.005 deg; its
            # time within the tolerance plus the span of the flat top where
            # the elevation changes by less than 1e-4 deg.
            tilt = o['tilt']
            entry, exit_ = float(z[1]), float(z[2])
            coarse = max(((physics.elevation(o, entry + k * 10.0, tilt), entry + k * 10.0)
                          for k in range(int((exit_ - entry) / 10.0) + 1)))
            lo, hi = coarse[1] - 10.0, coarse[1] + 10.0
            fine = max((physics.elevation(o, lo + k * 0.1, tilt), lo + k * 0.1)
                       for k in range(int((hi - lo) / 0.1) + 1))
            top_el, top_t = math.degrees(fine[0]), fine[1]
            flat = [t for el, t in ((math.degrees(physics.elevation(o, top_t + k * 0.1, tilt)),
                                     top_t + k * 0.1) for k in range(-600, 601))
                    if el > top_el - 1e-4]
            slack = o['zone_tolerance'] + 0.2
            if abs(p['max_elevation'] - top_el) > 0.005:
                fail(group, '%s pass %d: max elevation %r, model %r' % (case, p['number'], p['max_elevation'], top_el))
            if not (min(flat) - slack <= p['culmination_time'] <= max(flat) + slack):
                fail(group, '%s pass %d: culmination at %r, model top at %r..%r'
                     % (case, p['number'], p['culmination_time'], min(flat), max(flat)))
            az = math.degrees(physics.azimuth(o, p['culmination_time'], tilt))
            if abs((p['culmination_azimuth'] - az + 180) % 360 - 180) > 0.01:
                fail(group, '%s pass %d: culmination azimuth %r, model %r' % (case, p['number'], p['culmination_azimuth'], az))
            rng = physics.slant_range(o, p['culmination_time'])
            if abs(p['culmination_range'] - rng) > 0.1:
                fail(group, '%s pass %d: range %r, model %r' % (case, p['number'], p['culmination_range'], rng))
            expected_duration = (p['exit_time'] if p['exit_time'] is not None else document['to']) - \
                (p['entry_time'] if p['entry_time'] is not None else document['from'])
            if abs(p['duration'] - expected_duration) > 1e-3 * max(1.0, expected_duration):
                fail(group, '%s pass %d: duration %r' % (case, p['number'], p['duration']))
        # CSV: the same values; north-east: azimuths turned
        s1, out_csv, _ = run(satvis, ['passes', '--orbit', orbita, '--format', 'csv',
                                      '--azimuth', 'north-west'], work)
        s2, out_ne, _ = run(satvis, ['passes', '--orbit', orbita, '--format', 'json'], work)
        s3, csv_ne, _ = run(satvis, ['passes', '--orbit', orbita, '--format', 'csv'], work)
        rows = list(csv.DictReader(io.StringIO(out_csv.decode('utf-8'))))
        # north-west CSV: the azimuth columns marked; the default north-east
        # CSV with the plain names, the JSON naming its convention
        rows = [{(k[:-3] if k.endswith('_nw') else k): v for k, v in row.items()} for row in rows]
        wanted = 'number,entry_time,entry_azimuth%s,culmination_time,max_elevation,culmination_azimuth%s,' \
                 'culmination_range,exit_time,exit_azimuth%s,duration,never_leaves_view'
        if out_csv.decode('utf-8').split('\n')[0] != wanted % ('_nw', '_nw', '_nw') or s3 != 0 \
                or csv_ne.decode('utf-8').split('\n')[0] != wanted % ('', '', ''):
            fail(group, '%s: CSV headers %r %r' % (case, out_csv[:200], csv_ne[:200]))
        if json.loads(out_ne.decode('utf-8'))['azimuth'] != 'north-east':
            fail(group, '%s: the default JSON is not north-east' % case)
        turned = json.loads(out_ne.decode('utf-8'))['passes']
        if s1 != 0 or s2 != 0 or len(rows) != len(passes):
            fail(group, '%s: csv status %d, %d rows' % (case, s1, len(rows)))
            continue
        for p, row, ne in zip(passes, rows, turned):
            for key, value in p.items():
                if key == 'never_leaves_view':
                    if row[key] != ('1' if value else '0'):
                        fail(group, '%s: csv %s %r' % (case, key, row[key]))
                elif (value is None) != (row[key] == '') or (value is not None and f32(float(row[key])) != f32(value)):
                    fail(group, '%s: csv %s %r, json %r' % (case, key, row[key], value))
                if key.endswith('azimuth') and value is not None:
                    want = 0.0 if value == 0 else f32(360.0 - f32(value))
                    if f32(ne[key]) != want:
                        fail(group, '%s: north-east %s %r from %r' % (case, key, ne[key], value))
                elif ne[key] != value:
                    fail(group, '%s: north-east changes %s' % (case, key))
    # a window that cuts a pass: times outside it are null (the exit is
    # found again from another start of the boundary search, so within its
    # tolerance of 0.1 s twice)
    orbita = os.path.join(tables_dir, 'low', 'orbita.dat')
    status, out, _ = run(satvis, ['passes', '--orbit', orbita, '--format', 'json'], work)
    first = json.loads(out.decode('utf-8'))['passes'][1]
    middle = (first['entry_time'] + first['exit_time']) / 2
    status, out, _ = run(satvis, ['passes', '--orbit', orbita, '--format', 'json', '--from',
                                  repr(round(middle)), '--to', repr(round(first['exit_time']) + 3000)], work)
    cut = json.loads(out.decode('utf-8'))['passes']
    if status != 0 or not cut or cut[0]['entry_time'] is not None or cut[0]['entry_azimuth'] is not None \
            or abs(cut[0]['exit_time'] - first['exit_time']) > 0.2:
        fail(group, 'a window from inside a pass: %r' % (cut[:1],))


def check_examples(satvis, examples_dir, work):
    """Every example folder (the shipped one and its subfolders) prints what
    its expected/ folder holds: tableK.txt from --table K, passes.txt from
    passes, exactly."""
    group = 'examples'
    folders = [examples_dir] + [os.path.join(examples_dir, n) for n in sorted(os.listdir(examples_dir))]
    checked = 0
    for folder in folders:
        expected = os.path.join(folder, 'expected')
        if not os.path.isfile(os.path.join(folder, 'orbita.dat')) or not os.path.isdir(expected):
            continue
        # run in a copy of the folder, as the README does in the folder itself
        shutil.copy(os.path.join(folder, 'orbita.dat'), os.path.join(work, 'orbita.dat'))
        for name in sorted(os.listdir(expected)):
            args = ['passes'] if name == 'passes.txt' else ['--table', name[len('table'):-len('.txt')]]
            status, out, err = run(satvis, args, work)
            with open(os.path.join(expected, name), 'rb') as f:
                want = f.read()
            checked += 1
            if status != 0 or out != want:
                fail(group, '%s %s: status %d %r, output differs' % (os.path.basename(folder), name,
                                                                     status, err[:200]))
    if checked < 8:
        fail(group, 'only %d expected files found under %s' % (checked, examples_dir))
    # the geostationary satellite never leaves view: one pass without entry
    # and exit; its zone table says why it has no zone
    geo = os.path.join(examples_dir, 'geostationary', 'orbita.dat')
    status, out, _ = run(satvis, ['passes', '--orbit', geo, '--format', 'json'], work)
    passes = json.loads(out.decode('utf-8'))['passes'] if status == 0 else []
    if len(passes) != 1 or not passes[0]['never_leaves_view'] or passes[0]['entry_time'] is not None \
            or passes[0]['exit_time'] is not None or passes[0]['duration'] != 86400:
        fail(group, 'geostationary passes: status %d %r' % (status, passes))
    status, out, err = run(satvis, ['--orbit', geo, '--table', 'zones', '--out', 'geo.txt'], work)
    if status != 1 or b'never leaves view' not in err or os.path.exists(os.path.join(work, 'geo.txt')):
        fail(group, 'geostationary zone table: status %d %r' % (status, err))
    # the same satellite from the other side of the Earth never rises
    with open(geo, 'rb') as f:
        lines = f.read().split(b'\r\n')
    lines[19] = b'-144.0'
    hidden = os.path.join(work, 'hidden.dat')
    with open(hidden, 'wb') as f:
        f.write(b'\r\n'.join(lines))
    s1, text, _ = run(satvis, ['passes', '--orbit', hidden, '--out', 'hidden.txt'], work)
    s2, out, _ = run(satvis, ['passes', '--orbit', hidden, '--format', 'json'], work)
    s3, _, err = run(satvis, ['plot', '--orbit', hidden, '--all-passes', '.'], work)
    document = json.loads(out.decode('utf-8')) if s2 == 0 else {}
    written = open(os.path.join(work, 'hidden.txt'), 'rb').read() if s1 == 0 else b''
    if s1 != 0 or b'does not rise above the lowest elevation' not in written or text \
            or document.get('passes') != [] or document.get('never_rises') is not True \
            or s3 != 2 or b'nothing to draw' not in err:
        fail(group, 'never rises: status %d %d %d, %r %r' % (s1, s2, s3, written, document))


def check_plots(satvis, tables_dir, work):
    group = 'plot'
    orbita = os.path.join(tables_dir, 'low', 'orbita.dat')
    status, out, err = run(satvis, ['plot', '--orbit', orbita, '--pass', '1', '--out', 'one.svg'], work)
    svg = os.path.join(work, 'one.svg')
    if status != 0 or not os.path.exists(svg) or b'<svg' not in open(svg, 'rb').read(2000):
        fail(group, 'svg: status %d %r' % (status, err))
    status, out, err = run(satvis, ['plot', '--orbit', orbita, '--pass', '1', '--out', 'one.png'], work)
    png = os.path.join(work, 'one.png')
    if status != 0 or not os.path.exists(png) or open(png, 'rb').read(8) != b'\x89PNG\r\n\x1a\n':
        fail(group, 'png: status %d %r' % (status, err))
    os.mkdir(os.path.join(work, 'all'))
    status, out, err = run(satvis, ['plot', '--orbit', orbita, '--all-passes', 'all'], work)
    _, listed, _ = run(satvis, ['passes', '--orbit', orbita, '--format', 'json'], work)
    count = len(json.loads(listed.decode('utf-8'))['passes'])
    made = sorted(os.listdir(os.path.join(work, 'all')))
    if status != 0 or made != sorted('pass-%d.svg' % k for k in range(1, count + 1)):
        fail(group, '--all-passes: status %d, %r for %d passes' % (status, made, count))
    # without gnuplot on the path: one clear line, status 2, no picture
    status, out, err = run(satvis, ['plot', '--orbit', orbita, '--pass', '1', '--out', 'none.svg'],
                           work, env={'PATH': '/nonexistent'})
    if status != 2 or err.count(b'\n') != 1 or b'gnuplot is not installed' not in err \
            or os.path.lexists(os.path.join(work, 'none.svg')) or \
            any(n.startswith('.') for n in os.listdir(work)):
        fail(group, 'without gnuplot: status %d, %r' % (status, err))


# Bad input: arguments, status, a text standard error must hold (one line),
# files that must not exist afterwards. {low} is the low orbit fixture.
BAD = [
    (['--table', 'elevation', '--orbit', '{low}', '--out', 'x.txt'], 2, "unknown table 'elevation'", ['x.txt']),
    (['--table', '7', '--orbit', '{low}'], 2, "unknown table '7'", []),
    (['--table', 'zones', '--orbit', '{low}', '--format', 'xml', '--out', 'x.txt'], 2, "'xml' is not report", ['x.txt']),
    (['--table', 'azel', '--orbit', '{low}', '--azimuth', 'north-east'], 2, 'needs --format csv or json', []),
    (['--table', 'azel', '--orbit', '{low}', '--azimuth', 'south'], 2, "'south' is neither", []),
    (['--orbit', '{low}', '--out', 'x.txt'], 2, 'need --table', ['x.txt']),
    (['--table', 'zones', '--orbit', 'missing.dat', '--out', 'x.txt'], 2, 'missing.dat', ['x.txt']),
    (['--orbit', 'missing.dat'], 2, 'missing.dat', []),  # the menu on another file
    (['--table', 'zones', '--orbit', '{low}', '--out', 'no/such/folder/x.txt'], 2,
     'cannot create the output file no/such/folder/x.txt', []),
    (['--table', 'zones', '--orbit', '{low}', '--out', 'sub'], 2, 'cannot create the output file sub', []),
    (['--table', 'zones', '--orbit', '{low}', '--bogus'], 2, '--bogus', []),
    (['passes', '--orbit', '{low}', '--from', '5000', '--to', '100', '--out', 'p.txt'], 2,
     '--from 5000 is not before --to 100', ['p.txt']),
    (['passes', '--orbit', '{low}', '--from', 'noon'], 2, "'noon' is not a time in seconds", []),
    (['passes', '--orbit', '{low}', '--from', '1e9'], 2, 'is not before --to', []),
    (['passes', '--orbit', '{low}', '--format', 'report'], 2, "'report' is not text, csv or json", []),
    (['plot', '--orbit', '{low}', '--pass', '99', '--out', 'p.svg'], 2, '--pass 99 does not exist', ['p.svg']),
    (['plot', '--orbit', '{low}', '--pass', '0', '--out', 'p.svg'], 2, 'is not a pass number', ['p.svg']),
    (['plot', '--orbit', '{low}', '--pass', '1', '--out', 'p.pdf'], 2, 'does not end in .svg or .png', ['p.pdf']),
    (['plot', '--orbit', '{low}', '--pass', '1'], 2, 'give either --pass N', []),
    (['plot', '--orbit', '{low}', '--all-passes', 'nofolder'], 2, 'nofolder is not a folder', []),
    # messages that name the option and the reason
    (['--table', '', '--orbit', '{low}'], 2, "--table: unknown table ''", []),
    (['--table', 'azel', '--orbit', '{low}', 'passes', '--out', 'p.txt'], 2,
     "passes: --table stands before 'passes', where the options of the menu and of --table go",
     ['p.txt']),
    (['--orbit', '{low}', 'passes', '--out', 'p.txt'], 2, "passes: --orbit stands before 'passes'",
     ['p.txt']),
    (['--out', 'x.txt', 'plot', '--orbit', '{low}', '--pass', '1', '--out', 'p.svg'], 2,
     "plot: --out stands before 'plot'", ['x.txt', 'p.svg']),
    (['--table', 'azel', '--orbit', '{low}', '--out', ''], 2,
     '--out: an empty name is not a file name (- is standard output)', []),
    (['passes', '--orbit', '{low}', '--out', ''], 2,
     '--out: an empty name is not a file name (- is standard output)', []),
    (['plot', '--orbit', '{low}', '--pass', '1', '--out', ''], 2,
     '--out: an empty name is not a file name', []),
    (['plot', '--orbit', '{low}', '--all-passes', ''], 2,
     '--all-passes: an empty name is not a folder name', []),
    # the zone search cannot go on: status 1, no output
    (['--table', 'zones', '--orbit', '{probe0}', '--out', 'z.txt'], 1, 'probe step (line 50) is too small', ['z.txt']),
    (['passes', '--orbit', '{probe0}', '--out', 'z.txt'], 1, 'probe step (line 50) is too small', ['z.txt']),
]


def check_bad_input(satvis, tables_dir, work):
    group = 'bad input'
    low = os.path.join(tables_dir, 'low', 'orbita.dat')
    # the low orbit, always in view, with a probe step of 0
    with open(low, 'rb') as f:
        lines = f.read().split(b'\r\n')
    lines[49] = b'0'
    lines[54] = b'-90'
    probe0 = os.path.join(work, 'probe0.dat')
    with open(probe0, 'wb') as f:
        f.write(b'\r\n'.join(lines))
    os.makedirs(os.path.join(work, 'sub'), exist_ok=True)
    for args, want_status, text, absent in BAD:
        args = [a.format(low=low, probe0=probe0) for a in args]
        status, out, err = run(satvis, args, work)
        message = err.decode('utf-8', 'replace')
        if status != want_status or text not in message or message.count('\n') != 1:
            fail(group, '%r: status %d, stderr %r' % (args, status, message))
        for name in absent:
            if os.path.lexists(os.path.join(work, name)):
                fail(group, '%r left %s' % (args, name))
        if any(n.startswith('.') for n in os.listdir(work)):
            fail(group, '%r left a temporary file' % (args,))
    # a second zone whose entry lies before the first zone's exit (an inclined
    # geostationary orbit with a short gap that the probe step walks over):
    # the zone table and the pass list stop, status 1
    geo = os.path.join(tables_dir, '..', 'cases', '_fixtures', 'geostationary.dat')
    with open(geo, 'rb') as f:
        lines = f.read().split(b'\r\n')
    lines[7], lines[45], lines[49], lines[54] = b'10.0', b'150000.0', b'4300.0', b'15.95'
    with open(os.path.join(work, 'inclined.dat'), 'wb') as f:
        f.write(b'\r\n'.join(lines))
    for args in (['--table', 'zones'], ['--table', 'zones', '--format', 'csv'], ['passes']):
        command = args[:1] if args[0] == 'passes' else []
        options = args[1:] if command else args
        status, out, err = run(satvis, command + ['--orbit', 'inclined.dat', '--out', 'z.txt'] +
                               options, work)
        if status != 1 or err.decode() != ('satvis: the zone search cannot go on: it found a zone '
                                           'out of order (an exit before its entry, or before the '
                                           'previous zone\'s exit)\n') or \
                os.path.exists(os.path.join(work, 'z.txt')):
            fail(group, 'second zone out of order, %r: status %d, %r' % (args, status, err))
    os.remove(os.path.join(work, 'inclined.dat'))
    # the diagnostic stop of the zone search: its texts on standard error, status 1
    diagnostic = os.path.join(tables_dir, 'diagnostic', 'orbita.dat')
    status, out, err = run(satvis, ['--orbit', diagnostic, '--table', 'zones', '--out', 'd.txt'], work)
    if status != 1 or 'R2CADA' not in err.decode('cp866') or out or \
            os.path.exists(os.path.join(work, 'd.txt')):
        fail(group, 'diagnostic stop: status %d, %r' % (status, err[:200]))
    # an existing output is replaced only when the new one is complete
    keep = os.path.join(work, 'keep.txt')
    with open(keep, 'wb') as f:
        f.write(b'old')
    run(satvis, ['--orbit', probe0, '--table', 'zones', '--out', 'keep.txt'], work)
    if open(keep, 'rb').read() != b'old':
        fail(group, 'a failed calculation replaced the existing output')


def check_progress(satvis, tables_dir, work):
    """--progress with standard error on a terminal: a line rewritten in place
    up to 100 %, ended by a line end; the output bytes unchanged."""
    import pty
    group = 'progress'
    orbita = os.path.join(tables_dir, 'low', 'orbita.dat')
    master, slave = pty.openpty()
    r = subprocess.run([satvis, '--orbit', orbita, '--table', 'range', '--out', 'r.txt',
                        '--progress'], cwd=work, stderr=slave, stdout=subprocess.DEVNULL,
                       stdin=subprocess.DEVNULL, timeout=60)
    os.close(slave)
    shown = b''
    while True:
        try:
            chunk = os.read(master, 4096)
        except OSError:
            break
        if not chunk:
            break
        shown += chunk
    os.close(master)
    with open(os.path.join(tables_dir, 'low', 'expected', 'table2.txt'), 'rb') as f:
        same = open(os.path.join(work, 'r.txt'), 'rb').read() == f.read()
    if r.returncode != 0 or not same or b'\rsatvis: table range   0 %' not in shown \
            or not shown.endswith(b'\rsatvis: table range 100 %\r\n'):
        fail(group, 'status %d, same bytes %s, shown %r' % (r.returncode, same, shown[-200:]))


def check_outputs(satvis, tables_dir, work):
    """A pipe is written in place (nothing to rename), and one with no reader
    does not outlast SIGTERM or Ctrl-C; a symbolic link to a file replaces
    the file it names and stays a link."""
    import threading
    group = 'outputs'
    orbita = os.path.join(tables_dir, 'low', 'orbita.dat')
    with open(os.path.join(tables_dir, 'low', 'expected', 'table1.txt'), 'rb') as f:
        want = f.read()
    fifo = os.path.join(work, 'pipe')
    os.mkfifo(fifo)
    got = []
    reader = threading.Thread(target=lambda: got.append(open(fifo, 'rb').read()))
    reader.start()
    status, _, err = run(satvis, ['--orbit', orbita, '--table', 'zones', '--out', 'pipe'], work)
    reader.join(30)
    import stat
    if status != 0 or got != [want] or not stat.S_ISFIFO(os.lstat(fifo).st_mode):
        fail(group, 'a pipe: status %d %r' % (status, err))
    # A pipe that no program reads: the output waits for a reader, and
    # SIGTERM or Ctrl-C ends that wait, the process ending by the signal.
    import signal
    import time
    nobody = os.path.join(work, 'nobody')
    os.mkfifo(nobody)
    for args in (['--orbit', orbita, '--table', 'zones', '--out', 'nobody'],
                 ['passes', '--orbit', orbita, '--out', 'nobody']):
        for sig in (signal.SIGTERM, signal.SIGINT):
            p = subprocess.Popen([satvis] + args, cwd=work, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            time.sleep(1.0)
            waiting = p.poll() is None
            p.send_signal(sig)
            try:
                _, err = p.communicate(timeout=20)
            except subprocess.TimeoutExpired:
                p.kill()
                _, err = p.communicate()
            if not waiting or p.returncode != -sig or err:
                fail(group, 'signal %d while %r waits for a reader: waiting %s, status %d %r'
                     % (sig, args, waiting, p.returncode, err))
    if not stat.S_ISFIFO(os.lstat(nobody).st_mode):
        fail(group, 'the pipe with no reader was replaced')
    os.remove(nobody)
    with open(os.path.join(work, 'real.txt'), 'wb') as f:
        f.write(b'old')
    os.symlink('real.txt', os.path.join(work, 'link'))
    status, _, err = run(satvis, ['--orbit', orbita, '--table', 'zones', '--out', 'link'], work)
    if status != 0 or not os.path.islink(os.path.join(work, 'link')) or \
            open(os.path.join(work, 'real.txt'), 'rb').read() != want or \
            any(n.startswith('.') for n in os.listdir(work)):
        fail(group, 'a link: status %d %r' % (status, err))


def check_inputs_kept(satvis, tables_dir, work):
    """An output that is one of the run's own inputs (under its own name,
    through a link or a hard link) is refused with status 2 and the input
    stays as it was: the orbit file of --table, passes and the menu's
    report."""
    group = 'inputs kept'
    with open(os.path.join(tables_dir, 'low', 'orbita.dat'), 'rb') as f:
        orbit = f.read()
    with open(os.path.join(work, 'orbita.dat'), 'wb') as f:
        f.write(orbit)
    os.symlink('orbita.dat', os.path.join(work, 'link.dat'))
    os.link(os.path.join(work, 'orbita.dat'), os.path.join(work, 'hard.dat'))
    for args, name in [(['--table', 'zones', '--out', 'orbita.dat'], 'orbita.dat'),
                       (['--table', 'range', '--format', 'csv', '--out', 'link.dat'], 'orbita.dat'),
                       (['--orbit', 'hard.dat', '--table', 'azel', '--out', 'orbita.dat'], 'hard.dat'),
                       (['passes', '--out', 'hard.dat'], 'orbita.dat')]:
        status, out, err = run(satvis, args, work)
        want = ('satvis: cannot create the output file %s: it is %s, an input of this run, which '
                'an output never replaces\n' % (args[-1], name))
        if status != 2 or err.decode() != want or out:
            fail(group, '%r: status %d, stderr %r' % (args, status, err))
    # The menu's report named as the orbit file.
    status, out, err = run(satvis, [], work, stdin=b'\rorbita.dat\r')
    want = ('satvis: cannot create the report file orbita.dat: it is orbita.dat, an input of this '
            'run, which an output never replaces\n')
    if status != 2 or err.decode() != want:
        fail(group, 'the menu: status %d, stderr %r' % (status, err))
    if open(os.path.join(work, 'orbita.dat'), 'rb').read() != orbit or not \
            os.path.islink(os.path.join(work, 'link.dat')):
        fail(group, 'the orbit file was changed')
    if sorted(os.listdir(work)) != ['hard.dat', 'link.dat', 'orbita.dat']:
        fail(group, 'files left: %s' % sorted(os.listdir(work)))


def check_signals(satvis, tables_dir, work):
    """A table of 10^10 rows killed while it is written: by SIGPIPE, SIGTERM,
    SIGINT or SIGHUP the process ends by that signal, and neither the
    temporary output nor a file under the name is left; an older file of that
    name stays. The menu's report the same way."""
    import signal
    import time
    group = 'signals'
    with open(os.path.join(tables_dir, 'low', 'orbita.dat'), 'rb') as f:
        lines = f.read().split(b'\r\n')
    lines[35], lines[37], lines[39] = b'0', b'1e7', b'0.001'
    with open(os.path.join(work, 'orbita.dat'), 'wb') as f:
        f.write(b'\r\n'.join(lines))
    e = dict(os.environ)
    e.pop('TERM', None)

    def kill_after_start(args, name, sig, stdin=subprocess.DEVNULL):
        p = subprocess.Popen([satvis] + args, cwd=work, stdin=stdin, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, env=e)
        if stdin == subprocess.PIPE:
            p.stdin.write(b'\0P\r' + name.encode() + b'\r')
            p.stdin.flush()
        # Wait until the rows are being written into the temporary.
        deadline = time.time() + 20
        while time.time() < deadline:
            hidden = [n for n in os.listdir(work) if n.startswith('.' + name)]
            if hidden and os.path.getsize(os.path.join(work, hidden[0])) > 100000:
                break
            time.sleep(0.02)
        p.send_signal(sig)
        try:
            p.wait(20)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
            return 'did not end'
        problems = []
        if p.returncode != -sig:
            problems.append('status %d' % p.returncode)
        left = sorted(n for n in os.listdir(work) if n not in ('orbita.dat', 'old.txt'))
        if left:
            problems.append('left %s' % left)
        return ', '.join(problems)

    with open(os.path.join(work, 'old.txt'), 'wb') as f:
        f.write(b'old')
    for sig in (signal.SIGPIPE, signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        problem = kill_after_start(['--table', 'range', '--out', 'r.txt'], 'r.txt', sig)
        if problem:
            fail(group, '--out, signal %d: %s' % (sig, problem))
    problem = kill_after_start(['--table', 'range', '--out', 'old.txt'], 'old.txt', signal.SIGTERM)
    if problem or open(os.path.join(work, 'old.txt'), 'rb').read() != b'old':
        fail(group, '--out over an older file: %s' % (problem or 'the file was changed'))
    for sig in (signal.SIGTERM, signal.SIGPIPE):
        problem = kill_after_start([], 'm.txt', sig, stdin=subprocess.PIPE)
        if problem:
            fail(group, 'the menu, signal %d: %s' % (sig, problem))


def check_help(satvis, work):
    group = 'help and version'
    status, out, _ = run(satvis, ['--help'], work)
    text = out.decode('utf-8')
    if status != 0 or '--table' not in text or 'passes' not in text or 'plot' not in text:
        fail(group, '--help: status %d' % status)
    status, out, _ = run(satvis, ['passes', '--help'], work)
    if status != 0 or '--from' not in out.decode('utf-8'):
        fail(group, 'passes --help: status %d' % status)
    # No option's description breaks off in the middle of a phrase.
    dangling = {'any', 'the', 'a', 'an', 'of', 'for', 'to', 'and', 'or', 'with', 'by', 'in', 'from', 'at'}
    for command in ([], ['passes'], ['plot'], ['track'], ['next']):
        status, out, _ = run(satvis, command + ['--help'], work)
        for line in out.decode('utf-8').splitlines():
            if line.split() and line.split()[-1] in dangling:
                fail(group, ' '.join(command + ['--help']) + ': a description breaks off: ' + line.strip())
    status, out, _ = run(satvis, ['--version'], work)
    if status != 0 or not out.decode('utf-8').startswith('satvis '):
        fail(group, '--version: status %d %r' % (status, out))


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    satvis = os.path.abspath(sys.argv[1])
    tests_dir = os.path.abspath(sys.argv[2])
    tables_dir = os.path.join(tests_dir, 'tables')
    examples_dir = os.path.join(tests_dir, '..', '..', 'examples', 'satvis')
    checks = [
        ('report bytes', lambda w: check_report_bytes(satvis, tables_dir, w)),
        ('csv and json', lambda w: check_data_formats(satvis, tables_dir, w)),
        ('passes', lambda w: check_passes(satvis, tables_dir, w)),
        ('examples', lambda w: check_examples(satvis, examples_dir, w)),
        ('plot', lambda w: check_plots(satvis, tables_dir, w)),
        ('bad input', lambda w: check_bad_input(satvis, tables_dir, w)),
        ('progress', lambda w: check_progress(satvis, tables_dir, w)),
        ('outputs', lambda w: check_outputs(satvis, tables_dir, w)),
        ('inputs kept', lambda w: check_inputs_kept(satvis, tables_dir, w)),
        ('signals', lambda w: check_signals(satvis, tables_dir, w)),
        ('help and version', lambda w: check_help(satvis, w)),
    ]
    only = os.environ.get('SATVIS_CLI_ONLY')
    for name, check in checks:
        if only and only != name:
            continue
        before = len(FAILURES)
        with tempfile.TemporaryDirectory(prefix='satvis_cli_') as work:
            check(work)
        print('%-20s %s' % (name, 'ok' if len(FAILURES) == before else 'FAILED'))
        for failure in FAILURES[before:]:
            print('    ' + failure)
    return 1 if FAILURES else 0


if __name__ == '__main__':
    sys.exit(main())
