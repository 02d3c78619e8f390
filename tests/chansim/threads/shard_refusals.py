#!/usr/bin/env python3
"""Counts files that do not make up one whole run are refused, each with
one line on standard error and status 2, and nothing on standard output;
a configuration whose blocks do not split refuses --blocks.

usage: shard_refusals.py CHANSIM WORKLOAD_DIR
"""
import collections
import json
import os
import shutil
import subprocess
import sys
import tempfile


def run(binary, folder, args):
    p = subprocess.run([binary] + args, cwd=folder, stdin=subprocess.DEVNULL, capture_output=True)
    return p.returncode, p.stdout, p.stderr.decode('utf-8', 'replace')


def resign(text):
    """The counts file with its checksum made again over its edited body,
    as a forger would: 64-bit FNV-1a of the compact body after its length."""
    record = json.loads(text, object_pairs_hook=collections.OrderedDict)
    del record['checksum']
    body = json.dumps(record, separators=(',', ':'), ensure_ascii=False).encode()
    h = 1469598103934665603
    for byte in len(body).to_bytes(8, 'little') + body:
        h = ((h ^ byte) * 1099511628211) % (1 << 64)
    record['checksum'] = '%016x' % h
    return json.dumps(record, indent=2).encode() + b'\n'


def main():
    binary, workload = sys.argv[1], sys.argv[2]
    failures = []

    def expect(what, result, status, stderr_start, stdout_empty=True):
        code, out, err = result
        if code != status or not err.startswith(stderr_start) or err.count('\n') != 1 or \
                (stdout_empty and out):
            failures.append('%s: status %d, stderr %r, %d bytes of stdout' % (what, code, err, len(out)))

    with tempfile.TemporaryDirectory() as d:
        shutil.copy(os.path.join(workload, 'diplom.ini'), d)
        with open(os.path.join(d, 'diplom.ini'), 'rb') as f:
            text = f.read()
        with open(os.path.join(d, 'small.ini'), 'wb') as f:
            f.write(text.replace(b'@M=20000;', b'@M=300;'))
        for name, rng in (('a.json', '1:100'), ('b.json', '101:250'), ('c.json', '251:300'),
                          ('ab.json', '1:150')):
            code, out, err = run(binary, d, ['small.ini', '--blocks', rng, '--counts', name])
            if code != 0 or out or err:
                failures.append('shard %s: status %d %r' % (rng, code, err))
        code, out, _ = run(binary, d, ['small.ini'])
        whole = out
        code, out, _ = run(binary, d, ['merge', 'c.json', 'a.json', 'b.json'])
        if code != 0 or out != whole:
            failures.append('merge of the three shards differs from the whole run')
        expect('gap', run(binary, d, ['merge', 'a.json', 'c.json']), 2,
               'chansim: merge: blocks 101..250 are in no counts file')
        expect('missing end', run(binary, d, ['merge', 'a.json', 'b.json']), 2,
               'chansim: merge: blocks 251..300 are in no counts file')
        expect('overlap', run(binary, d, ['merge', 'ab.json', 'b.json', 'c.json']), 2,
               'chansim: merge: b.json counts blocks 101..150 that another file counts too')
        with open(os.path.join(d, 'b.json'), 'rb') as f:
            b = f.read()
        with open(os.path.join(d, 'cut.json'), 'wb') as f:
            f.write(b[:len(b) // 2])
        expect('truncated', run(binary, d, ['merge', 'a.json', 'cut.json', 'c.json']), 2,
               'chansim: merge: cut.json: not a complete chansim counts file')
        with open(os.path.join(d, 'edited.json'), 'wb') as f:
            f.write(b.replace(b'"refusals": 0', b'"refusals": 1'))
        expect('edited', run(binary, d, ['merge', 'a.json', 'edited.json', 'c.json']), 2,
               'chansim: merge: edited.json: checksum does not match')
        # The checksum is made over the values as read: integers that are
        # fractions or do not fit their type are refused before it.
        for name, old, new, says in (
                ('m-fraction.json', b'"M": 300,', b'"M": 300.0,', '"M" is 300.0, not a whole number in 1..2147483647'),
                ('m-beyond.json', b'"M": 300,', b'"M": 4294967596,',
                 '"M" is 4294967596, not within 1..2147483647'),
                ('first-exponent.json', b'"first": 101,', b'"first": 1.01e2,',
                 '"first" is 101.0, not a whole number in 1..9223372036854775807')):
            if old not in b:
                failures.append('b.json lacks %r' % old)
            with open(os.path.join(d, name), 'wb') as f:
                f.write(b.replace(old, new))
            expect(name, run(binary, d, ['merge', 'a.json', name, 'c.json']), 2,
                   'chansim: merge: %s: %s' % (name, says))
        # Counts that no run can make, in a file signed again after the edit.
        # (chansim lays the batch cells out one to a line; the checksum is
        # over the compact body, so the two must agree on it alone.)
        if json.loads(resign(b))['checksum'] != json.loads(b)['checksum']:
            failures.append('the test signs b.json otherwise than chansim')
        forged = json.loads(b, object_pairs_hook=collections.OrderedDict)
        for name, changes in (('sum-overflow.json', {'word_errors': 2**63 - 1, 'refusals': 1}),
                              ('bits-overflow.json', {'bits': 2**63 - 2})):
            record = collections.OrderedDict(forged)
            record['counts'] = collections.OrderedDict(forged['counts'], **changes)
            with open(os.path.join(d, name), 'wb') as f:
                f.write(resign(json.dumps(record)))
            expect(name, run(binary, d, ['merge', 'a.json', name, 'c.json']), 2,
                   'chansim: merge: %s: ' % name)
        expect('not counts', run(binary, d, ['merge', 'small.ini']), 2,
               'chansim: merge: small.ini: not a complete chansim counts file')
        # Another seed: another configuration.
        code, _, _ = run(binary, d, ['small.ini', '--seed', '7', '--blocks', '251:300',
                                     '--counts', 'other.json'])
        expect('other configuration', run(binary, d, ['merge', 'a.json', 'b.json', 'other.json']), 2,
               'chansim: merge: other.json belongs to another configuration than a.json')
        # The configuration file changed after the shards were made.
        with open(os.path.join(d, 'small.ini'), 'ab') as f:
            f.write(b'@A[151]=0.71;\r\n')
        code, out, err = run(binary, d, ['merge', 'a.json', 'b.json', 'c.json'])
        if code != 2 or 'is not the configuration the counts were made from' not in err:
            failures.append('changed configuration: status %d %r' % (code, err))
        # A range past M, and a link whose blocks do not split.
        expect('past M', run(binary, d, ['small.ini', '--blocks', '290:301', '--counts', 'x.json']), 2,
               'chansim: --blocks 290:301: the configuration has M = 300 blocks')
        # The extra statistics write a line every block: such a link's
        # ranges run anywhere too, and merge into the plain run's report.
        with open(os.path.join(d, 'writing.ini'), 'wb') as f:
            f.write(text.replace(b'@M=20000;', b'@M=300;') + b'@V[10]=1;\r\n')
        for blocks, name in (('1:120', 'w1.json'), ('121:300', 'w2.json')):
            code, _, err = run(binary, d, ['writing.ini', '--blocks', blocks, '--counts', name,
                                           '--threads', '3'])
            if code != 0:
                failures.append('writing link --blocks %s: status %d %r' % (blocks, code, err))
        _, plain, _ = run(binary, d, ['writing.ini', '--quiet'])
        code, merged, merge_err = run(binary, d, ['merge', 'w2.json', 'w1.json', '--quiet'])
        if code != 0 or merged != plain or not plain:
            failures.append('writing link merged %r %r, plain %r' % (merged, merge_err, plain))
        # From the first block such a link runs on one thread: the range of
        # a job that holds a whole point, merged into the plain run's report.
        with open(os.path.join(d, 'fading300.ini'), 'wb') as f:
            f.write(text.replace(b'@M=20000;', b'@M=300;')
                    .replace(b'@V[6]=1;', b'@V[6]=2; @A[161]=0.3; @A[162]=0.9; @A[163]=1;'))
        code, _, err = run(binary, d, ['fading300.ini', '--blocks', '1:300', '--counts', 'whole.json'])
        if code != 0:
            failures.append('no split from block 1: status %d %r' % (code, err))
        else:
            _, plain, _ = run(binary, d, ['fading300.ini', '--quiet'])
            _, merged, merge_err = run(binary, d, ['merge', 'whole.json', '--quiet'])
            if merged != plain or not plain:
                failures.append('no split from block 1: merged %r %r, plain %r' % (merged, merge_err, plain))
        leftovers = [n for n in os.listdir(d) if '.part' in n]
        if leftovers:
            failures.append('temporary files left: %s' % leftovers)
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
