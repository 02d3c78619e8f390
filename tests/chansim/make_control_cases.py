#!/usr/bin/env python3
"""Writes the run-control case folders (config-*, checks-*, report-*,
stops-*) under cases/.

The expected output of each case is put together here from the program's
fixed texts and the rules of the console's fixed form (a carriage return
and four spaces for column 5 of row 1, LF line breaks, code page 866), not
taken from a run of the program. Run it again after changing a case.
"""
import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = os.path.join(HERE, 'cases')

READING = 'Считывается значение параметра : '
ALL_READ = 'Значения всех параметров были считаны успешно!'
BAD_VALUE = 'Направильно задано значение параметра : '
BAD_NAME = 'Направильно задано Имя параметра : '
PRESS_KEY = 'Для выхода нажмите любую клавишу'
FILE_MISSING = 'Ошибка! Не найден файл "diplom.ini".'
CHECK_FAILED = ' Ошибка в задании параметров модели'
LABELS = (' Вероятность ошибки при приеме символа:        ',
          ' Вероятность ошибки при приеме кодового слова: ',
          ' Вероятность отказа от декодирования:          ')
COLUMN5 = '\r    '

STOP_LINES = {
    100: 'chansim: read past end of file (status 100)',
    103: 'chansim: file not open (status 103)',
    200: 'chansim: division by zero (status 200)',
    205: 'chansim: floating-point overflow (status 205)',
    207: 'chansim: invalid floating-point operation (status 207)',
}


def progress(*names):
    return ''.join(COLUMN5 + READING + n for n in names)


def all_read():
    return COLUMN5 + ALL_READ


def report(*values):
    """values are the three printed numbers as text, e.g. '0.0000000'."""
    return '\n' + ''.join(l + v.rjust(15) + '\n' for l, v in zip(LABELS, values))


ZEROS = report('0.0000000', '0.0000000', '0.0000000')


def bad_value(name):
    return '\n' + BAD_VALUE + name + '\n' + PRESS_KEY + '\n'


def bad_name(name):
    return '\n' + BAD_NAME + name + '\n' + PRESS_KEY + '\n'


def check_failed():
    return CHECK_FAILED + '\n0\n'


def records(text):
    """Names of the records of a configuration text, in order."""
    names = []
    i = 0
    while True:
        i = text.find('@', i)
        if i < 0:
            return names
        j = text.index('=', i)
        names.append(text[i + 1:j])
        i = text.index(';', j) + 1


# A valid start: 16 messages of 4 bits, the fixed-message source, no blocks.
BASE = '@NS=4;@JU=16;@V[1]=7;@A[1]=1;@V[2]=1;@M=0;\r\n'
BASE_NAMES = ['NS', 'JU', 'V[1]', 'A[1]', 'V[2]', 'M']


def ok_case(ini, note, values=('0.0000000',) * 3):
    return dict(ini=ini, expected=progress(*records(ini)) + all_read() + report(*values),
                status=0, note=note)


def failing_read(ini, failure, note, stdin=None, at=None):
    """The read stops at the record named `at` (default: the last one)."""
    names = [n[:255] for n in records(ini)]
    if at is not None:
        names = names[:names.index(at) + 1]
    return dict(ini=ini, expected=progress(*names) + failure(names[-1]), status=1,
                note=note, stdin=stdin)


def stop_case(ini, status, note, after_reading=False):
    """A run-time stop at the last record, or in the checks after reading."""
    shown = progress(*records(ini)) + (all_read() if after_reading else '')
    return dict(ini=ini, expected=shown, status=status, note=note, stderr=STOP_LINES[status])


def check_case(ini, note):
    return dict(ini=ini, expected=progress(*records(ini)) + all_read() + check_failed(),
                status=1, note=note)


CASES_TABLE = {
    # --- the configuration file ---------------------------------------
    'config-missing-file': dict(
        ini=None, expected=FILE_MISSING + '\n', status=103, stderr=STOP_LINES[103],
        note='No diplom.ini in the working directory: the message, then the file-not-open stop.'),
    'config-no-records': dict(
        ini='no record here = 1 ; only text\r\nNS=4;\r\n', expected=all_read() + check_failed(),
        status=1,
        note='Text without "@" is skipped whole; every parameter stays 0, so NS = 0 fails '
             'the check NS >= 1 (parameter-error report, status 1).'),
    'config-record-rules': ok_case(
        'text = before ; records\r\n@NS=7;@JU=16;@JU =32;@NS= 4;@v[2]=3;@Z=1;\r\n'
        '@\nNS=30;@V[1]=7;@A[1]=1;@V[2]=1;@A[250]=0.1;@M=0;',
        'A later record wins (NS 7 then 4); "JU " with a space, "v[2]", "Z" and a name '
        'beginning with a line break are ignored without a message (taking any of them would '
        'fail the code check); a leading space before the value is skipped. The name with the '
        'line break is shown as it stands.'),
    'config-selector-rounding': ok_case(
        '@NS=5;@JU=16;@V[1]=7;@A[1]=1;@V[2]=2.5;@M=0;',
        'V[2] = 2.5 rounds to 2 (halves to even): the single-parity code with NS = 5, '
        'JU = 16 passes (3 would always fail, 1 would need JU = 32).'),
    'config-selector-rounding-up': ok_case(
        '@NS=5;@JU=16;@V[1]=7;@A[1]=1;@V[2]=1.5;@M=0;',
        'V[2] = 1.5 rounds to 2 (halves to even) and passes as the single-parity code.'),
    'config-value-255-chars': ok_case(
        '@NS=4;@JU=16;@V[1]=7;@A[1]=' + '0' * 254 + '1;@V[2]=1;@M=0;',
        'A value text of exactly 255 characters is read in full.'),
    'config-bad-value-256-chars': failing_read(
        '@NS=4;@A[1]=' + '0' * 255 + '1;@JU=16;', bad_value, at='A[1]', note=
        'A value text of 256 characters is refused (cutting it would change the number).'),
    'config-long-name-cut': failing_read(
        '@' + 'A' * 300 + '=1;', bad_name,
        'A name of 300 characters keeps its first 255; beginning with "A" and having no "]" '
        'it gets the bad-name message, showing the cut name.'),
    'config-bad-value-trailing-space': failing_read(
        '@NS=4;@JU=16 ;', bad_value, 'A space after the number makes the value invalid.'),
    'config-bad-value-line-break': failing_read(
        '@NS=4\r\n;', bad_value, 'A line break inside the value makes it invalid.'),
    'config-bad-value-empty': failing_read(
        '@NS=;', bad_value, 'An empty value is invalid.'),
    'config-bad-value-hex': failing_read(
        '@NS=4;@A[5]=0x10;', bad_value, 'Hexadecimal numbers are not part of the grammar.'),
    'config-bad-value-inf': failing_read(
        '@A[5]=inf;', bad_value, '"inf" is not a number of the grammar.'),
    'config-bad-value-exponent-5000': failing_read(
        '@A[5]=1E5000;', bad_value, 'The exponent must be below 5000 in magnitude.'),
    'config-bad-value-beyond-extended': failing_read(
        '@A[5]=1E4999;', bad_value,
        '1E4999 has a valid exponent but lies beyond the extended range (about 1.19E4932).'),
    'config-bad-value-ignored-name': failing_read(
        '@NS=4;@Z=1.2.3;', bad_value,
        'A record whose name matches no rule is still converted: a bad value gets the message.'),
    'config-bad-value-key-from-input': dict(
        failing_read('@NS=x;', bad_value,
                     'Bad value with a key waiting on standard input: the key is read and the '
                     'program ends with status 1.', stdin='y\n')),
    'config-bad-name-a251': failing_read('@A[251]=0.1;', bad_name, 'A[251] is beyond A[250].'),
    'config-bad-name-b21': failing_read('@NS=4;@B[21]=1;', bad_name, 'B[21] is beyond B[20].'),
    'config-bad-name-v21': failing_read('@V[21]=1;', bad_name, 'V[21] is beyond V[20].'),
    'config-bad-name-letter': failing_read('@V[x]=1;', bad_name, 'The index text must be a number.'),
    'config-bad-name-zero': failing_read('@V[0]=1;', bad_name, 'Index 0 has no element.'),
    'config-bad-name-negative': failing_read('@A[-3]=1;', bad_name, 'A negative index has no element.'),
    'config-bad-name-no-bracket': failing_read(
        '@V3=1;', bad_name, 'A "V" name without "]" has no index text.'),
    'config-bad-name-huge-index': failing_read(
        '@A[99999999999999999999999]=1;', bad_name,
        'An index that overflows any integer is refused (never wrapped).'),
    'config-bad-name-65539': failing_read(
        '@A[65539]=1;', bad_name, '65539 would wrap to 3 in 16 bits; it is refused.'),
    'config-bad-name-trailing-space': failing_read(
        '@V[3 ]=1;', bad_name, 'The index conversion must use the whole text up to "]".'),
    'config-index-leading-space': ok_case(
        '@NS=4;@JU=16;@V[ 1]=7;@A[+1]=1;@V[2]=1;@M=0;',
        'Leading spaces and a plus sign before the index are allowed.'),
    'config-end-inside-name': dict(
        ini='@NS=4;@JU', expected=progress('NS'), status=100, stderr=STOP_LINES[100],
        note='The file ends before the "=" of a record: read past end of file (100).'),
    'config-end-inside-value': dict(
        ini='@NS=4;@JU=16', expected=progress('NS'), status=100, stderr=STOP_LINES[100],
        note='The file ends before the ";" of a record: read past end of file (100).'),
    'config-integer-too-large': stop_case(
        '@NS=4;@V[3]=2147483648;', 207,
        '2147483648 does not fit a 32-bit selector: invalid operation (207).'),
    'config-integer-too-small': stop_case(
        '@M=-2147483649;', 207, '-2147483649 does not fit 32 bits: invalid operation (207).'),
    'config-real-overflow': stop_case(
        '@NS=4;@A[1]=1E+39;', 205,
        '1E+39 is valid text but above the largest stored real: overflow at the store (205).'),
    'config-real-overflow-ignored-name': stop_case(
        '@Q=-1E39;', 205,
        'The value of an ignored name is converted and stored in the working real too: 205.'),
    'config-tiny-and-file-results': ok_case(
        BASE + '@B[1]=1E-45;@B[3]=0.00390625;@B[4]=2.5;@A[7]=1E-4999;',
        '1E-45 and 1E-4999 store 0. With M = 0 no block is counted, so the results read from '
        'the file stay and are printed: 0.00390625 rounds half away from zero to 0.0039063, '
        '2.5 is printed as it is (only values produced by counting blocks are kept at 1).',
        ('0.0000000', '0.0039063', '2.5000000')),

    # --- parameter checks ---------------------------------------------
    'checks-ns-20-passes': ok_case(
        '@NS=20;@JU=20;@V[1]=7;@A[1]=1;@V[2]=4;@M=0;',
        'NS = 20 passes the first test; Hadamard NS = JU = 20 runs cut to 16 words.'),
    'checks-ns-21-fails': check_case(
        '@NS=21;@JU=21;@V[2]=4;', 'NS = 21 fails the first test.'),
    'checks-product-1024-passes': ok_case(
        '@NS=8;@JU=128;@V[1]=7;@A[1]=1;@V[2]=2;@M=0;',
        'NS x JU = 1024 exactly passes; 128 = 2^(8-1) for the parity code; cut to NS 5, JU 16.'),
    'checks-product-too-large': check_case(
        '@NS=8;@JU=256;@V[2]=1;', 'NS x JU = 2048 fails the second test.'),
    'checks-product-64-bit': check_case(
        '@NS=2;@JU=2147483647;@V[2]=0;',
        'NS x JU = 4294967294: in 32 bits it would wrap to -2 and pass; formed in 64 bits it '
        'fails (code type 0 has no further condition).'),
    'checks-all-words-6-bits': ok_case(
        '@NS=6;@JU=64;@V[1]=7;@A[1]=1;@V[2]=1;@M=0;',
        'Code type 1 with JU = 2^6 passes and is cut to NS 4, JU 16.'),
    'checks-all-words-mismatch': check_case(
        '@NS=4;@JU=15;@V[2]=1;', 'Code type 1 needs JU = 2^NS.'),
    'checks-type-3-fails': check_case(
        '@NS=4;@JU=16;@V[2]=3;', 'Code type 3 is never accepted.'),
    'checks-type-4-mismatch': check_case(
        '@NS=8;@JU=7;@V[2]=4;', 'Code type 4 needs JU = NS.'),
    'checks-type-5-accepted': ok_case(
        '@NS=4;@JU=8;@V[1]=7;@A[1]=1;@V[2]=5;@M=0;',
        'Code type 5 with JU = 2 NS is accepted and runs as type 4 with NS = JU = 8.'),
    'checks-type-5-fails': check_case(
        '@NS=4;@JU=9;@V[2]=5;', 'Code type 5 needs JU <= 2 NS.'),
    'checks-two-checks-type-6': ok_case(
        '@NS=6;@JU=16;@V[1]=7;@A[1]=1;@V[2]=6;@M=0;',
        'Code type 6 with JU = 2^(NS-2) passes.'),
    'checks-negative-ns': check_case(
        '@NS=-5;@JU=3;@V[2]=0;',
        'A negative NS passes the first two tests but fails NS >= 1 (parameter-error report).'),
    'checks-ju-zero-no-condition': check_case(
        '@NS=4;@JU=0;@V[2]=9;', 'JU = 0 with a code type without condition fails JU >= 1.'),
    'checks-ju-zero-logarithm': stop_case(
        '@NS=4;@JU=0;@V[2]=1;', 200, 'ln 0 in the code-type-1 test: division by zero (200).',
        after_reading=True),
    'checks-ju-negative-logarithm': stop_case(
        '@NS=5;@JU=-16;@V[2]=2;', 207,
        'ln of a negative JU in the parity test: invalid operation (207), before the '
        'JU >= 1 test.', after_reading=True),
    'checks-ju-zero-type-6': stop_case(
        '@NS=3;@JU=0;@V[2]=6;', 200, 'ln 0 in the code-type-6 test: 200.',
        after_reading=True),

    # --- run-time stops inside the models ------------------------------
    'stops-root-of-negative': dict(
        ini='@NS=4;@JU=16;@V[2]=1;@V[1]=2;@A[2]=1;@A[3]=2;@A[5]=1;@A[6]=-1;@M=0;@IX=1;',
        expected=progress('NS', 'JU', 'V[2]', 'V[1]', 'A[2]', 'A[3]', 'A[5]', 'A[6]', 'M', 'IX')
        + all_read(), status=207, stderr=STOP_LINES[207],
        note='Gauss-Markov source with correlation 2: the root of 1 - 4 at the first block '
             'is an invalid operation (207), even with M = 0 (block 1 is always produced).'),
    'stops-division-in-quantizer': dict(
        ini='@NS=1;@JU=1;@V[2]=7;@V[1]=1;@A[5]=1;@A[6]=0;@M=0;',
        expected=progress('NS', 'JU', 'V[2]', 'V[1]', 'A[5]', 'A[6]', 'M') + all_read()
        + 'Procedure R08BA отсутствует;\n', status=200, stderr=STOP_LINES[200],
        note='Code type 7 passes the checks and writes its placeholder line; the sine source '
             'with JU = 1 then divides (A[5] - A[6]) = 1 by JU - 1 = 0 in the quantiser: 200.'),
    'stops-zero-by-zero-in-quantizer': dict(
        ini='@NS=1;@JU=1;@V[2]=7;@V[1]=1;@A[5]=0;@A[6]=0;@M=0;',
        expected=progress('NS', 'JU', 'V[2]', 'V[1]', 'A[5]', 'A[6]', 'M') + all_read()
        + 'Procedure R08BA отсутствует;\n', status=207, stderr=STOP_LINES[207],
        note='As stops-division-in-quantizer with A[5] = A[6] = 0: 0/0 is an invalid '
             'operation (207).'),

    # --- the report ------------------------------------------------------
    'report-m-zero': ok_case(BASE, 'M = 0: nothing is sent, the three results are 0.0000000.'),
    'report-m-missing': ok_case(
        '@NS=4;@JU=16;@V[1]=7;@A[1]=1;@V[2]=1;', 'No M in the file: M = 0, three zeros.'),
    'report-m-negative': ok_case(
        '@NS=4;@JU=16;@V[1]=7;@A[1]=1;@V[2]=1;@M=-5;', 'A negative M counts nothing either.'),
    'report-one-refusal-in-256': ok_case(
        '@NS=5;@JU=16;@V[2]=2;@M=256;@IX=1;@V[1]=7;@A[1]=15;@V[3]=1;@A[131]=0;@V[4]=1;'
        '@V[6]=3;@A[161]=2560;@A[162]=0.000650687464758;@A[163]=0;@A[164]=0;@V[7]=1;'
        '@A[171]=1;@A[172]=0;@A[151]=0;@V[8]=1;@A[191]=0.5;@V[9]=1;@V[10]=0;',
        'One refusal in 256 blocks, no noise. Message 15 of the single-parity code of length 5 '
        'is +1 +1 +1 -1 +1 in every block. The periodic fade with period 2560 puts symbol n '
        'at distance n from the centre of its period (1280 for the last symbol, n = 1280); '
        'with sharpness a = sqrt(ln 2)/1279.5 the amplitude exp(-(a n)^2) is 0.50027 at '
        'n = 1279 and 0.49973 at n = 1280, so only the last +1 of the run falls below the '
        'decision threshold 0.5. Its word has even parity, at distance 1 from five codewords: '
        'the minimum-distance decoder refuses it. Refusals 1/256 = 0.00390625, printed '
        'rounded half away from zero as 0.0039063; codeword errors 0; symbol errors one '
        'weight 1/256/5 stored in 40 bits, 0.00078125000000018 (exact fraction arithmetic), '
        'printed 0.0007813.',
        ('0.0007813', '0.0000000', '0.0039063')),
    'report-all-refused-million-blocks': ok_case(
        '@NS=1;@JU=1;@V[2]=4;@M=1000000;@IX=1;@V[1]=7;@A[1]=1;@V[3]=1;@V[4]=1;@V[6]=1;'
        '@V[7]=1;@A[171]=1;@V[8]=4;@A[192]=0;@A[193]=0;@V[9]=1;',
        'A million one-symbol blocks, no noise, decoder type 4 (refuses every word). The '
        'symbol +1 arrives as 1 and is decided +1: no symbol error. The refusal counter adds '
        'the 40-bit weight 1/10^6 a million times, each sum rounded to 40 bits: '
        '1.0000001538 (exact fraction arithmetic), which is printed as 1.0000000.',
        ('0.0000000', '0.0000000', '1.0000000')),
}


def main():
    for name, c in CASES_TABLE.items():
        d = os.path.join(CASES, name)
        if os.path.isdir(d):
            shutil.rmtree(d)
        os.makedirs(d)
        if c.get('ini') is not None:
            with open(os.path.join(d, 'diplom.ini'), 'wb') as f:
                f.write(c['ini'].encode('cp866'))
        with open(os.path.join(d, 'expected'), 'wb') as f:
            f.write(c['expected'].encode('cp866'))
        with open(os.path.join(d, 'status'), 'w') as f:
            f.write('%d\n' % c['status'])
        if c.get('stdin') is not None:
            with open(os.path.join(d, 'stdin'), 'wb') as f:
                f.write(c['stdin'].encode())
        if c.get('stderr'):
            with open(os.path.join(d, 'expected_stderr'), 'w') as f:
                f.write(c['stderr'] + '\n')
        with open(os.path.join(d, 'README'), 'w', encoding='utf-8') as f:
            f.write(c['note'] + '\n\nWritten by make_control_cases.py from the fixed texts; '
                    'not taken from a run of the program.\n')


if __name__ == '__main__':
    main()
