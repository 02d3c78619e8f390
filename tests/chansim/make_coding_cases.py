#!/usr/bin/env python3
"""Writes the coding-chain case folders (coding-*) under cases/.

The expected output of each case is put together from the program's fixed
texts (taken from make_control_cases.py: reading progress, report) and, for
the cases with noise, from a separate model of the link written here in
exact rational arithmetic: the 40-bit stores, the extended intermediates,
the generator and the draw order of an ideal link (no fading, ideal
detector, constant timing offset 0, coherent window of one symbol,
Gaussian noise only). Nothing here is taken from a run of the program.
Run it again after changing a case.
"""
import math
import os
import shutil
import sys
from decimal import Decimal, getcontext
from fractions import Fraction as F

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_control_cases import CASES, all_read, progress, records, report  # noqa: E402

KODER = ' Неверно задан тип кода KODER= '
DIMENSIONS = ' Неверно заданы параметры JU= '
ISTINF = ' Неверно задан тип генератора сообщений  ISTINF= '
DECODER = ' Неверно задан тип декодирующего устройства V[8]= '


def placeholder(name):
    return 'Procedure ' + name + ' отсутствует;\n'


# --- numbers: extended intermediates, 40-bit stores ----------------------

def round_bits(x, bits, away):
    x = F(x)
    if x == 0:
        return F(0)
    sign = -1 if x < 0 else 1
    a = abs(x)
    e = a.numerator.bit_length() - a.denominator.bit_length()
    while F(2) ** e > a:
        e -= 1
    while F(2) ** (e + 1) <= a:
        e += 1
    scaled = a * F(2) ** (bits - 1 - e)
    whole = math.floor(scaled)
    rest = scaled - whole
    if away:
        whole += rest >= F(1, 2)
    else:
        whole += rest > F(1, 2) or (rest == F(1, 2) and whole % 2 == 1)
    return sign * F(whole) / F(2) ** (bits - 1 - e)


def ext(x):
    return round_bits(x, 64, False)


def r6(x):
    v = round_bits(x, 40, True)
    return F(0) if abs(v) < F(2) ** -128 else v


C = ext(F('4.656613E-10'))
P = 2147483647


def uniform(state):
    y = F(state) * 16807                  # exact
    q = math.trunc(ext(y / P))
    x = r6(y - q * P)
    return int(x), r6(ext(x * C))


def gauss(state, sigma):
    s = F(0)
    for _ in range(12):
        state, u = uniform(state)
        s = r6(ext(s + u))
    return state, r6(ext(ext(s - 6) * sigma))


def printed(x):
    """15.7 fixed: the exact stored value rounded half away from zero."""
    scaled = F(x) * 10 ** 7
    n = math.floor(scaled)
    if scaled - n >= F(1, 2):
        n += 1
    n = min(n, 10 ** 7)  # a sum just above 1 prints as 1.0000000
    return '%d.%07d' % (n // 10 ** 7, n % 10 ** 7)


# --- codes and decoders ---------------------------------------------------

def all_words(k):
    return [[1 if (i >> (k - 1 - j)) & 1 else -1 for j in range(k)] for i in range(2 ** k)]


def parity_code(ns):
    return [w + [-math.prod(w)] for w in all_words(ns - 1)]


def hadamard(n):
    return [[-1 if bin(i & j).count('1') % 2 else 1 for j in range(n)] for i in range(n)]


def exact_match(table, d):
    for i, row in enumerate(table, 1):
        if row == d:
            return i
    return 0


def decode(kind, table, received):
    ns = len(received)
    d = [1 if r >= 0 else -1 for r in received]      # threshold 0
    rel = [r6(abs(r)) for r in received]
    if kind == 1:
        dist = [sum(a != b for a, b in zip(row, d)) for row in table]
        best = min(dist)
        return (0 if dist.count(best) > 1 or best >= ns else dist.index(best) + 1), d
    if kind == 2:
        i = exact_match(table, d)
        if i:
            return i, d
        for p in range(ns):
            t = list(d)
            t[p] = -t[p]
            i = exact_match(table, t)
            if i:
                return i, t
        return 0, d
    if kind == 3:
        i = exact_match(table, d)
        if i:
            return i, d
        m = max(k for k in range(ns) if rel[k] == min(rel))
        t = list(d)
        t[m] = -t[m]
        return exact_match(table, t), d
    if kind == 4:
        d = []
        for r in received:
            e = 0
            if r > F(1, 4):
                e = 1
            if r < -F(1, 4):
                e = -1
            d.append(e)
        return 0, d
    if kind == 5:
        best, msg = None, 1
        for i, row in enumerate(table, 1):
            c = F(0)
            for s, r in zip(row, received):
                c = r6(ext(c + s * r))
            if best is None or c > best:
                best, msg = c, i
        return msg, d
    raise ValueError(kind)


def sqrt_ext(x):
    """Square root rounded to the 64-bit mantissa (exact enough with 100
    digits: the root of a 64-bit number never lies on a 65-bit midpoint)."""
    getcontext().prec = 100
    return ext(F((Decimal(x.numerator) / Decimal(x.denominator)).sqrt()))


def gauss_markov(state, sigma, rho, x, n):
    if n <= 1:
        state, x = gauss(state, sigma)
    state, e = gauss(state, sigma)
    kept = ext(rho * x)
    spread = sqrt_ext(ext(1 - ext(rho * rho)))
    return state, r6(ext(kept + ext(spread * e)))


def quantize(sample, ju, upper, lower):
    step = r6(ext(ext(upper - lower) / (ju - 1)))
    sample = min(sample, upper)
    sample = max(sample, lower)
    return math.trunc(ext(ext(ext(sample - lower) / step) + F(3, 2)))


def simulate(code, ns, decoder, blocks, seed, sigma, probabilities=None, process=None):
    """Source 4 (given probabilities), or source 2 or 3 (a correlated Gaussian
    or Rician process quantised, process = (type, A[1], A[2], A[3], A[4],
    A[5], A[6])) over the ideal link with Gaussian noise of deviation sigma;
    the three printed probabilities."""
    table = {1: lambda: all_words(ns), 2: lambda: parity_code(ns),
             4: lambda: hadamard(ns)}[code]()
    ju = len(table)
    state = seed
    number = 0
    t = 0
    x1 = x2 = F(0)

    def source():
        nonlocal state, number, t, x1, x2
        t += 1
        if process is not None:
            kind, a1, a2, a3, a4, a5, a6 = process
            if kind == 2:
                state, x1 = gauss_markov(state, a2, a3, x1, t)
                sample = r6(ext(x1 + a1))
            else:
                state, x1 = gauss_markov(state, a2, a3, x1, t)
                state, x2 = gauss_markov(state, a2, a3, x2, t)
                inphase = ext(a4 + x1)
                sample = r6(sqrt_ext(ext(ext(inphase * inphase) + ext(x2 * x2))))
            number = min(max(quantize(sample, ju, a5, a6), 1), ju)
            return
        state, u = uniform(state)
        cum = F(0)
        for i in range(ju):
            cum = r6(ext(cum + probabilities[i]))
            if cum >= u:
                number = i + 1
                return
        number = max(number, 1)

    source()
    w2 = r6(ext(F(1, blocks)))
    w1 = r6(ext(w2 / ns))
    b1 = b3 = b4 = F(0)
    for _ in range(blocks):
        sent_number = number
        sent = table[sent_number - 1]
        source()                           # the block after, one ahead
        received = []
        for s in sent:
            state, z = gauss(state, sigma)
            received.append(r6(ext(s + z)))
        decoded, decided = decode(decoder, table, received)
        for s, d in zip(sent, decided):
            if d != s:
                b1 = r6(ext(b1 + w1))
        if decoded == 0:
            b4 = r6(ext(b4 + w2))
        elif decoded != sent_number:
            b3 = r6(ext(b3 + w2))
    return printed(b1), printed(b3), printed(b4)


def simulate_symbols(source, ns, blocks, seed, sigma, a1, a2=F(0), a3=F(0)):
    """Symbol sources 5 and 6 over the ideal link, decoder 1 (the empty code
    table refuses every word); the three printed probabilities."""
    state = seed
    word = [0] * ns
    n = 0

    def make():
        nonlocal state, n
        for k in range(ns):
            n += 1
            before = word[k - 1] if k > 0 else word[ns - 1]
            state, u = uniform(state)
            if source == 5:
                word[k] = 1 if a1 >= u else -1
            elif n == 1:
                word[k] = 1 if a1 > u else -1
            elif before == 1:
                word[k] = 1 if a2 >= u else -1
            else:
                word[k] = 1 if a3 > u else -1

    make()
    w2 = r6(ext(F(1, blocks)))
    w1 = r6(ext(w2 / ns))
    b1 = b4 = F(0)
    for _ in range(blocks):
        sent = list(word)
        make()
        for s in sent:
            state, z = gauss(state, sigma)
            r = r6(ext(s + z))
            if (1 if r >= 0 else -1) != s:
                b1 = r6(ext(b1 + w1))
        b4 = r6(ext(b4 + w2))
    return printed(b1), printed(F(0)), printed(b4)


# --- configurations -------------------------------------------------------

IDEAL_LINK = '@V[3]=1;@A[131]=0;@V[4]=1;@V[6]=1;@V[7]=1;@A[171]=1;@A[172]=0;@V[9]=1;@V[10]=0;'


def ini(ns, ju, code, source, blocks, decoder, extra='', seed=1):
    return ('@NS=%d;@JU=%d;@V[2]=%d;@V[1]=%d;@M=%d;@IX=%d;%s@V[8]=%d;@A[191]=0;%s\r\n'
            % (ns, ju, code, source, blocks, seed, IDEAL_LINK, decoder, extra))


def uniform_probabilities(ju):
    return ''.join('@A[%d]=%s;' % (i, 1 / ju) for i in range(1, ju + 1))


def ran(text, lines='', values=('0.0000000',) * 3):
    return progress(*records(text)) + all_read() + lines + report(*values)


def stopped(text, lines):
    return progress(*records(text)) + all_read() + lines


def noisy_case(code, ns, decoder, blocks, seed, sigma, note):
    ju = {1: 2 ** ns, 2: 2 ** (ns - 1), 4: ns}[code]
    text = ini(ns, ju, code, 4, blocks, decoder,
               uniform_probabilities(ju) + '@A[151]=%s;' % sigma, seed)
    values = simulate(code, ns, decoder, blocks, seed, F(sigma), [F(1, ju)] * ju)
    return dict(ini=text, expected=ran(text, values=values), status=0,
                note=note + ' Expected numbers: %s, %s, %s, from the exact model of '
                'make_coding_cases.py.' % values)


def build_cases():
    cases = {}

    t = ini(2, 4, 1, 8, 3, 1)
    cases['coding-source-placeholder-lines'] = dict(
        ini=t, expected=ran(t, placeholder('R08BN') * 4), status=0,
        note='Source type 8 is a placeholder: one line per produced block, M + 1 = 4 lines '
             'for M = 3. The message number stays 0 and is clamped to 1, so row 1 (-1 -1) is '
             'sent and, without noise, decoded: no errors.')
    t = ini(2, 4, 1, 12, 0, 1)
    cases['coding-source-placeholder-no-blocks'] = dict(
        ini=t, expected=ran(t, placeholder('R08BR')), status=0,
        note='Source type 12 with M = 0: the first block is still produced, one line.')

    t = ini(4, 16, 11, 7, 2, 1, '@A[1]=1;')
    cases['coding-code-type-error'] = dict(
        ini=t, expected=stopped(t, KODER + '11\n'), status=1,
        note='Code type 11 passes the parameter checks (no condition) and stops the encoder '
             'at block 1 with the code-type message, status 1.')
    t = ini(4, 16, 0, 7, 2, 1, '@A[1]=1;').replace('@V[2]=0;', '')
    cases['coding-code-type-missing'] = dict(
        ini=t, expected=stopped(t, KODER + '0\n'), status=1,
        note='A file without V[2]: code type 0, the code-type message with 0.')

    t = ini(6, 6, 4, 7, 2, 1, '@A[1]=1;')
    cases['coding-hadamard-dimension'] = dict(
        ini=t, expected=stopped(t, DIMENSIONS + '6' + ' NS= ' + '6\n'), status=1,
        note='Hadamard code with NS = JU = 6 passes the check JU = NS, but 6 is no power of '
             'two (m = 2): the dimension message with 6 and 6, status 1.')
    t = ini(5, 8, 6, 7, 2, 1, '@A[1]=1;')
    cases['coding-two-checks-no-noise'] = dict(
        ini=t, expected=ran(t), status=0,
        note='Two check symbols, NS = 5, JU = 8: three information symbols. Message 1 '
             '(-1 -1 -1, checks -(-1*-1) = -1 and -(-1) = +1) sent without noise: no errors.')

    t = ini(2, 4, 1, 13, 2, 1)
    cases['coding-source-type-error'] = dict(
        ini=t, expected=stopped(t, ISTINF + '13\n'), status=1,
        note='Source type 13: the code table is built, then the source stops with its '
             'message (two spaces before ISTINF=), status 1.')

    t = ini(2, 4, 1, 7, 2, 11, '@A[1]=2;')
    cases['coding-decoder-type-error'] = dict(
        ini=t, expected=stopped(t, DECODER + '11\n'), status=1,
        note='Decoder type 11: the first block is sent, then the decoder stops with its '
             'message, status 1.')

    t = ini(4, 16, 1, 4, 50, 1, uniform_probabilities(16), seed=4711)
    cases['coding-uncoded-no-noise'] = dict(
        ini=t, expected=ran(t), status=0,
        note='Uncoded 4-bit words, equally likely messages, no noise: every symbol and word '
             'decided right, 0.0000000 three times.')

    t = ini(4, 16, 1, 4, 20, 4, uniform_probabilities(16) + '@A[192]=0.5;@A[193]=-0.5;')
    cases['coding-erasure-decoder-refuses'] = dict(
        ini=t, expected=ran(t, values=('0.0000000', '0.0000000', '1.0000000')), status=0,
        note='Decoder type 4 decides symbols only and refuses every word: 20 refusals of '
             'weight 1/20 rounded to 40 bits add up to 1 + 1.8E-12 (exact arithmetic, each '
             'sum rounded), printed 1.0000000; without noise no symbol is wrong or erased.')

    t = ini(2, 4, 1, 7, 3, 6, '@A[1]=4;')
    cases['coding-decoder-placeholder'] = dict(
        ini=t, expected=ran(t, placeholder('R08BS') * 3,
                            ('0.0000000', '0.0000000', '1.0000000')), status=0,
        note='Decoder type 6 is a placeholder: one line per block, a refusal for every word '
             '(3 times 1/3 adds up to exactly 1 in 40 bits), the symbols decided hard at '
             'threshold 0, all right without noise.')

    t = ini(2, 4, 1, 7, 2, 1, '@A[1]=3;@V[10]=1;')
    cases['coding-statistics-placeholder'] = dict(
        ini=t, expected=ran(t, placeholder('R08CS') * 2), status=0,
        note='V[10] = 1: the extra-statistics placeholder writes its line once per block '
             'and the results stay as they are (no noise: 0).')

    t = ini(4, 4, 7, 7, 4, 1, '@A[1]=2;')
    cases['coding-code-placeholder'] = dict(
        ini=t, expected=ran(t, placeholder('R08BA'), ('1.0000000', '0.0000000', '1.0000000')),
        status=0,
        note='Code type 7 is a placeholder: its line once, at block 1; the code table stays '
             'all zero, so every symbol sent is 0, the channel gives 0, which the threshold '
             '0 decides +1: every symbol wrong (16 weights of 1/16). No codeword lies closer '
             'than NS: every word refused.')

    t = ini(2, 4, 1, 7, 5, 1, '@A[1]=99;')
    cases['coding-fixed-message-clamped'] = dict(
        ini=t, expected=ran(t), status=0,
        note='A fixed message beyond JU (99) sends the last row (4, +1 +1), and the number '
             'kept for the statistics is that row too: no word errors without noise.')

    t = ini(4, 16, 1, 5, 8, 5, '@A[1]=0.5;')
    cases['coding-correlation-symbol-source'] = dict(
        ini=t, expected=ran(t, values=('0.0000000', '1.0000000', '0.0000000')), status=0,
        note='Random symbols (source 5) with the correlation decoder: the table stays all '
             'zero, every correlation is 0 and message 1 wins, which differs from the '
             'message number 0 of a symbol source: word errors exactly 1 (8 times 1/8). '
             'The decoder fills in hard decisions for the symbol statistics: no symbol '
             'errors without noise; it never refuses.')

    cases['coding-noise-uncoded-min-distance'] = noisy_case(
        1, 4, 1, 300, 12345, '0.625',
        'Uncoded 4-bit words, minimum distance decoder, Gaussian noise 0.625, 300 blocks.')
    cases['coding-noise-parity-trial-flips'] = noisy_case(
        2, 5, 2, 300, 2718, '0.5',
        'Single parity code of length 5, trial-flip decoder (the statistics see the '
        'corrected symbols), Gaussian noise 0.5, 300 blocks.')
    cases['coding-noise-parity-least-reliable'] = noisy_case(
        2, 5, 3, 300, 2718, '0.5',
        'The same blocks with the least-reliable decoder (the statistics see the decisions '
        'before the correction).')
    cases['coding-noise-hadamard-correlation'] = noisy_case(
        4, 8, 5, 300, 31415, '0.875',
        'Hadamard code of order 8, correlation decoder on the raw values (sums stored after '
        'each addition), Gaussian noise 0.875, 300 blocks.')
    t = ini(5, 16, 2, 5, 300, 1, '@A[1]=0.5;@A[151]=0.625;', 9001)
    values = simulate_symbols(5, 5, 300, 9001, F('0.625'), F('0.5'))
    cases['coding-noise-independent-symbols'] = dict(
        ini=t, expected=ran(t, values=values), status=0,
        note='Independent random symbols (source 5, probability 0.5), drawn one block ahead '
             'before the noise of the block sent; Gaussian noise 0.625, 300 blocks of 5. The '
             'code table stays empty: every word refused. Expected numbers: %s, %s, %s, '
             'from the exact model of make_coding_cases.py.' % values)
    t = ini(3, 8, 1, 6, 300, 1, '@A[1]=0.5;@A[2]=0.875;@A[3]=0.25;@A[151]=0.75;', 4242)
    values = simulate_symbols(6, 3, 300, 4242, F('0.75'), F('0.5'), F('0.875'), F('0.25'))
    cases['coding-noise-markov-symbols'] = dict(
        ini=t, expected=ran(t, values=values), status=0,
        note='Binary Markov symbols (source 6): the first symbol +1 with probability 0.5, '
             'a +1 stays +1 with 0.875, a -1 changes to +1 with 0.25, each symbol following '
             'the one before it in the stream, across blocks; Gaussian noise 0.75, 300 '
             'blocks of 3. Expected numbers: %s, %s, %s, from the exact model of '
             'make_coding_cases.py.' % values)
    ju = 16
    t = ini(4, ju, 1, 4, 300, 4, uniform_probabilities(ju) +
            '@A[192]=0.25;@A[193]=-0.25;@A[151]=0.5;', 5150)
    values = simulate(1, 4, 4, 300, 5150, F('0.5'), [F(1, ju)] * ju)
    cases['coding-noise-erasures'] = dict(
        ini=t, expected=ran(t, values=values), status=0,
        note='Decoder type 4 with the erasure zone -0.25..0.25 over Gaussian noise 0.5, '
             'uncoded 4-bit words, 300 blocks: an erased symbol counts as a symbol error, '
             'every word is refused. Expected numbers: %s, %s, %s, from the exact model of '
             'make_coding_cases.py.' % values)
    process = (2, F('0.5'), F(1), F('0.75'), F(0), F(2), F(-1))
    t = ini(4, 16, 1, 2, 300, 1, '@A[1]=0.5;@A[2]=1;@A[3]=0.75;@A[5]=2;@A[6]=-1;@A[151]=0.5;',
            1999)
    values = simulate(1, 4, 1, 300, 1999, F('0.5'), process=process)
    cases['coding-noise-gauss-markov-source'] = dict(
        ini=t, expected=ran(t, values=values), status=0,
        note='Source 2: a Gauss-Markov process (mean 0.5, deviation 1, correlation 0.75 '
             'from block to block) quantised onto 16 levels from -1 to 2, sent as uncoded '
             '4-bit words over Gaussian noise 0.5, 300 blocks; the process draws (24 at the '
             'first block, then 12) come one block ahead of the noise. Expected numbers: '
             '%s, %s, %s, from the exact model of make_coding_cases.py.' % values)
    process = (3, F(0), F('0.5'), F('0.5'), F(1), F(2), F(0))
    t = ini(4, 4, 4, 3, 300, 5, '@A[2]=0.5;@A[3]=0.5;@A[4]=1;@A[5]=2;@A[6]=0;@A[151]=0.75;',
            8080)
    values = simulate(4, 4, 5, 300, 8080, F('0.75'), process=process)
    cases['coding-noise-rician-source'] = dict(
        ini=t, expected=ran(t, values=values), status=0,
        note='Source 3: the Rician envelope of 1 plus two Gauss-Markov components '
             '(deviation 0.5, correlation 0.5; in-phase draws before quadrature) quantised '
             'onto 4 levels from 0 to 2, sent with the Hadamard code of order 4 and decoded '
             'by correlation, Gaussian noise 0.75, 300 blocks. Expected numbers: %s, %s, %s, '
             'from the exact model of make_coding_cases.py.' % values)
    return cases


def main():
    for name, c in build_cases().items():
        d = os.path.join(CASES, name)
        if os.path.isdir(d):
            shutil.rmtree(d)
        os.makedirs(d)
        with open(os.path.join(d, 'diplom.ini'), 'wb') as f:
            f.write(c['ini'].encode('cp866'))
        with open(os.path.join(d, 'expected'), 'wb') as f:
            f.write(c['expected'].encode('cp866'))
        with open(os.path.join(d, 'status'), 'w') as f:
            f.write('%d\n' % c['status'])
        with open(os.path.join(d, 'README'), 'w', encoding='utf-8') as f:
            f.write(c['note'] + '\n\nWritten by make_coding_cases.py from the fixed texts; '
                    'not taken from a run of the program.\n')


if __name__ == '__main__':
    main()
