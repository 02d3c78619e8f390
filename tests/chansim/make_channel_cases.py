#!/usr/bin/env python3
"""Writes the radio-channel case folders (channel-*) under cases/.

The expected output of each case is worked out here by a separate model of
the link written for these tests: its own generator, code tables, decoders
and counters, the window channels and the additive interference, with the
arithmetic emulated exactly (every operation rounded to the 64-bit mantissa
of the extended format, every stored value rounded to the 40-bit mantissa
of the six-byte real, half away from zero; sines, cosines, roots and
exponentials taken to 200 bits and then rounded). It only covers what the
cases below use. Nothing is taken from a run of the program. Run it again
after changing a case.
"""
import math
import os
import shutil
from fractions import Fraction as Q

import mpmath

mpmath.mp.prec = 200

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = os.path.join(HERE, 'cases')

READING = 'Считывается значение параметра : '
ALL_READ = 'Значения всех параметров были считаны успешно!'
LABELS = (' Вероятность ошибки при приеме символа:        ',
          ' Вероятность ошибки при приеме кодового слова: ',
          ' Вероятность отказа от декодирования:          ')
CHANNEL_TYPE_ERROR = ' Неверно задан тип радиоканала V[7]= '
COLUMN5 = '\r    '


# ---------------------------------------------------------------- numbers

def round_bits(q, bits, half_even):
    if q == 0:
        return Q(0)
    sign = -1 if q < 0 else 1
    a = abs(q)
    e = a.numerator.bit_length() - a.denominator.bit_length()
    if Q(2) ** e > a:
        e -= 1
    scaled = a * Q(2) ** (bits - 1 - e)
    n = scaled.numerator // scaled.denominator
    rest = scaled - n
    if rest > Q(1, 2) or (rest == Q(1, 2) and (not half_even or n % 2 == 1)):
        n += 1
    return sign * n * Q(2) ** (e - bits + 1)


def ext(q):
    """One operation of the extended format: nearest, ties to even."""
    return round_bits(Q(q), 64, True)


def r6(q):
    """A stored value: 40 bits, half away from zero; tiny values vanish."""
    v = round_bits(ext(q), 40, False)
    if v != 0 and abs(v) < Q(2) ** -128:
        return Q(0)
    return v


def trunc(q):
    return Q(math.trunc(q))


def big(q):
    return mpmath.mpf(q.numerator) / q.denominator


def to_q(x):
    m, e = mpmath.frexp(x)
    return Q(int(mpmath.ldexp(m, 200))) * Q(2) ** (e - 200)


def sin(q):
    return ext(to_q(mpmath.sin(big(q))))


def cos(q):
    return ext(to_q(mpmath.cos(big(q))))


def sqrt(q):
    return ext(to_q(mpmath.sqrt(big(q))))


def exp(q):
    return ext(to_q(mpmath.exp(big(q))))


def param(text):
    return r6(ext(Q(text)))


def round_even(q):
    n = math.floor(q)
    rest = q - n
    if rest > Q(1, 2) or (rest == Q(1, 2) and n % 2 == 1):
        n += 1
    return n


def fixed7(q):
    """Fixed point with 7 decimals, the exact value rounded."""
    scaled = abs(q) * 10 ** 7
    n = math.floor(scaled)
    if scaled - n >= Q(1, 2):
        n += 1
    text = '%d.%07d' % (n // 10 ** 7, n % 10 ** 7)
    return ('-' if q < 0 and n else '') + text


UNIFORM_SCALE = ext(Q('4.656613E-10'))
PULSE_TURN = ext(Q('6.28219'))
TEN_TURNS = r6(Q('62.83186'))


# ------------------------------------------------------------------ model

class Link:
    def __init__(self, records):
        self.NS = self.JU = self.M = self.IX = 0
        self.V = [0] * 21
        self.A = [Q(0)] * 251
        for name, value in records:
            if name in ('NS', 'JU', 'M', 'IX'):
                setattr(self, name, round_even(ext(Q(value))))
            elif name[0] == 'V':
                self.V[int(name[2:-1])] = round_even(ext(Q(value)))
            elif name[0] == 'A':
                self.A[int(name[2:-1])] = param(value)
        self.S = [Q(0)] * 21
        self.lines = []
        self.x_corr = [Q(0)] * 5
        self.prev_time = Q(0)
        self.phasor = [Q(0), Q(0), Q(0)]

    # generator
    def uniform(self):
        y = ext(Q(self.IX) * 16807)
        x = ext(y - ext(trunc(ext(y / 2147483647)) * 2147483647))
        state = r6(x)
        self.IX = int(state)
        return r6(ext(state * UNIFORM_SCALE))

    def gauss(self, sigma, mean):
        s = Q(0)
        for _ in range(12):
            s = r6(ext(s + self.uniform()))
        return r6(ext(ext(ext(s - 6) * sigma) + mean))

    def gauss_markov(self, sigma, rho, x, n):
        if n <= 1:
            x = self.gauss(sigma, Q(0))
        e = self.gauss(sigma, Q(0))
        kept = ext(rho * x)
        spread = sqrt(ext(1 - ext(rho * rho)))
        return r6(ext(kept + ext(spread * e)))

    # code table
    def build_code(self):
        NS, JU, kind = self.NS, self.JU, self.V[2]
        table = [[0] * (NS + 1) for _ in range(JU + 1)]
        if kind in (1, 2):
            k = NS if kind == 1 else NS - 1
            for i in range(1, JU + 1):
                for j in range(1, k + 1):
                    bit = ((i - 1) >> (k - j)) & 1
                    table[i][j] = 1 if bit else -1
                if kind == 2:
                    p = 1
                    for j in range(1, k + 1):
                        p *= table[i][j]
                    table[i][NS] = -p
        elif kind == 4:
            for i in range(1, NS + 1):
                for j in range(1, NS + 1):
                    table[i][j] = -1 if bin((i - 1) & (j - 1)).count('1') % 2 else 1
        else:
            raise ValueError('code type not modelled')
        self.table = table

    def message(self):
        A = self.A
        if self.V[1] == 7:
            return round_even(A[1])
        if self.V[1] == 4:
            u = self.uniform()
            cum = Q(0)
            for i in range(1, self.JU + 1):
                cum = r6(ext(cum + A[i]))
                if cum >= u:
                    return i
            return self.number
        raise ValueError('source not modelled')

    def make_block(self, t):
        if t == 1:
            self.build_code()
        self.number = self.message()
        self.next_word = [0] + [self.table[self.number][k] for k in range(1, self.NS + 1)]

    # modem
    def fading(self, n):
        A = self.A
        if self.V[6] == 1:
            return Q(1)
        if self.V[6] == 2:
            self.S[5] = self.gauss_markov(A[161], A[162], self.S[5], n)
            self.S[6] = self.gauss_markov(A[161], A[162], self.S[6], n)
            i = ext(A[163] + self.S[5])
            return r6(sqrt(ext(ext(i * i) + ext(self.S[6] * self.S[6]))))
        raise ValueError('fading not modelled')

    # interference, one channel
    def random_pulses(self, n, W):
        A, S = self.A, self.S
        if n == 1:
            S[8] = S[9] = Q(0)
        if S[8] != 0 or S[9] != 0:
            p = (S[8], S[9])
            S[8] = S[9] = Q(0)
            return p
        u1 = self.uniform()
        if A[155] <= u1:
            return (Q(0), Q(0))
        D = A[157]
        c = ext(ext(W + D) / 2)
        d = ext(abs(ext(W - D)) / 2)
        e = ext(c - d)
        f = ext(1 - c)
        if c <= Q(1, 2):
            h, k = c, Q(-1, 2)
        else:
            h, k = Q(1), ext(ext(c - 1) / 2)
        t0 = ext(ext(self.uniform() * h) + k)
        a = abs(t0)
        psi = ext(PULSE_TURN * self.uniform())
        if a <= d:
            g = A[156]
        else:
            g = ext(ext(A[156] * ext(c - a)) / e)
            if t0 >= f:
                spill = ext(ext(A[156] * ext(ext(t0 - 1) + c)) / e)
                S[8] = r6(ext(spill * sin(psi)))
                S[9] = r6(ext(spill * cos(psi)))
        return (r6(ext(g * sin(psi))), r6(ext(g * cos(psi))))

    def pulse_train(self, n, t, z1, z2):
        A, S, ph = self.A, self.S, self.phasor
        if n == 1:
            S[14] = Q(0)
            ph[:] = [Q(0), Q(1), Q(1)]
        T = ext(n + t)
        hw = ext(A[202] / 2)
        hf = ext(A[203] / 2)
        if T > ext(S[14] - hw):
            delta = abs(ext(T - S[14]))
            if delta < hw:
                shape = Q(1) if delta < hf else ext(ext(hw - delta) / ext(hw - hf))
                z1 = r6(ext(z1 + ext(ext(ext(A[201] * ph[0]) * shape) / ph[2])))
                z2 = r6(ext(z2 + ext(ext(ext(A[201] * ph[1]) * shape) / ph[2])))
        if T > ext(S[14] + hw):
            u = self.uniform()
            S[14] = r6(ext(ext(S[14] + A[204]) + ext(u * ext(A[205] - A[204]))))
            ph[0] = self.gauss(Q(1), Q(0))
            ph[1] = self.gauss(Q(1), Q(0))
            ph[2] = r6(sqrt(ext(ext(ph[0] * ph[0]) + ext(ph[1] * ph[1]))))
        return z1, z2

    def interference(self, n, W, t):
        A, S = self.A, self.S
        z1 = z2 = Q(0)
        if A[151] > 0:
            z1 = self.gauss(A[151], Q(0))
        if A[152] > 0:
            if n <= 1:
                S[7] = A[154]
            psi = ext(S[7] + ext(t * A[153]))
            z1 = r6(ext(z1 + ext(A[152] * cos(psi))))
            x = r6(ext(S[7] + A[153]))
            S[7] = r6(ext(x - ext(trunc(ext(x / TEN_TURNS)) * TEN_TURNS)))
        if A[156] > 0:
            p1, _ = self.random_pulses(n, W)
            z1 = r6(ext(z1 + p1))
        if A[201] > 0:
            z1, z2 = self.pulse_train(n, t, z1, z2)
        if A[206] > 0:
            if n <= 1:
                self.prev_time = Q(0)
            T = ext(n + t)
            delta = ext(T - self.prev_time)
            self.prev_time = r6(T)
            rho = r6(exp(ext(-abs(delta) * A[160])))
            self.x_corr[1] = self.gauss_markov(A[206], rho, self.x_corr[1], n)
            z1 = r6(ext(z1 + self.x_corr[1]))
        if A[158] > 0:
            self.lines.append('Procedure R08B1 отсутствует;\n')
        if A[159] > 0:
            self.lines.append('Procedure R08B2 отсутствует;\n')
        return z1

    # channel types 1 and 2 (ideal detector: cos 1, sin 0)
    def window(self, levels, tau, w):
        prev, cur, nxt = levels
        if tau >= 0:
            if tau <= ext(1 - w):
                return cur
            s = ext(ext(cur * ext(1 - tau)) + ext(nxt * ext(ext(tau + w) - 1)))
            return ext(s / w)
        if w >= -tau:
            s = ext(ext(cur * ext(w + tau)) - ext(prev * tau))
            return ext(s / w)
        return prev

    def channel(self, n, prev, cur, nxt, tau, F):
        A, kind = self.A, self.V[7]
        if 8 <= kind <= 25:
            name = 'R08CZ' if kind == 8 else 'R08C' + chr(ord('B') + kind - 9)
            self.lines.append('Procedure %s отсутствует;\n' % name)
            return None
        if kind not in (1, 2):
            self.lines.append(CHANNEL_TYPE_ERROR + str(kind) + '\n')
            raise SystemExit
        w = A[171]
        levels = []
        for s in (prev, cur, nxt):
            if kind == 1:
                levels.append(r6(ext(F * ext(ext(s * Q(1)) - ext(A[172] * Q(0))))))
            else:
                m = A[172]
                ratio = ext(ext(ext(m * s) + 1) / ext(m + 1))
                levels.append(r6(ext(ext(ratio * F) * Q(1))))
        mean = self.window(levels, tau, w)
        z1 = self.interference(n, w, tau)
        y = ext(mean + z1)
        if kind == 1:
            return r6(y)
        follow = F if F > A[173] else A[173]
        return r6(ext(ext(y * ext(A[174] + 1)) / ext(ext(A[174] * follow) + 1)))

    # decoder
    def decode(self, received):
        NS, JU, table, thr = self.NS, self.JU, self.table, self.A[191]
        dec = [0] * (NS + 1)
        rel = [Q(0)] * (NS + 1)
        for k in range(1, NS + 1):
            diff = ext(received[k] - thr)
            if diff >= 0:
                dec[k], rel[k] = 1, r6(diff)
            else:
                dec[k], rel[k] = -1, r6(ext(thr - received[k]))

        def match():
            for i in range(1, JU + 1):
                if all(dec[j] == table[i][j] for j in range(1, NS + 1)):
                    return i
            return 0

        kind = self.V[8]
        if kind == 1:
            best = second = NS
            number = 0
            for i in range(1, JU + 1):
                d = sum(1 for j in range(1, NS + 1) if dec[j] != table[i][j])
                if d < second:
                    if d < best:
                        number, second, best = i, best, d
                    else:
                        second = d
            if second == best:
                number = 0
            return dec, number
        if kind == 2:
            for p in range(1, NS + 2):
                i = match()
                if i:
                    return dec, i
                if p <= NS:
                    dec[p] = -dec[p]
                if p > 1:
                    dec[p - 1] = -dec[p - 1]
            return dec, 0
        if kind == 3:
            i = match()
            if i:
                return dec, i
            m, low = 1, rel[1]
            for o in range(2, NS + 1):
                if rel[o] <= low:
                    m, low = o, rel[o]
            dec[m] = -dec[m]
            i = match()
            dec[m] = -dec[m]
            return dec, i
        raise ValueError('decoder not modelled')

    def run(self):
        NS, M, A = self.NS, self.M, self.A
        B = [Q(0)] * 5
        sent = [0] * (NS + 1)
        received = [Q(0)] * (NS + 1)
        self.make_block(1)
        sent[NS] = 1
        w2 = r6(ext(Q(1) / M))
        w1 = r6(ext(w2 / NS))
        try:
            for t in range(1, M + 1):
                copy = self.number
                prev_symbol = sent[NS]
                sent = list(self.next_word)
                self.make_block(t + 1)
                for k in range(1, NS + 1):
                    n = (t - 1) * NS + k
                    prev = prev_symbol if k == 1 else sent[k - 1]
                    nxt = self.next_word[1] if k == NS else sent[k + 1]
                    F = self.fading(n)
                    assert self.V[4] in (0, 1) and self.V[3] == 1 and self.V[9] == 1
                    tau = A[131]
                    y = self.channel(n, prev, sent[k], nxt, tau, F)
                    if y is not None:
                        received[k] = y
                dec, number = self.decode(received)
                for k in range(1, NS + 1):
                    if dec[k] != sent[k]:
                        B[1] = r6(ext(B[1] + w1))
                if number == 0:
                    B[4] = r6(ext(B[4] + w2))
                if number != copy and number != 0:
                    B[3] = r6(ext(B[3] + w2))
        except SystemExit:
            return ''.join(self.lines), 1
        report = '\n' + ''.join(l + fixed7(v).rjust(15) + '\n'
                                for l, v in zip(LABELS, (B[1], B[3], B[4])))
        return ''.join(self.lines) + report, 0


# ------------------------------------------------------------------ cases

def parse(text):
    records = []
    i = 0
    while True:
        i = text.find('@', i)
        if i < 0:
            return records
        j = text.index('=', i)
        k = text.index(';', j)
        records.append((text[i + 1:j], text[j + 1:k]))
        i = k + 1


def store_case(name, ini, records, output, status, readme, stderr_line=None):
    """Writes one case folder: the file, the exact expected bytes (the
    reading progress line, then what the model printed), the status, the
    first line of standard error when given, and the README."""
    shown = ''.join(COLUMN5 + READING + n for n, _ in records) + COLUMN5 + ALL_READ
    folder = os.path.join(CASES, name)
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    with open(os.path.join(folder, 'diplom.ini'), 'wb') as f:
        f.write(ini.encode('cp866'))
    with open(os.path.join(folder, 'expected'), 'wb') as f:
        f.write((shown + output).encode('cp866'))
    with open(os.path.join(folder, 'status'), 'w') as f:
        f.write('%d\n' % status)
    if stderr_line is not None:
        with open(os.path.join(folder, 'expected_stderr'), 'w') as f:
            f.write(stderr_line + '\n')
    with open(os.path.join(folder, 'README'), 'w') as f:
        f.write(readme)


def write_case(name, ini, note):
    records = parse(ini)
    output, status = Link(records).run()
    store_case(name, ini, records, output, status,
               note.strip() + '\n\nExpected output worked out by make_channel_cases.py with its own '
               'model of the link and exact emulation of the arithmetic; not taken from a run '
               'of the program.\n')


STOP_LINES = {
    200: 'chansim: division by zero (status 200)',
    207: 'chansim: invalid floating-point operation (status 207)',
}


def write_stop_case(name, ini, status, note):
    """A run that ends with an arithmetic stop at the first symbol: only
    the reading lines are written, the stop's line goes to standard error."""
    records = parse(ini)
    shown = ''.join(COLUMN5 + READING + n for n, _ in records) + COLUMN5 + ALL_READ
    folder = os.path.join(CASES, name)
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    with open(os.path.join(folder, 'diplom.ini'), 'wb') as f:
        f.write(ini.encode('cp866'))
    with open(os.path.join(folder, 'expected'), 'wb') as f:
        f.write(shown.encode('cp866'))
    with open(os.path.join(folder, 'status'), 'w') as f:
        f.write('%d\n' % status)
    with open(os.path.join(folder, 'expected_stderr'), 'w') as f:
        f.write(STOP_LINES[status] + '\n')
    with open(os.path.join(folder, 'README'), 'w') as f:
        f.write(note.strip() + '\n\nExpected output put together by make_channel_cases.py from the '
                'fixed texts; not taken from a run of the program.\n')


def records_text(pairs):
    return ''.join('@%s=%s;' % p for p in pairs) + '\r\n'


# Fixed message 3 of the 16 words of 4 bits, no impairments, one block per
# line of the table below unless a case says otherwise.
PLAIN = [('NS', '4'), ('JU', '16'), ('V[1]', '7'), ('A[1]', '3'), ('V[2]', '1'),
         ('V[3]', '1'), ('V[4]', '1'), ('V[6]', '1'), ('V[8]', '1'), ('V[9]', '1')]


def main():
    write_case('channel-coherent-window-noise', records_text([
        ('NS', '4'), ('JU', '16'), ('V[1]', '4')] + [('A[%d]' % i, '0.0625') for i in range(1, 17)] + [
        ('V[2]', '1'), ('V[3]', '1'), ('A[131]', '0.25'), ('V[4]', '1'), ('V[6]', '1'),
        ('V[7]', '1'), ('A[171]', '1'), ('V[8]', '1'), ('V[9]', '1'), ('A[151]', '0.7'),
        ('A[191]', '0'), ('M', '200'), ('IX', '12345')]), '''
Channel type 1: a window of one symbol sampled a quarter symbol late, so a
quarter of the next symbol mixes in, with Gaussian noise of deviation 0.7;
equiprobable messages of all 16 words of 4 bits, minimum-distance decoding.''')

    write_case('channel-amplitude-window-fading', records_text([
        ('NS', '8'), ('JU', '8'), ('V[1]', '4')] + [('A[%d]' % i, '0.125') for i in range(1, 9)] + [
        ('V[2]', '4'), ('V[3]', '1'), ('A[131]', '-0.25'), ('V[4]', '1'),
        ('V[6]', '2'), ('A[161]', '0'), ('A[162]', '0'), ('A[163]', '0.4'),
        ('V[7]', '2'), ('A[171]', '0.5'), ('A[172]', '0.5'), ('A[173]', '0.5'), ('A[174]', '1'),
        ('V[8]', '1'), ('V[9]', '1'), ('A[151]', '0.15'), ('A[191]', '0.35'),
        ('M', '300'), ('IX', '987654')]), '''
Channel type 2: amplitude keying of depth 0.5 through a half-symbol window
sampled a quarter symbol early (the window mean is the average of the
current and the previous level), a steady fading amplitude 0.4 from the
Rician model without spread (it still draws 48 and then 24 uniforms per
symbol before the channel), the gain stage at its ceiling 2 / 1.5, noise of
deviation 0.15, threshold 0.35; Hadamard code of order 8 with equiprobable
messages and minimum-distance decoding, which refuses on ties.''')

    write_case('channel-coherent-all-interference', records_text([
        ('NS', '8'), ('JU', '8'), ('V[1]', '4')] + [('A[%d]' % i, '0.125') for i in range(1, 9)] + [
        ('V[2]', '4'), ('V[3]', '1'), ('A[131]', '0.1'), ('V[4]', '1'), ('V[6]', '1'),
        ('V[7]', '1'), ('A[171]', '1'), ('V[8]', '3'), ('V[9]', '1'), ('A[191]', '0'),
        ('A[151]', '0.3'), ('A[152]', '0.2'), ('A[153]', '0.7'), ('A[154]', '0.1'),
        ('A[155]', '0.2'), ('A[156]', '0.6'), ('A[157]', '1'),
        ('A[201]', '0.5'), ('A[202]', '3'), ('A[203]', '1'), ('A[204]', '4'), ('A[205]', '9'),
        ('A[206]', '0.2'), ('A[160]', '0.3'), ('M', '300'), ('IX', '4242')]), '''
Channel type 1 with every interference component on at once: Gaussian
noise, the harmonic interferer, random pulses of one symbol in a window of
one symbol (so most pulses spill into the next symbol), the pulse train and
the correlated noise, sampled 0.1 symbol late; Hadamard code of order 8,
decoding with the correction of the least reliable symbol.''')

    write_case('channel-coherent-ideal', records_text(PLAIN + [
        ('V[7]', '1'), ('A[171]', '0.5'), ('M', '5'), ('IX', '1')]), '''
Channel type 1 with every interference switch at 0, no timing offset, an
ideal detector and no fading: the output is the symbol itself, so every
word arrives intact.''')

    write_case('channel-reserved-component-line', records_text(PLAIN + [
        ('V[7]', '1'), ('A[171]', '1'), ('A[158]', '1'), ('A[159]', '0.5'), ('M', '2')]), '''
The reserved interference components R08B1 and R08B2 write their lines, in
this order, once per symbol: 8 pairs for 2 blocks of 4 symbols, and the
results are those of a clean channel.''')

    write_case('channel-reserved-type-8', records_text(PLAIN + [
        ('V[7]', '8'), ('M', '2')]), '''
Channel type 8 is the reserved procedure R08CZ: one line per symbol, and
the output samples keep the zeros they start with, so every symbol is
decided +1 (0 lies on the threshold 0): message 3 (-1 -1 +1 -1) arrives as
message 16, with 3 symbol errors in 4.''')

    write_case('channel-reserved-type-25', records_text([
        ('NS', '2'), ('JU', '4'), ('V[1]', '7'), ('A[1]', '2'), ('V[2]', '1'), ('V[3]', '1'),
        ('V[6]', '1'), ('V[7]', '25'), ('V[8]', '1'), ('V[9]', '1'), ('M', '3')]), '''
Channel type 25, the last reserved one, is the procedure R08CR: one line per
symbol, 6 lines for 3 blocks of 2 symbols; the detector selector is left at
0. Message 2 (-1 +1) is decided +1 +1 from the zero samples: message 4.''')

    write_stop_case('channel-pulses-without-window-stops', records_text(PLAIN + [
        ('V[7]', '1'), ('A[155]', '1'), ('A[156]', '1'), ('A[157]', '0.5'), ('M', '2')]), 200, '''
Random pulses with channel type 1 and no window width A[171] (so W = 0):
a pulse occurs at the first symbol (A[155] = 1); with W = 0 and D = 0.5 the
overlap constants are c = d = 0.25 and e = 0, the pulse centre lies in
(-0.5, -0.25) from the window centre, beyond d, and the amplitude divides a
negative number by e = 0: division by zero, status 200.''')

    write_stop_case('channel-amplitude-full-depth-stops', records_text(PLAIN + [
        ('V[7]', '2'), ('A[171]', '1'), ('A[172]', '-1'), ('M', '2')]), 207, '''
Channel type 2 with modulation depth -1: every level divides by m + 1 = 0.
The previous symbol's level is formed first; before the first block the
previous symbol is +1, so it is 0 / 0 (invalid operation, status 207),
although the current symbol (-1, the first of message 3) alone would give
2 / 0.''')

    for value in ('0', '26', '-1'):
        pairs = PLAIN + [('M', '3')]
        if value != '0':
            pairs.append(('V[7]', value))
        write_case('channel-type-%s-stops' % value.replace('-', 'minus-'), records_text(pairs), '''
A channel type outside 1..25 (%s) stops the run at the first symbol with
its message and exit status 1; no result lines are written.''' % (
            value + (', the value when the file does not set it' if value == '0' else '')))


if __name__ == '__main__':
    main()
