#!/usr/bin/env python3
"""Writes the modem case folders (modem-*) under cases/.

The expected output of each case is worked out here by a separate model of
the modem written for these tests: the fading, synchronous-detector and
synchronisation-error models, the symbol chain with its neighbour symbols,
the held timing offset and the signal types, and the coherent window
channel with the detector's phase error. It sits on the link model of
make_channel_cases.py (generator, code tables, decoders, interference,
counters and the exact emulation of the extended and six-byte arithmetic)
and replaces its modem part. Nothing is taken from a run of the program.
Run it again after changing a case.
"""
from fractions import Fraction as Q

import mpmath

from make_channel_cases import (LABELS, Link, store_case, big, cos,
                                exp, ext, fixed7, parse, r6, records_text, sqrt, to_q, trunc)

PERIOD = ext(Q('6.283186'))    # one period of the synchronisation reference
HALF_TURN = r6(Q('3.1415926'))
SIGNAL_ECHO = ' K= '
SIGNAL_ERROR = ' Неверно задан тип сигнала V[9]= '
SYNC_ERROR = ' Неверно заданы ошибки синхронизации V[3]= '
DETECTOR_ERROR = ' Неверно задана модель синхронного детектора V[4]= '
FADING_ERROR = ' Неверно задан тип Фединг V[6]= '

FADING_RESERVED = {4: 'R08B6', 5: 'R08B7', 6: 'R08B8', 7: 'R08B9', 8: 'R08CA'}
DETECTOR_RESERVED = {4: 'R08DC', 5: 'R08DD', 6: 'R08DE', 7: 'R08DF'}
SYNC_RESERVED = {5: 'R08C4', 6: 'R08C5', 7: 'R08C6', 8: 'R08C7', 9: 'R08C8', 10: 'R08C9'}


def atan(q):
    return ext(to_q(mpmath.atan(big(q))))


class ModemLink(Link):
    def placeholder(self, name):
        self.lines.append('Procedure %s отсутствует;\n' % name)

    def stop(self, message, value):
        self.lines.append(message + str(value) + '\n')
        raise SystemExit

    # fading
    def fading(self, n):
        A, kind = self.A, self.V[6]
        if kind in (1, 2):
            return Link.fading(self, n)
        if kind == 3:
            T = A[161]
            half = ext(T / 2)
            x = r6(ext(n + half))
            remainder = r6(ext(x - ext(trunc(ext(x / T)) * T)))
            offset = r6(ext(remainder - half))
            spread = ext(A[162] * offset)
            bell = exp(ext(-ext(spread * spread)))
            ripple = ext(1 + ext(A[164] * cos(ext(A[163] * n))))
            return r6(ext(bell * ripple))
        if kind in FADING_RESERVED:
            self.placeholder(FADING_RESERVED[kind])
            return Q(1)
        self.stop(FADING_ERROR, kind)

    # synchronous detector
    def reference(self, n, a, b, sigma, sign):
        A, S = self.A, self.S
        S[3] = self.gauss_markov(sigma, A[142], S[3], n)
        S[4] = self.gauss_markov(sigma, A[142], S[4], n)
        i = ext(a + S[3])
        q = ext(b + S[4])
        g = r6(sqrt(ext(ext(i * i) + ext(q * q))))
        return r6(ext(ext(sign * i) / g)), r6(ext(ext(sign * q) / g))

    def detector(self, n, F):
        A, S, kind = self.A, self.S, self.V[4]
        if kind in (0, 1):
            return Q(1), Q(0)
        if kind == 2:
            if n == 1:
                S[10] = Q(1)
            if A[141] > self.uniform():
                S[10] = -S[10]
            return self.reference(n, abs(ext(1 - A[144])), A[144], A[143], S[10])
        if kind == 3:
            if n == 1:
                S[10] = Q(1)
                S[16] = r6(ext(A[146] + 1))
            strong = A[145] <= F
            if S[16] >= 0:
                if strong:
                    S[16] = r6(ext(A[146] + 1))
                else:
                    S[16] = r6(ext(S[16] - 1))
                    if S[16] <= Q(1, 2):
                        S[16] = r6(ext(-A[147] - 1))
            elif strong:
                S[16] = r6(ext(S[16] + 1))
                if S[16] >= Q(-1, 2):
                    S[16] = r6(ext(A[146] + 1))
                    u = self.uniform()
                    S[10] = Q(1)
                    if A[148] >= u:
                        S[10] = Q(-1)
            else:
                S[16] = r6(ext(-A[147] - Q(3, 2)))
            if S[16] >= 0:
                return self.reference(n, abs(ext(1 - A[144])), A[144], r6(ext(A[143] / F)), S[10])
            return self.reference(n, Q(0), Q(0), Q(1), S[10])
        if kind in DETECTOR_RESERVED:
            self.placeholder(DETECTOR_RESERVED[kind])
            return Q(1), Q(0)
        self.stop(DETECTOR_ERROR, kind)

    # synchronisation errors
    def phase(self, n, w, sigma):
        A, S = self.A, self.S
        S[1] = self.gauss_markov(sigma, A[133], S[1], n)
        S[2] = self.gauss_markov(sigma, A[133], S[2], n)
        i = r6(ext(w + S[1]))
        q = S[2]
        c = Q(0)
        if i < 0:
            c = -HALF_TURN if q < 0 else HALF_TURN
        return r6(ext(A[131] + ext(ext(atan(ext(q / i)) + c) / PERIOD)))

    def sync(self, n, F):
        A, S, kind = self.A, self.S, self.V[3]
        if kind == 1:
            return A[131]
        if kind == 2:
            S[1] = self.gauss_markov(A[132], A[133], S[1], n)
            return S[1]
        if kind == 3:
            return self.phase(n, Q(1), r6(ext(A[132] * PERIOD)))
        if kind == 4:
            if n == 1:
                S[15] = r6(ext(A[135] + 1))
            strong = A[134] <= F
            if S[15] >= 0:
                if strong:
                    S[15] = r6(ext(A[135] + 1))
                else:
                    S[15] = r6(ext(S[15] - 1))
                    if S[15] <= Q(1, 2):
                        S[15] = r6(ext(-A[136] - 1))
            elif strong:
                S[15] = r6(ext(S[15] + 1))
                if S[15] >= Q(-1, 2):
                    S[15] = r6(ext(A[135] + 1))
            else:
                S[15] = r6(ext(-A[136] - 1))
            if S[15] >= 0:
                return self.phase(n, Q(1), r6(ext(ext(A[132] * PERIOD) / F)))
            return self.phase(n, Q(0), Q(1))
        if kind in SYNC_RESERVED:
            self.placeholder(SYNC_RESERVED[kind])
            return Q(0)
        self.stop(SYNC_ERROR, kind)

    # coherent window channel with the reference phase error
    def coherent(self, n, prev, cur, nxt, tau, F, c, s):
        A = self.A
        if self.V[7] != 1:
            raise ValueError('channel not modelled')
        w = A[171]
        levels = [r6(ext(F * ext(ext(x * c) - ext(A[172] * s)))) for x in (prev, cur, nxt)]
        mean = self.window(levels, tau, w)
        z1 = self.interference(n, w, tau)
        return r6(ext(mean + z1))

    def decode(self, received):
        if self.V[8] != 5:
            return Link.decode(self, received)
        NS, JU, table, thr = self.NS, self.JU, self.table, self.A[191]
        dec = [0] * (NS + 1)
        for k in range(1, NS + 1):
            dec[k] = 1 if ext(received[k] - thr) >= 0 else -1
        number, best = 0, None
        for i in range(1, JU + 1):
            c = Q(0)
            for k in range(1, NS + 1):
                c = r6(ext(c + ext(table[i][k] * received[k])))
            if best is None or c > best:
                number, best = i, c
        return dec, number

    def run(self):
        NS, M, V = self.NS, self.M, self.V
        B = [Q(0)] * 5
        sent = [0] * (NS + 1)
        received = [Q(0)] * (NS + 1)
        tau = Q(0)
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
                    c, s = self.detector(n, F)
                    if V[8] != 5 or n == 1:
                        tau = self.sync(n, F)
                    if V[9] == 2:
                        prev = nxt = 0
                    elif V[9] != 1:
                        self.lines.append(SIGNAL_ECHO + str(V[9]) + '\n')
                        self.lines.append(SIGNAL_ERROR + str(V[9]) + '\n')
                    received[k] = self.coherent(n, prev, sent[k], nxt, tau, F, c, s)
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


def write_case(name, pairs, note):
    ini = records_text(pairs)
    records = parse(ini)
    output, status = ModemLink(records).run()
    store_case(name, ini, records, output, status,
               note.strip() + '\n\nExpected output worked out by make_modem_cases.py with its own '
               'model of the modem and exact emulation of the arithmetic; not taken from a run '
               'of the program.\n')
    return output


def with_(base, **changes):
    """base with the named records replaced or added (V3 for V[3], A131 for A[131])."""
    names = {}
    for key, value in changes.items():
        names['%s[%s]' % (key[0], key[1:]) if key[0] in 'VA' and key[1:].isdigit() else key] = value
    out = [(n, names.pop(n, v)) for n, v in base]
    out = [(n, v) for n, v in out if v is not None]
    return out + [(n, v) for n, v in names.items() if v is not None]


# Fixed message 3 of the 16 words of 4 bits through the coherent window
# channel with a window of one symbol; no impairments unless a case adds them.
CLEAN = [('NS', '4'), ('JU', '16'), ('V[1]', '7'), ('A[1]', '3'), ('V[2]', '1'),
         ('V[3]', '1'), ('V[4]', '1'), ('V[6]', '1'), ('V[7]', '1'), ('A[171]', '1'),
         ('V[8]', '1'), ('V[9]', '1'), ('A[191]', '0'), ('M', '10'), ('IX', '1')]

# Equiprobable messages of the Hadamard code of order 8 with Gaussian noise,
# minimum-distance decoding.
NOISY = [('NS', '8'), ('JU', '8'), ('V[1]', '4')] + [('A[%d]' % i, '0.125') for i in range(1, 9)] + [
    ('V[2]', '4'), ('V[3]', '1'), ('V[4]', '1'), ('V[6]', '1'), ('V[7]', '1'), ('A[171]', '1'),
    ('V[8]', '1'), ('V[9]', '1'), ('A[191]', '0'), ('A[151]', '0.6'), ('M', '150'),
    ('IX', '31337')]

# The Rician fading used by the lock detector cases: a weak direct part, so
# that the amplitude often falls below the thresholds.
RICIAN = dict(V6='2', A161='0.5', A162='0.9', A163='0.6')


def main():
    # --- placeholder lines, counted per symbol ---------------------------
    out = write_case('modem-fading-reserved-40-lines', with_(CLEAN, V6='4'), '''
Fading type 4 is the reserved procedure R08B6: its line once per symbol,
40 times for 10 blocks of 4 symbols; the amplitude is then 1, so the clean
channel delivers every word.''')
    assert out.count('R08B6') == 40
    write_case('modem-fading-reserved-8', with_(CLEAN, V6='8', M='2'), '''
Fading type 8 is the reserved procedure R08CA: 8 lines for 2 blocks of 4.''')
    write_case('modem-detector-reserved', with_(CLEAN, V4='6', M='3'), '''
Detector type 6 is the reserved procedure R08DE: one line per symbol, 12 in
all; the reference is then ideal.''')
    out = write_case('modem-sync-reserved-per-symbol', with_(CLEAN, V3='9', M='3'), '''
Synchronisation type 9 is the reserved procedure R08C8: with decoder type 1
the timing offset is worked out for every symbol, so 12 lines for 3 blocks
of 4; the offset is then 0.''')
    assert out.count('R08C8') == 12
    out = write_case('modem-sync-reserved-held', with_(CLEAN, V3='9', V8='5', M='3'), '''
The same reserved synchronisation type with decoder type 5: the offset is
worked out only at the first symbol of the run and held, so the line
appears once.''')
    assert out.count('R08C8') == 1
    write_case('modem-chain-order-of-lines', with_(CLEAN, V6='5', V4='7', V3='10', V9='4',
                                                    M='2', NS='2', JU='4'), '''
Reserved fading (R08B7), detector (R08DF) and synchronisation (R08C9) types
with signal type 4: for each symbol the three lines in the order of the
chain, then the two signal type lines; 2 blocks of 2 symbols of message 3
(+1 -1) go through intact.''')

    # --- signal types ----------------------------------------------------
    base = with_(NOISY, A131='0.25', M='10', NS='4', JU='4', V2='4')
    base = [(n, v) for n, v in base if n not in ('A[5]', 'A[6]', 'A[7]', 'A[8]')]
    base = with_(base, A1='0.25', A2='0.25', A3='0.25', A4='0.25')
    ref = write_case('modem-signal-type-1-late', base, '''
Reference for the signal type cases: Hadamard code of order 4 with
equiprobable messages, a window of one symbol sampled a quarter symbol
late, so a quarter of the next symbol mixes in, and noise of deviation 0.6.''')
    for value in ('3', '0'):
        pairs = with_(base, V9=value if value != '0' else None)
        out = write_case('modem-signal-type-%s' % value, pairs, '''
Signal type %s%s is neither 1 nor 2: for every symbol the two lines " K= %s"
and the signal type message, 40 of each for 10 blocks of 4, then the run
goes on as signal type 1 and prints the results of modem-signal-type-1-late.'''
                         % (value, ' (not set in the file)' if value == '0' else '', value))
        assert out.count(SIGNAL_ERROR) == 40
        assert out.split(SIGNAL_ERROR)[-1].split('\n', 1)[1] == ref
    write_case('modem-signal-type-2-late', with_(base, V9='2'), '''
Signal type 2 passes 0 for both neighbours: a quarter symbol late the window
sees three quarters of the symbol and nothing of the next one.''')

    # --- selector stops --------------------------------------------------
    for sel, values, what in (('V6', ('0', '9', '-1'), 'fading'),
                              ('V4', ('8', '-1'), 'detector'),
                              ('V3', ('0', '11'), 'sync')):
        for value in values:
            pairs = with_(CLEAN, **{sel: value if value != '0' else None})
            out = write_case('modem-%s-type-%s-stops' % (what, value.replace('-', 'minus-')), pairs, '''
%s type %s%s is outside the list of %s: the run stops at the first symbol
with its message and exit status 1, before any result line.''' % (
                'V[%s]' % sel[1:], value, ' (not set in the file)' if value == '0' else '',
                sel))
            assert out.count('\n') == 1
    write_case('modem-detector-type-0-valid', with_(NOISY, V4='0'), '''
Detector type 0 is the ideal reference, like type 1: the run goes through
and prints the results of the noisy Hadamard link of order 8.''')

    # --- noise-free cases also worked out by hand ---------------------------
    def by_hand(output, values):
        assert output.endswith(''.join(l + v.rjust(15) + '\n' for l, v in zip(LABELS, values))), output

    by_hand(write_case('modem-fading-ripple-inverts', with_(CLEAN, V6='3', A161='1000',
                                                            A163='1.5707963', A164='2'), '''
A pure ripple 1 + 2 cos(1.5707963 n) (no bell: A[162] = 0): about 3 at
n = 4j, about -1 at n = 4j + 2, close to 1 at odd n. So the second symbol
of every block of 4 arrives inverted: by hand, symbol error 10 / 40 =
0.25, and every word of the all-words code is decoded as another word:
codeword error 1, no refusal.'''), ('0.2500000', '1.0000000', '0.0000000'))
    by_hand(write_case('modem-detector-alternating-sign', with_(CLEAN, V4='2', A141='1'), '''
A detector reference that jumps at every symbol (A[141] = 1) and has no
noise: the sign is -1 at n = 1, +1 at n = 2 and so on, so the first and the
third symbol of every block arrive inverted. By hand: symbol error 0.5,
codeword error 1.'''), ('0.5000000', '1.0000000', '0.0000000'))
    by_hand(write_case('modem-sync-whole-symbol-late', with_(CLEAN, A131='1'), '''
Sampling a whole symbol late with a window of one symbol: the output of
each symbol is the next symbol. Message 3 (-1 -1 +1 -1), followed by
itself, arrives as -1 +1 -1 -1 (message 5). By hand: two symbol errors in
four, every word wrong: 0.5, 1, 0.'''), ('0.5000000', '1.0000000', '0.0000000'))
    by_hand(write_case('modem-sync-whole-symbol-late-type-2', with_(CLEAN, A131='1', V9='2'), '''
The same with signal type 2: the next symbol is passed as 0, so every
output is 0 and decided +1 at the threshold 0: +1 +1 +1 +1 against
-1 -1 +1 -1. By hand: three symbol errors in four, every word wrong.'''),
            ('0.7500000', '1.0000000', '0.0000000'))

    # --- the models with noise ---------------------------------------------
    write_case('modem-fading-rician', with_(NOISY, V6='2', A161='0.3', A162='0.8', A163='0.9'), '''
Correlated Rician fading (spread 0.3, correlation 0.8, direct component 0.9) on
the noisy Hadamard link of order 8.''')
    write_case('modem-fading-periodic', with_(NOISY, V6='3', A161='12', A162='0.4',
                                              A163='0.5', A164='0.3'), '''
Periodic fade of period 12 symbols, sharpness 0.4 and a ripple of depth 0.3
at 0.5 radians per symbol on the noisy Hadamard link of order 8: deep fades
halfway between the multiples of 12.''')
    write_case('modem-detector-inversions', with_(NOISY, V4='2', A141='0.02', A142='0.9',
                                                  A143='0.1', A144='0.1', A172='0.2'), '''
Noisy detector reference that inverts with probability 0.02 per symbol and
stays inverted until the next jump (whole words turn into their
complements), static quadrature component 0.1 against a signal quadrature
component 0.2.''')
    write_case('modem-detector-lock', with_(NOISY, V4='3', A142='0.7', A143='0.1', A145='0.5',
                                            A146='1', A147='2', A148='0.5', **RICIAN), '''
Detector with lock detector under Rician fading: lock lost at the second
weak symbol (amplitude below 0.5) in a row, regained at the third strong
one with the sign inverted with probability one half; out of lock the
reference is pure noise.''')
    write_case('modem-sync-correlated', with_(NOISY, V3='2', A132='0.15', A133='0.8'), '''
Correlated Gaussian timing offset (deviation 0.15 symbol, correlation 0.8)
in a window of one symbol.''')
    write_case('modem-sync-reference', with_(NOISY, V3='3', A131='0.05', A132='0.05',
                                             A133='0.6'), '''
Timing offset from the phase of a noisy synchronisation reference, plus a
constant 0.05 symbol.''')
    write_case('modem-sync-lock', with_(NOISY, V3='4', A131='-0.05', A132='0.03', A133='0.5',
                                        A134='0.5', A135='1', A136='2', A171='0.75', **RICIAN), '''
Synchronisation with lock detector under Rician fading, window 0.75: out of
lock (after the second weak symbol in a row, until the third strong one)
the sampling instant wanders with the phase of pure noise.''')
    write_case('modem-sync-held-decoder-5', with_(NOISY, V3='2', A132='0.3', A133='0.5',
                                                  V8='5', A171='0.5'), '''
Decoder type 5 (maximum correlation): the correlated timing offset is drawn
at the first symbol of the run only and held for all 1200 symbols, so it
draws 24 uniform numbers in the whole run; window 0.5.''')


if __name__ == '__main__':
    main()
