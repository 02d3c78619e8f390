#!/usr/bin/env python3
"""Random configurations for the cross-check of the link simulator.

gen(seed) returns the text of one diplom.ini.  Mostly valid, realistic
models over every selector value and channel type, with interference
components switched on and off at random, a few reserved and invalid
selector values, edge values and now and then a malformed record.
"""
import random
import sys


def num(r, lo, hi):
    return r.uniform(lo, hi)


def fmt(r, x):
    k = r.random()
    if k < 0.6:
        return repr(round(x, 6))
    if k < 0.8:
        return '%.4E' % x
    if k < 0.9:
        return '%.10g' % x
    return repr(x)


def pick(r, common, rare=(), invalid=(), p_rare=0.08, p_inv=0.02):
    k = r.random()
    if invalid and k < p_inv:
        return r.choice(invalid)
    if rare and k < p_inv + p_rare:
        return r.choice(rare)
    return r.choice(common)


def code(r):
    k = r.random()
    if k < 0.03:
        return r.randint(-3, 12), r.randint(-2, 22), r.randint(-2, 40)
    v2 = r.choice([1, 1, 2, 2, 4, 4, 5, 6, 6, 7, 8, 9, 10])
    if v2 == 1:
        ns = r.randint(1, 7)
        return v2, ns, 2 ** ns
    if v2 == 2:
        ns = r.randint(2, 8)
        return v2, ns, 2 ** (ns - 1)
    if v2 == 4:
        ns = r.choice([1, 2, 4, 8, 16, 16, 20, 6, 3])
        return v2, ns, ns
    if v2 == 5:
        ns = r.randint(1, 12)
        return v2, ns, r.randint(1, 2 * ns + (1 if r.random() < 0.1 else 0))
    if v2 == 6:
        ns = r.randint(3, 9)
        return v2, ns, 2 ** (ns - 2)
    return v2, r.randint(1, 20), r.randint(1, 16)


def gen_reader(r, seed):
    """A short file of odd records: value grammar, names and indices."""
    chars = ' +-.eE0123456789\t\r\nx'
    out = ['Reader configuration %d ' % seed]
    base = ['@NS=4;', '@JU=16;', '@V[2]=1;', '@M=0;']
    for b in base:
        if r.random() < 0.9:
            out.append(b)
    for _ in range(r.randint(1, 4)):
        k = r.random()
        if k < 0.4:
            val = ''.join(r.choice(chars) for _ in range(r.randint(0, 9)))
        elif k < 0.6:
            val = r.choice(['1E4931', '1E4932', '1.2E4932', '1E-4950', '1E4999', '1E5000', '9E-39', '3E-39',
                            '1.7E38', '1.8E38', '1.70141183460469E38', '2.9E-39', '2.93873587705571E-39',
                            '2147483647.5', '2147483646.5', '-2147483648.5', '-2147483648.4', '4294967296',
                            '0.5', '1.5', '2.5', '-0.5', '-1.5', '00012', '1e+0004', '5.', '.5', '.', '+.5e-1',
                            ' ' * 300 + '1', '1' * 256, '1' * 254, '0' * 260 + '1'])
        else:
            val = repr(r.uniform(-1e6, 1e6))
        k = r.random()
        if k < 0.5:
            name = r.choice(['JU', 'NS', 'M', 'IX', 'V[1]', 'A[1]', 'B[1]', 'V[20]', 'A[250]', 'B[20]'])
        else:
            name = r.choice(['V', 'A', 'B', 'V[', 'V[]', 'V[ 3]', 'V[3 ]', 'V[+3]', 'V[-3]', 'V[0]', 'V(3)',
                             'A[00251]', 'A[0250]', 'V[21]', 'B[21]', 'V]3]', 'VV3]', 'A[99999999999999999999]',
                             'A[-0]', 'A[1]x', 'Ax[2]', 'JU ', ' JU', 'ju', 'Z', '', 'M\r\n', 'A[1' + 'x' * 300 + ']',
                             'IXX', 'V[3]]'])
        out.append('@%s=%s;' % (name, val))
    if r.random() < 0.05:
        out.append(r.choice(['@JU', '@JU=3', '@']))
    return '\r\n'.join(out) + '\r\n'


def gen_soft(r, seed):
    """Correlation decoding of the window and differential channels: the
    decoder sees the soft values, so a last-bit difference shows."""
    v7 = r.choice([1, 2, 2, 6, 3, 4, 5, 7])
    ns = r.choice([4, 8, 16])
    recs = {'NS': ns, 'JU': ns, 'V[2]': 4, 'M': r.randint(20, 120), 'IX': r.randint(1, 2 ** 31 - 2),
            'V[1]': r.choice([1, 2, 4]), 'V[3]': r.choice([1, 1, 2, 3]), 'V[4]': r.choice([0, 2, 3]),
            'V[6]': r.choice([1, 2, 3]), 'V[7]': v7, 'V[8]': 5, 'V[9]': r.choice([1, 2]), 'V[10]': 0}
    A = {1: 0.3, 2: r.uniform(0, 1), 3: r.uniform(0, 0.9), 4: 0.5, 5: 2.0, 6: -2.0,
         131: r.uniform(-0.6, 0.6), 132: r.uniform(0, 0.1), 133: r.uniform(0, 0.9),
         141: r.uniform(0, 0.05), 142: r.uniform(0, 1), 143: r.uniform(0, 0.2), 144: r.uniform(0, 0.3),
         145: 0.2, 146: 2, 147: 2, 148: 0.3,
         161: r.uniform(0, 0.4), 162: r.uniform(0, 0.99), 163: r.uniform(0.3, 1.2), 164: r.uniform(-0.3, 0.3),
         171: r.uniform(0.3, 1.2), 172: r.uniform(-0.4, 0.9), 173: r.uniform(0, 1.2), 174: r.uniform(0.1, 2),
         151: r.uniform(0, 1), 191: 0}
    if recs['V[1]'] == 4:
        for i in range(1, ns + 1):
            A[i] = 1.0 / ns
    if recs['V[6]'] == 3:
        A[161] = r.uniform(3, 30)
    if v7 in (5, 7):
        A[174] = r.choice([0.25, 0.5, 1, r.uniform(0.1, 1)])
    if r.random() < 0.3:
        A[152] = r.uniform(0, 0.5); A[153] = r.uniform(-3, 3); A[154] = r.uniform(-3, 3)
    if r.random() < 0.3:
        A[155] = r.uniform(0, 0.6); A[156] = r.uniform(0, 1.5); A[157] = r.uniform(0.2, 2)
    if r.random() < 0.3:
        A[201] = r.uniform(0, 1); A[202] = r.uniform(0.5, 3); A[203] = r.uniform(0, 2); A[204] = r.uniform(1, 5)
        A[205] = A[204] + r.uniform(0, 5)
    if r.random() < 0.3:
        A[206] = r.uniform(0, 0.6); A[160] = r.uniform(0, 1)
    lines = ['Soft configuration %d' % seed] + ['@%s=%s;' % (k, v) for k, v in recs.items()]
    lines += ['@A[%d]=%s;' % (k, fmt(r, v)) for k, v in sorted(A.items())]
    return '\r\n'.join(lines) + '\r\n'


def wild(r):
    k = r.random()
    if k < 0.15:
        return 0.0
    if k < 0.25:
        return r.choice([1.0, -1.0, 0.5, 2.0, 1e-30, -1e-30, 1e30, -1e30, 1e19, 3e-39, 1.7e38])
    if k < 0.6:
        return r.uniform(-1.5, 1.5)
    return r.uniform(-5, 5) * 10 ** r.randint(-6, 6)


def gen_chaos(r, seed):
    """Every model parameter drawn from a wide range: overflows, divisions
    by zero, invalid operations and their order."""
    v2, ns, ju = code(r)
    recs = {'NS': ns, 'JU': ju, 'V[2]': v2, 'M': r.randint(1, 12), 'IX': r.choice([r.randint(1, 2 ** 31 - 2), 0, -7]),
            'V[1]': r.randint(1, 7), 'V[3]': r.randint(1, 4), 'V[4]': r.randint(0, 3), 'V[6]': r.randint(1, 3),
            'V[7]': r.randint(1, 7), 'V[8]': r.randint(1, 5), 'V[9]': r.choice([1, 2]), 'V[10]': 0}
    lines = ['Wide configuration %d' % seed] + ['@%s=%s;' % (k, v) for k, v in recs.items()]
    idx = list(range(1, 7)) + list(range(131, 137)) + list(range(141, 149)) + list(range(151, 158)) + [160] + \
        list(range(161, 165)) + list(range(171, 175)) + list(range(191, 194)) + list(range(201, 207))
    for i in idx:
        if r.random() < 0.6:
            v = wild(r)
            if i == 174 and recs['V[7]'] in (5, 7) and (abs(v) < 0.02 or abs(v) > 1e6):
                v = r.choice([0.1, 0.5, 1.0, 0.0, -0.5])
            if i == 171 and recs['V[7]'] in (5, 7) and abs(v) > 50:
                v = r.uniform(-2, 5)
            lines.append('@A[%d]=%s;' % (i, fmt(r, v)))
    return '\r\n'.join(lines) + '\r\n'


def gen_edge(r, seed):
    """Exact boundary values: timing offsets on the window edges, windows of
    one symbol, pulses as long as the window, whole-number periods."""
    v2, ns, ju = code(r)
    recs = {'NS': ns, 'JU': ju, 'V[2]': v2, 'M': r.randint(1, 40), 'IX': r.randint(1, 2 ** 31 - 2),
            'V[1]': r.choice([1, 2, 3, 4, 5, 6, 7]), 'V[3]': r.choice([1, 1, 1, 2, 3, 4]),
            'V[4]': r.choice([0, 1, 2, 3]), 'V[6]': r.choice([1, 1, 2, 3]), 'V[7]': r.randint(1, 7),
            'V[8]': r.randint(1, 5), 'V[9]': r.choice([1, 2]), 'V[10]': 0}
    E = lambda *v: r.choice(v)
    A = {1: E(0, 0.5, 1, 2, 3), 2: E(1.5707963267948966, 0.5, 0, 1), 3: E(0, 0.5, 1), 4: E(0, 1), 5: E(2, 1), 6: E(0, -1),
         131: E(0, 0.2, -0.8, 1, -1, 0.5, -0.5, 0.25, -0.25, 0.1, 0.75, -0.2),
         132: E(0, 0.05), 133: E(0, 0.5, 1), 134: E(0.5, 1, 0), 135: E(0, 1, 2), 136: E(0, 1, 2),
         141: E(0, 1, 0.5), 142: E(0, 1, 0.5), 143: E(0, 0.1), 144: E(0, 0.5, 1), 145: E(0.5, 1), 146: E(0, 1, 2),
         147: E(0, 1, 2), 148: E(0, 0.5, 1),
         161: E(10, 4, 5, 1, 0.5), 162: E(0, 0.5, 1), 163: E(0, 1, 0.5), 164: E(0, 0.5),
         171: E(0.8, 1, 0.5, 0, 0.2, 2, 1.5, 2.5, -1), 172: E(0, 0.5, 1, -1), 173: E(0, 0.5, 1), 174: E(0.25, 0.5, 1, 0.2),
         191: E(0, 0, 1, -1, 0.5), 192: E(0.5, 0, 1), 193: E(-0.5, 0, -1)}
    if recs['V[7]'] in (5, 7):
        A[171] = E(0, 1, 0.5, 1.5, 2.5 * A[174] - A[174], 3.5 * A[174] - A[174], -2)
    if recs['V[1]'] == 4:
        for i in range(1, ju + 1):
            A[i] = E(1.0 / ju, 0.5, 0, 1)
    if r.random() < 0.4:
        A[151] = E(0.1, 0.5, 1, 0)
    if r.random() < 0.3:
        A[152] = E(1, 0.5); A[153] = E(0, 1, -1, 3.14159); A[154] = E(0, 1, 62.83186)
    if r.random() < 0.3:
        A[155] = E(0, 1, 0.5); A[156] = E(1, 0.5, 2); A[157] = E(1, 0.5, 2, A.get(171, 1))
    if r.random() < 0.3:
        A[201] = E(1, 0.5); A[202] = E(3, 2, 1, 4); A[203] = E(3, 1, 0, 4, 2); A[204] = E(1, 2, 5, 0.5); A[205] = A[204] + E(0, 1, 3)
    if r.random() < 0.3:
        A[206] = E(0.5, 1, 0.1); A[160] = E(0, 1, 0.5)
    lines = ['Edge configuration %d' % seed] + ['@%s=%s;' % (k, v) for k, v in recs.items()]
    lines += ['@A[%d]=%s;' % (k, v) for k, v in sorted(A.items())]
    return '\r\n'.join(lines) + '\r\n'


def gen(seed, mode=None):
    r = random.Random(seed)
    k = r.random()
    if mode:
        return {'reader': gen_reader, 'soft': gen_soft, 'wide': gen_chaos, 'edge': gen_edge}[mode](r, seed)
    if k < 0.05:
        return gen_reader(r, seed)
    if k < 0.25:
        return gen_soft(r, seed)
    if k < 0.35:
        return gen_chaos(r, seed)
    if k < 0.45:
        return gen_edge(r, seed)
    rec = {}
    v2, ns, ju = code(r)
    rec['NS'] = ns
    rec['JU'] = ju
    rec['V[2]'] = v2
    rec['M'] = pick(r, list(range(1, 61)), [0, -3, 256, 128, 512, 320], p_rare=0.05, p_inv=0)
    rec['IX'] = pick(r, [r.randint(1, 2147483646)], [0, 2147483647, -r.randint(1, 2 ** 31 - 1), 1],
                     p_rare=0.04, p_inv=0)
    rec['V[1]'] = pick(r, [1, 2, 3, 4, 4, 5, 5, 6, 6, 7], [8, 9, 10, 11, 12], [0, 13, -1])
    rec['V[3]'] = pick(r, [1, 1, 2, 3, 4, 4], [5, 6, 7, 8, 9, 10], [0, 11])
    rec['V[4]'] = pick(r, [0, 1, 2, 3, 3], [4, 5, 6, 7], [8, -2])
    rec['V[6]'] = pick(r, [1, 2, 2, 3], [4, 5, 6, 7, 8], [0, 9])
    rec['V[7]'] = pick(r, [1, 2, 3, 4, 5, 6, 7], list(range(8, 26)), [0, 26, -1], p_rare=0.04)
    rec['V[8]'] = pick(r, [1, 2, 3, 4, 5], [6, 7, 8, 9, 10], [0, 11])
    rec['V[9]'] = pick(r, [1, 1, 2], [0, 3], p_rare=0.03, p_inv=0)
    rec['V[10]'] = pick(r, [0], [1], p_rare=0.04, p_inv=0)
    A = {}
    # source
    v1 = rec['V[1]']
    if v1 == 1:
        A[1] = num(r, -4, 4); A[2] = num(r, -2, 2); A[5] = num(r, 1.5, 2.2); A[6] = num(r, -0.2, 0.5)
    elif v1 in (2, 3):
        A[1] = num(r, -1, 1); A[2] = num(r, 0, 1.5); A[3] = num(r, -1, 1) if r.random() < 0.95 else 1.2
        A[4] = num(r, 0, 2); A[5] = num(r, 0.5, 3); A[6] = num(r, -3, 0.4)
    elif v1 == 4:
        w = [r.random() for _ in range(max(1, min(ju, 20)))]
        s = sum(w) * (1 if r.random() < 0.8 else r.uniform(0.5, 1.2))
        for i, x in enumerate(w):
            A[i + 1] = x / s
    elif v1 in (5, 6):
        A[1] = num(r, -0.2, 1.2); A[2] = num(r, 0, 1); A[3] = num(r, 0, 1)
    elif v1 == 7:
        A[1] = r.choice([num(r, -2, 20), r.randint(1, 16) + 0.5])
    # sync errors
    A[131] = r.choice([0, num(r, -0.3, 0.3), num(r, -1.2, 1.2)])
    A[132] = r.choice([0, num(r, 0, 0.1), num(r, 0, 0.5)])
    A[133] = r.choice([0, 1, num(r, -1, 1), num(r, 0.8, 1)])
    A[134] = num(r, 0, 1.2); A[135] = r.choice([r.randint(0, 4), num(r, -1, 4)]); A[136] = r.choice([r.randint(0, 4), num(r, -1, 4)])
    # detector
    A[141] = r.choice([0, num(r, 0, 0.2), 1]); A[142] = r.choice([0, num(r, 0, 1), 1])
    A[143] = r.choice([0, num(r, 0, 0.3)]); A[144] = r.choice([0, num(r, -0.5, 1.5)])
    A[145] = num(r, 0, 1.2); A[146] = r.choice([r.randint(0, 4), num(r, -1, 4)]); A[147] = r.choice([r.randint(0, 4), num(r, -1, 4)])
    A[148] = num(r, 0, 1)
    # fading
    if rec['V[6]'] == 3:
        A[161] = r.choice([num(r, 2, 40), r.randint(1, 30), 0 if r.random() < 0.05 else 10])
        A[162] = num(r, 0, 1); A[163] = num(r, -3, 3); A[164] = num(r, -0.5, 0.5)
    else:
        A[161] = r.choice([0, num(r, 0, 0.8)]); A[162] = r.choice([num(r, -1, 1), num(r, 0.9, 1), 1 if r.random() < 0.1 else 0.5])
        A[163] = num(r, -1, 2)
    # channel
    v7 = rec['V[7]']
    if v7 in (1, 2, 6):
        A[171] = r.choice([1, num(r, 0.2, 1), num(r, 0, 1.5), 0 if r.random() < 0.1 else 0.8])
        A[172] = r.choice([0, num(r, -0.5, 0.9)])
        A[173] = num(r, 0, 1.2); A[174] = r.choice([0, num(r, 0, 3)])
    elif v7 == 3:
        A[171] = r.choice([1, 2, 1.5, 2.5, num(r, -0.4, 5), 0]); A[172] = num(r, 0, 1.2); A[173] = r.choice([0, num(r, 0, 3)])
    elif v7 == 4:
        A[171] = r.choice([1, num(r, 0, 3), -0.5, 0])
    elif v7 in (5, 7):
        A[174] = r.choice([1, 0.5, 0.25, num(r, 0.05, 1), 0.2])
        A[171] = r.choice([0, 1, num(r, 0, 1.5), num(r, -1, 2)])
        A[172] = r.choice([0, num(r, -0.5, 0.5)]); A[173] = r.choice([0, 0.01, num(r, 0, 1)])
    # interference
    if r.random() < 0.7:
        A[151] = r.choice([num(r, 0, 1.2), num(r, 0, 0.4), -0.1])
    if r.random() < 0.3:
        A[152] = r.choice([num(r, 0, 0.8), 0]); A[153] = num(r, -3, 3); A[154] = num(r, -7, 7)
    if r.random() < 0.3:
        A[155] = r.choice([num(r, 0, 0.5), 1, 0]); A[156] = num(r, -0.1, 2)
        A[157] = r.choice([1, num(r, 0.1, 3), 0.5])
        if v7 in (1, 2, 6) and A.get(171, 0) <= 0:
            A[171] = 1
    if r.random() < 0.3:
        A[201] = num(r, -0.1, 2); A[202] = r.choice([num(r, 0.2, 4), 3]); A[203] = num(r, 0, 3)
        A[204] = num(r, 0.5, 8); A[205] = A[204] + num(r, 0, 8)
    if r.random() < 0.3:
        A[206] = num(r, 0, 0.8); A[160] = r.choice([0, num(r, 0, 2), num(r, 0, 0.2)])
    if r.random() < 0.04:
        A[158] = 1
    if r.random() < 0.04:
        A[159] = 1
    # decoder
    A[191] = r.choice([0, 0, num(r, -0.3, 0.3)])
    A[192] = num(r, 0, 0.8); A[193] = num(r, -0.8, 0)
    lines = ['Random configuration %d' % seed]
    items = [(k, str(v)) for k, v in rec.items()] + [('A[%d]' % k, fmt(r, v)) for k, v in sorted(A.items())]
    r.shuffle(items)
    # occasional edge records
    k = r.random()
    if k < 0.01:
        items.append(('A[%d]' % r.randint(1, 250), r.choice(['1E39', '1E-45', '5.', '.5', '+3', '1e4999'])))
    elif k < 0.02:
        items.append((r.choice(['V[0]', 'A[251]', 'V[x]', 'B[3]', 'Z', 'JU ', 'V[3']), '1'))
    elif k < 0.03:
        items.append(('A[1]', r.choice(['1 ', '', 'abc', '1E', '1.5e+3', ' 2'])))
    for name, val in items:
        lines.append('@%s=%s;' % (name, val))
    return '\r\n'.join(lines) + '\r\n'


if __name__ == '__main__':
    sys.stdout.write(gen(int(sys.argv[1]) if len(sys.argv) > 1 else 1, sys.argv[2] if len(sys.argv) > 2 else None))
