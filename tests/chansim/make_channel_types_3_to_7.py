#!/usr/bin/env python3
"""Writes the case folders of channel types 3 to 7 (envelope-*, limiter-*,
differential-*) under cases/.

Two kinds of case:
- noiseless ones whose results are worked out by hand; the note of each
  case gives the reasoning, and the model below must agree with it (the
  script stops if it does not);
- noisy ones whose results come from the model below: the link model of
  make_channel_cases.py (generator, code tables, decoders, counters, the
  one-channel interference, all with the arithmetic emulated exactly),
  extended here by the interference for two and four receiver channels,
  the detector with random inversions and the channel models of types 3
  to 7, written for these tests from the model descriptions.
Nothing is taken from a run of the program. Run it again after changing a
case.
"""
from fractions import Fraction as Q

import make_channel_cases as base
from make_channel_cases import cos, ext, r6, round_even, sin, sqrt, trunc

STOP_LINES = {
    200: 'chansim: division by zero (status 200)',
    207: 'chansim: invalid floating-point operation (status 207)',
}


class Stop(Exception):
    def __init__(self, status):
        Exception.__init__(self, status)
        self.status = status


def divide(a, b):
    """A division as the trapping arithmetic sees it."""
    if b == 0:
        raise Stop(207 if a == 0 else 200)
    return ext(a / b)


def to_int32(q):
    """Rounding to a 32-bit integer, halves to even; 207 when it does not fit."""
    n = round_even(q)
    if not -2 ** 31 <= n < 2 ** 31:
        raise Stop(207)
    return n


def product32(a, b):
    p = (a * b) & 0xFFFFFFFF
    return p - 2 ** 32 if p >= 2 ** 31 else p


class Link(base.Link):
    # ------------------------------------------------ interference, K channels
    def interference_k(self, n, K, W, t):
        A, S = self.A, self.S
        z = [Q(0)] * 5
        if A[151] > 0:
            z[1] = self.gauss(A[151], Q(0))
            if K != 1:
                z[2] = self.gauss(A[151], Q(0))
                if K != 2:
                    z[3] = self.gauss(A[151], Q(0))
                    z[4] = self.gauss(A[151], Q(0))
        if A[152] > 0:
            if n <= 1:
                S[7] = A[154]
            psi = ext(S[7] + ext(t * A[153]))
            if K >= 2:
                z[2] = r6(ext(z[2] + ext(A[152] * sin(psi))))
            z[1] = r6(ext(z[1] + ext(A[152] * cos(psi))))
            x = r6(ext(S[7] + A[153]))
            S[7] = r6(ext(x - ext(trunc(ext(x / base.TEN_TURNS)) * base.TEN_TURNS)))
        if A[156] > 0:
            p1, p2 = self.random_pulses(n, W)
            z[1] = r6(ext(z[1] + p1))
            if K >= 2:
                z[2] = r6(ext(z[2] + p2))
        if A[201] > 0:
            z[1], z[2] = self.pulse_train(n, t, z[1], z[2])
        if A[206] > 0:
            if n <= 1:
                self.prev_time = Q(0)
            T = ext(n + t)
            delta = ext(T - self.prev_time)
            self.prev_time = r6(T)
            rho = r6(base.exp(ext(-abs(delta) * A[160])))
            for k in range(1, 5):
                if k == 1 or (k == 2 and K >= 2) or (k >= 3 and K >= 3):
                    self.x_corr[k] = self.gauss_markov(A[206], rho, self.x_corr[k], n)
                    z[k] = r6(ext(z[k] + self.x_corr[k]))
        if A[158] > 0:
            self.lines.append('Procedure R08B1 отсутствует;\n')
        if A[159] > 0:
            self.lines.append('Procedure R08B2 отсутствует;\n')
        return z

    # ------------------------------------------------------------- detector
    def detector(self, n):
        A, S = self.A, self.S
        if self.V[4] in (0, 1):
            return Q(1), Q(0)
        assert self.V[4] == 2
        if n == 1:
            S[10] = Q(1)
        if A[141] > self.uniform():
            S[10] = -S[10]
        b = A[144]
        a = sqrt(ext(ext(1 - b) * ext(1 - b)))
        S[3] = self.gauss_markov(A[143], A[142], S[3], n)
        S[4] = self.gauss_markov(A[143], A[142], S[4], n)
        i = ext(a + S[3])
        q = ext(b + S[4])
        g = r6(sqrt(ext(ext(i * i) + ext(q * q))))
        return r6(divide(ext(S[10] * i), g)), r6(divide(ext(S[10] * q), g))

    # -------------------------------------------------------- channel models
    def coherent(self, n, prev, cur, nxt, tau, c, s, F):
        A = self.A
        levels = [r6(ext(F * ext(ext(x * c) - ext(A[172] * s)))) for x in (prev, cur, nxt)]
        mean = self.window(levels, tau, A[171])
        z = self.interference_k(n, 1, A[171], tau)
        return r6(ext(mean + z[1]))

    def envelope(self, n, prev, cur, nxt, tau, F):
        A = self.A
        m = to_int32(A[171])
        levels = [divide(ext((m * x + 1) * F), Q(m + 1)) for x in (prev, cur, nxt)]
        if tau > 0:
            x = ext(ext(levels[1] * ext(1 - tau)) + ext(levels[2] * tau))
        else:
            x = ext(ext(levels[1] * ext(1 + tau)) - ext(levels[0] * tau))
        z = self.interference_k(n, 2, Q(1), tau)
        a = ext(x + z[1])
        y = sqrt(ext(ext(a * a) + ext(z[2] * z[2])))
        follow = F if F > A[172] else A[172]
        return r6(divide(ext(y * ext(A[173] + 1)), ext(ext(A[173] * follow) + 1)))

    def two_branch(self, n, prev, cur, nxt, tau, F):
        A = self.A
        if tau >= 0:
            own, other, sign = ext(1 - tau), nxt, 1
        else:
            own, other, sign = ext(1 + tau), prev, -1
        branches = []
        for weight in (lambda v: v + 1, lambda v: 1 - v):
            mine = ext(ext(weight(cur) * F) * own)
            spill = ext(ext(weight(other) * F) * tau)
            branches.append(ext(Q(1, 2) * ext(mine + sign * spill)))
        z = self.interference_k(n, 4, Q(1), tau)
        a1 = ext(branches[0] + z[1])
        a2 = ext(branches[1] + z[3])
        r1 = sqrt(ext(ext(a1 * a1) + ext(z[2] * z[2])))
        r2 = sqrt(ext(ext(a2 * a2) + ext(z[4] * z[4])))
        y = ext(r1 - r2)
        limit = A[171]
        if y > limit:
            y = limit
        if y < -limit:
            y = -limit
        return r6(y)

    def limiter(self, n, prev, cur, nxt, tau, c, s, F):
        A = self.A
        N = to_int32(ext(divide(A[171], A[174]) + 1))
        q = A[172]
        y = Q(0)
        for m in range(1, N + 1):
            tm = ext(tau + ext(A[174] * (m - 1)))
            z = self.interference_k(n, 2, A[174], r6(tm))
            x = prev if tm < 0 else (cur if tm <= 1 else nxt)
            I = r6(ext(ext(F * ext(ext(x * c) - ext(q * s))) + z[2]))
            Qc = r6(ext(ext(F * ext(ext(x * s) + ext(q * c))) + z[1]))
            R = r6(sqrt(ext(ext(Qc * Qc) + ext(I * I))))
            floor = R if R > A[173] else A[173]
            y = r6(ext(y + divide(I, ext(floor * N))))
        return y

    def differential(self, n, prev, cur, nxt, tau, c, s, F, inner):
        S = self.S
        if n == 1:
            d_prev, d_cur = 1, cur
        else:
            p = round_even(S[11])
            d_prev, d_cur = p, product32(p, cur)
        d_next = product32(nxt, d_cur)
        S[11], S[12] = Q(d_cur), Q(d_next)
        y = inner(n, d_prev, d_cur, d_next, tau, c, s, F)
        out = y
        if n != 1:
            out = -abs(y) if ext(y * S[13]) <= 0 else abs(y)
        S[13] = y
        return out

    def channel_3_to_7(self, n, prev, cur, nxt, tau, c, s, F):
        kind = self.V[7]
        if kind == 3:
            return self.envelope(n, prev, cur, nxt, tau, F)
        if kind == 4:
            return self.two_branch(n, prev, cur, nxt, tau, F)
        if kind == 5:
            return self.limiter(n, prev, cur, nxt, tau, c, s, F)
        if kind == 6:
            return self.differential(n, prev, cur, nxt, tau, c, s, F, self.coherent)
        if kind == 7:
            return self.differential(n, prev, cur, nxt, tau, c, s, F, self.limiter)
        raise ValueError('channel type not modelled here')

    # ------------------------------------------------------------- the run
    def run(self):
        NS, M, A, V = self.NS, self.M, self.A, self.V
        assert V[3] in (1, 2) and V[9] in (1, 2) and (V[3] == 1 or V[8] != 5)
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
                    if V[9] == 2:
                        prev = nxt = 0
                    F = self.fading(n)
                    c, s = self.detector(n)
                    if V[3] == 2:
                        self.S[1] = self.gauss_markov(A[132], A[133], self.S[1], n)
                        tau = self.S[1]
                    else:
                        tau = A[131]
                    received[k] = self.channel_3_to_7(n, prev, sent[k], nxt, tau, c, s, F)
                dec, number = self.decode(received)
                for k in range(1, NS + 1):
                    if dec[k] != sent[k]:
                        B[1] = r6(ext(B[1] + w1))
                if number == 0:
                    B[4] = r6(ext(B[4] + w2))
                if number != copy and number != 0:
                    B[3] = r6(ext(B[3] + w2))
        except Stop as stop:
            return ''.join(self.lines), stop.status
        report = '\n' + ''.join(l + base.fixed7(v).rjust(15) + '\n'
                                for l, v in zip(base.LABELS, (B[1], B[3], B[4])))
        return ''.join(self.lines) + report, 0


def write_case(name, pairs, note, hand=None):
    """hand: the result the note works out, as the three printed numbers or
    a stop status; the model must give the same."""
    ini = base.records_text(pairs)
    records = base.parse(ini)
    output, status = Link(records).run()
    if hand is not None:
        if isinstance(hand, int):
            assert status == hand and output == '', (name, status, output)
        else:
            want = '\n' + ''.join(l + v.rjust(15) + '\n' for l, v in zip(base.LABELS, hand))
            assert status == 0 and output == want, (name, output)
    source = ('Worked out by hand as above; the link model of make_channel_types_3_to_7.py '
              'agrees.' if hand is not None else
              'Expected output worked out by make_channel_types_3_to_7.py with its own model '
              'of the link and exact emulation of the arithmetic.')
    base.store_case(name, ini, records, output, status,
                    note.strip() + '\n\n' + source + ' Not taken from a run of the program.\n',
                    STOP_LINES.get(status))


def fixed(message):
    """A fixed message of the 16 words of 4 bits, ideal modem, 4 blocks."""
    return [('NS', '4'), ('JU', '16'), ('V[1]', '7'), ('A[1]', str(message)), ('V[2]', '1'),
            ('V[3]', '1'), ('V[4]', '1'), ('V[6]', '1'), ('V[8]', '1'), ('V[9]', '1'),
            ('M', '4'), ('IX', '1')]


def equiprobable(JU):
    return [('V[1]', '4')] + [('A[%d]' % i, '%g' % (1 / JU)) for i in range(1, JU + 1)]


def main():
    # ----------------------------------------------------------- type 3
    write_case('envelope-on-off-keying-late', fixed(4) + [
        ('V[7]', '3'), ('A[171]', '1'), ('A[131]', '0.75'), ('A[191]', '0.5')], '''
Channel type 3 with m = 1 (on-off keying: +1 has the level 1, -1 the level 0),
no noise, sampled three quarters of a symbol late, threshold 0.5. The mixed
level is 0.25 L0 + 0.75 L+, so every symbol is decided as the symbol that
follows it. Message 4 is -1 -1 +1 +1, in every block, so the successors are
-1 +1 +1 -1: symbols 2 and 4 of each block are wrong (symbol error 0.5) and
the word -1 +1 +1 -1 is message 7, a codeword error in every block.''',
               hand=('0.5000000', '1.0000000', '0.0000000'))

    write_case('envelope-noise-fading-gain', [
        ('NS', '4'), ('JU', '16')] + equiprobable(16) + [
        ('V[2]', '1'), ('V[3]', '1'), ('A[131]', '0.1'), ('V[4]', '1'),
        ('V[6]', '2'), ('A[161]', '0'), ('A[162]', '0'), ('A[163]', '0.8'),
        ('V[7]', '3'), ('A[171]', '1.5'), ('A[172]', '0.5'), ('A[173]', '1'),
        ('V[8]', '1'), ('V[9]', '1'), ('A[151]', '0.3'), ('A[191]', '0.45'),
        ('M', '200'), ('IX', '31337')], '''
Channel type 3 with A[171] = 1.5 (m = 2: the symbol -1 has a third of the
level of +1), a steady fading amplitude 0.8 from the Rician model without
spread (48 and then 24 uniforms per symbol), the gain stage 2 / 1.8,
sampling 0.1 symbol late, Gaussian noise of deviation 0.3 in both quadrature
components, threshold 0.45; equiprobable messages of 4 bits.''')

    # ----------------------------------------------------------- type 4
    write_case('envelope-two-branch-clipped', fixed(14) + [
        ('V[7]', '4'), ('A[171]', '0.4'), ('A[131]', '-0.25'), ('A[191]', '0.45')], '''
Channel type 4 without noise, sampled a quarter symbol early: the branch
difference is 0.75 s0 + 0.25 s-, that is +-1 or +-0.5, always with the sign
of the current symbol, and the limiter level 0.4 clips it to +-0.4. With the
threshold 0.45 every symbol is decided -1: message 14 (+1 +1 -1 +1) loses
its three +1 symbols (symbol error 0.75) and arrives as message 1.''',
               hand=('0.7500000', '1.0000000', '0.0000000'))

    write_case('envelope-two-branch-noise-harmonic', [
        ('NS', '8'), ('JU', '8')] + equiprobable(8) + [
        ('V[2]', '4'), ('V[3]', '1'), ('A[131]', '-0.2'), ('V[4]', '1'), ('V[6]', '1'),
        ('V[7]', '4'), ('A[171]', '1.2'), ('V[8]', '2'), ('V[9]', '1'),
        ('A[151]', '0.4'), ('A[152]', '0.3'), ('A[153]', '0.5'), ('A[154]', '0.2'),
        ('A[191]', '0'), ('M', '150'), ('IX', '8191')], '''
Channel type 4 with noise of deviation 0.4 in all four components, a
harmonic interferer (amplitude 0.3, step 0.5 rad per symbol) in the first
branch only, sampling 0.2 symbol early, limiter level 1.2; Hadamard code of
order 8, single-error correction by trial flips.''')

    # ----------------------------------------------------------- type 5
    write_case('limiter-window-reaches-next', fixed(4) + [
        ('V[7]', '5'), ('A[171]', '1'), ('A[174]', '0.5'), ('A[131]', '0.1'),
        ('A[191]', '0.5')], '''
Channel type 5 without noise: A[171] / A[174] + 1 = 3 sampling instants at
0.1, 0.6 and 1.1 symbol; the last reads the next symbol. Each instant adds
its symbol / 3, so the output is 1 for +1 followed by +1, about 1/3 for +1
followed by -1, and at most -1/3 for -1. Threshold 0.5: message 4
(-1 -1 +1 +1, next block again -1) loses its last symbol (0.25) and arrives
as -1 -1 +1 -1, message 3.''',
               hand=('0.2500000', '1.0000000', '0.0000000'))

    write_case('limiter-no-sampling-instant', fixed(1) + [
        ('V[7]', '5'), ('A[171]', '-2'), ('A[174]', '1'), ('A[151]', '0.5')], '''
Channel type 5 with A[171] / A[174] + 1 = -1: no sampling instant, the
output is 0 for every symbol and the noise is never drawn. 0 lies on the
threshold 0 and is decided +1, so message 1 (all -1) arrives as message 16:
every symbol and every word wrong.''',
               hand=('1.0000000', '1.0000000', '0.0000000'))

    write_case('limiter-noise-pulses', [
        ('NS', '4'), ('JU', '16')] + equiprobable(16) + [
        ('V[2]', '1'), ('V[3]', '1'), ('A[131]', '0.05'), ('V[4]', '1'), ('V[6]', '1'),
        ('V[7]', '5'), ('A[171]', '1'), ('A[172]', '0.2'), ('A[173]', '0.1'), ('A[174]', '0.25'),
        ('V[8]', '3'), ('V[9]', '1'), ('A[151]', '0.5'),
        ('A[155]', '0.3'), ('A[156]', '1.5'), ('A[157]', '1'),
        ('A[206]', '0.2'), ('A[160]', '0.5'), ('A[191]', '0'), ('M', '100'), ('IX', '777')], '''
Channel type 5 with five sampling instants a quarter symbol apart from
0.05 symbol late, a constant quadrature component 0.2, the divisor floor
0.1; Gaussian noise 0.5, random pulses (probability 0.3 per interference
call, amplitude 1.5, one symbol long in a window of a quarter symbol, so
their remainder is added at the next sub-sample) and correlated noise 0.2
with decay 0.5 per symbol, all sampled at every instant; decoding with the
correction of the least reliable symbol.''')

    # ----------------------------------------------------------- type 6
    write_case('differential-coherent-half-symbol-late', fixed(4) + [
        ('V[7]', '6'), ('A[171]', '1'), ('A[131]', '0.5')], '''
Channel type 6 without noise, a window of one symbol sampled half a symbol
late, so the inner output is the mean of the encoded current and next
symbols. Message 4 (-1 -1 +1 +1) in every block encodes to -1 +1 +1 +1 in
every block (running product); the inner outputs are 0, 1, 1, 0 in every
block. Decisions: symbol 1 of the run passes its 0; afterwards an inner 0
gives 0, and an inner 1 after a 0 gives -1 (a zero previous output counts
as a sign change), after a 1 gives +1. Outputs 0, -1, +1, 0 are decided
+1 -1 +1 +1 at threshold 0: symbol 1 of every block is wrong (0.25) and the
word is message 12.''',
               hand=('0.2500000', '1.0000000', '0.0000000'))

    write_case('differential-coherent-inversions', [
        ('NS', '8'), ('JU', '8')] + equiprobable(8) + [
        ('V[2]', '4'), ('V[3]', '1'), ('V[4]', '2'), ('A[141]', '0.05'), ('A[142]', '0'),
        ('A[143]', '0'), ('A[144]', '0'), ('V[6]', '1'),
        ('V[7]', '6'), ('A[171]', '1'), ('V[8]', '1'), ('V[9]', '1'), ('A[151]', '0.35'),
        ('A[191]', '0'), ('M', '150'), ('IX', '4096')], '''
Channel type 6 behind a detector whose reference jumps to the opposite sign
with probability 0.05 per symbol (no reference noise, so the phase error is
exactly 0 or a half period), Gaussian noise 0.35; Hadamard code of order 8,
minimum-distance decoding. A jump costs one differential decision, not the
rest of the run.''')

    # ----------------------------------------------------------- type 7
    write_case('differential-limiter-two-instants', fixed(4) + [
        ('V[7]', '7'), ('A[171]', '1'), ('A[174]', '1'), ('A[131]', '0.5')], '''
Channel type 7 without noise: two sampling instants, at 0.5 (the current
encoded symbol) and 1.5 (the next one), each adding its symbol / 2, so the
inner output is the mean of the encoded current and next symbols, as in the
type-6 case differential-coherent-half-symbol-late, with the same decisions:
symbol error 0.25, every word decided as message 12.''',
               hand=('0.2500000', '1.0000000', '0.0000000'))

    write_case('differential-limiter-signal-type-2', fixed(6) + [
        ('V[7]', '7'), ('A[171]', '0.5'), ('A[174]', '0.25'), ('A[173]', '0.5'),
        ('V[9]', '2')], '''
Channel type 7 with signal type 2 (both neighbours passed as 0) and three
sampling instants within the current symbol, no noise. The encoded current
symbol is the previous encoded symbol times the current symbol, so the
message gets through although the encoded next symbol is always 0: every
word arrives intact.''',
               hand=('0.0000000', '0.0000000', '0.0000000'))

    write_case('differential-limiter-impulse-noise', [
        ('NS', '4'), ('JU', '16')] + equiprobable(16) + [
        ('V[2]', '1'), ('V[3]', '1'), ('A[131]', '-0.1'), ('V[4]', '2'), ('A[141]', '0.02'),
        ('A[142]', '0.5'), ('A[143]', '0.05'), ('A[144]', '0'), ('V[6]', '1'),
        ('V[7]', '7'), ('A[171]', '0.5'), ('A[172]', '0'), ('A[173]', '0.2'), ('A[174]', '0.25'),
        ('V[8]', '1'), ('V[9]', '1'), ('A[151]', '0.4'),
        ('A[201]', '2'), ('A[202]', '0.6'), ('A[203]', '0.2'), ('A[204]', '2'), ('A[205]', '6'),
        ('A[191]', '0'), ('M', '120'), ('IX', '2718')], '''
Channel type 7 with three sampling instants from 0.1 symbol early, behind a
noisy detector reference that jumps by a half period with probability 0.02,
Gaussian noise 0.4 and a pulse train (amplitude 2, trapezoids 0.6 symbol
wide with a flat top of 0.2, centres 2 to 6 symbols apart, each with its
own random phase) seen at every sampling instant.''')

    # ------------------------------------------- every interference component
    everything = [('A[151]', '0.25'), ('A[152]', '0.2'), ('A[153]', '0.7'), ('A[154]', '0.1'),
                  ('A[155]', '0.2'), ('A[156]', '0.8'), ('A[157]', '1'),
                  ('A[201]', '0.6'), ('A[202]', '3'), ('A[203]', '1'), ('A[204]', '4'),
                  ('A[205]', '9'), ('A[206]', '0.2'), ('A[160]', '0.3')]
    write_case('envelope-all-interference', [
        ('NS', '4'), ('JU', '16')] + equiprobable(16) + [
        ('V[2]', '1'), ('V[3]', '1'), ('A[131]', '0.2'), ('V[4]', '1'), ('V[6]', '1'),
        ('V[7]', '3'), ('A[171]', '1'), ('V[8]', '1'), ('V[9]', '1'), ('A[191]', '0.5'),
        ('M', '150'), ('IX', '55555')] + everything, '''
Channel type 3 (on-off keying) with every interference component on at
once in both quadrature components: Gaussian noise, the harmonic
interferer, random pulses of one symbol in the envelope window of one
symbol (most spill into the next symbol), the pulse train (first channel
and second channel) and correlated noise, sampled 0.2 symbol late.''')

    write_case('envelope-two-branch-all-interference', [
        ('NS', '8'), ('JU', '8')] + equiprobable(8) + [
        ('V[2]', '4'), ('V[3]', '1'), ('A[131]', '-0.1'), ('V[4]', '1'), ('V[6]', '1'),
        ('V[7]', '4'), ('A[171]', '0.9'), ('V[8]', '3'), ('V[9]', '1'), ('A[191]', '0'),
        ('M', '120'), ('IX', '10101')] + everything, '''
Channel type 4 with every interference component on: Gaussian and
correlated noise in all four components, the harmonic interferer, the
random pulses and the pulse train in the first branch only; limiter level
0.9; Hadamard code of order 8 with the least-reliable-symbol correction.''')

    write_case('limiter-jitter-correlated-noise', [
        ('NS', '4'), ('JU', '16')] + equiprobable(16) + [
        ('V[2]', '1'), ('V[3]', '2'), ('A[132]', '0.15'), ('A[133]', '0.5'),
        ('V[4]', '2'), ('A[141]', '0'), ('A[142]', '0.8'), ('A[143]', '0.2'), ('A[144]', '0.1'),
        ('V[6]', '1'), ('V[7]', '5'), ('A[171]', '0.6'), ('A[172]', '0.1'), ('A[173]', '0.3'),
        ('A[174]', '0.2'), ('V[8]', '2'), ('V[9]', '1'), ('A[191]', '0'), ('M', '100'),
        ('IX', '9999')] + everything, '''
Channel type 5 with a random timing offset (Gauss-Markov, deviation 0.15,
correlation 0.5), so the last sampling instant of a symbol often lies after
the first one of the next and the correlated noise sees negative time steps
(its correlation depends on the distance in time); a noisy detector
reference with a static quadrature part, four sampling instants 0.2 apart,
every interference component on; trial-flip decoding.''')

    write_case('differential-coherent-all-interference', [
        ('NS', '4'), ('JU', '16')] + equiprobable(16) + [
        ('V[2]', '1'), ('V[3]', '2'), ('A[132]', '0.1'), ('A[133]', '0.9'),
        ('V[4]', '2'), ('A[141]', '0.03'), ('A[142]', '0.9'), ('A[143]', '0.1'), ('A[144]', '0'),
        ('V[6]', '2'), ('A[161]', '0.2'), ('A[162]', '0.9'), ('A[163]', '0.9'),
        ('V[7]', '6'), ('A[171]', '0.9'), ('A[172]', '0.05'), ('V[8]', '1'), ('V[9]', '1'),
        ('A[191]', '0'), ('M', '150'), ('IX', '424242')] + everything, '''
Channel type 6 with Rician fading, a detector reference with random
inversions and noise, a random timing offset, a window of 0.9 symbol with a
small quadrature component and every interference component on.''')

    write_case('differential-limiter-signal-type-2-noise', [
        ('NS', '4'), ('JU', '16')] + equiprobable(16) + [
        ('V[2]', '1'), ('V[3]', '1'), ('A[131]', '-0.15'),
        ('V[4]', '2'), ('A[141]', '0.05'), ('A[142]', '0'), ('A[143]', '0'), ('A[144]', '0'),
        ('V[6]', '1'), ('V[7]', '7'), ('A[171]', '0.5'), ('A[173]', '0.2'), ('A[174]', '0.25'),
        ('V[8]', '1'), ('V[9]', '2'), ('A[151]', '0.45'), ('A[191]', '0'), ('M', '150'),
        ('IX', '8080')], '''
Channel type 7 with signal type 2 (neighbours passed as 0): three sampling
instants from 0.15 symbol early, so the first reads the zero previous
symbol; random reference inversions with probability 0.05, Gaussian noise
0.45.''')

    # ----------------------------------------------------------- stops
    write_case('envelope-modulation-minus-one-zero-by-zero', fixed(1) + [
        ('V[7]', '3'), ('A[171]', '-1'), ('A[131]', '0.5')], '''
Channel type 3 with m = -1 divides every level by m + 1 = 0. The levels are
worked out in the order previous, current, next, although a late sampling
instant reads only the current and the next: the previous symbol of the
first symbol of the run is +1, whose level is (-1 + 1) F / 0 = 0/0, so the
run stops at once with the invalid-operation status 207.''', hand=207)

    write_case('envelope-modulation-minus-one-division', fixed(1) + [
        ('V[7]', '3'), ('A[171]', '-1'), ('V[9]', '2')], '''
As envelope-modulation-minus-one-zero-by-zero, but with signal type 2 the
previous symbol is passed as 0: its level is (0 + 1) F / 0, a division by
zero, status 200.''', hand=200)

    write_case('limiter-zero-spacing', fixed(1) + [
        ('V[7]', '5'), ('A[171]', '1')], '''
Channel type 5 without A[174] (0): the count of sampling instants
A[171] / A[174] + 1 divides 1 by zero at the first symbol, status 200.''', hand=200)

    write_case('limiter-count-beyond-32-bits', fixed(1) + [
        ('V[7]', '5'), ('A[171]', '3E9'), ('A[174]', '1')], '''
Channel type 5 with A[171] / A[174] + 1 = 3000000001 sampling instants: the
count does not fit a 32-bit integer, the invalid-operation stop 207.''', hand=207)


if __name__ == '__main__':
    main()
