#!/usr/bin/env python3
"""The layer rule of both programs: a folder includes only itself and the
folders below it (of the engine under chansim's commands, only its public
headers), and no header includes itself round a loop of headers.

Run from the repository root or with the root as the first argument; prints
every breach and exits 1 when there is one."""
import os
import re
import sys

# Each program's folders from the bottom up; folders in one tuple stand side
# by side and may not use each other.
LAYERS = {
    'chansim': [('base',), ('random',), ('coding', 'channel'), ('modem',), ('engine',), ('app',)],
    'satvis': [('base',), ('sgp4', 'kepler'), ('tracking',), ('passes',), ('files',), ('console',)],
}
# The headers of a layer that the layer above may include: its public API.
# chansim's commands use the engine only through these (the link, its runs,
# the records and texts made from counts); the reading, the checks, the
# block-range runs and the run state stay inside the engine.
PUBLIC = {
    'chansim': {
        ('engine', 'app'): {
            'link.h', 'link_pool.h', 'counts.h', 'batch_counts.h', 'report.h',
            'record_values.h', 'run_record.h', 'run_rules.h', 'intervals.h',
            'interval_method.h', 'sweep_values.h',
        },
    },
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# The folders whose code never writes on the program's console: what they
# write goes into a record (the models' output, a screen text, a returned
# text) that the commands write out. Of the console's names they may use
# only the record type; the console itself is app/console.*.
QUIET = {'chansim': ('base', 'random', 'coding', 'channel', 'modem', 'engine')}
CONSOLE_NAME = re.compile(r'\bConsole[A-Z]\w*')
CONSOLE_ALLOWED = {'ConsoleText'}
COMMENT = re.compile(r'//[^\n]*|/\*.*?\*/', re.S)


def console_calls(program, folder, name, text):
    """Lines of a non-test file of the quiet folders that use the console."""
    if folder not in QUIET.get(program, ()) or '_test' in name:
        return []
    found = []
    code = COMMENT.sub('', text)
    for used in sorted(set(CONSOLE_NAME.findall(code)) - CONSOLE_ALLOWED):
        found.append(f'{program}/{folder}/{name}: uses the console ({used}); '
                     f'write into a record that the commands write out')
    return found


def check(root, program):
    levels = {}
    for level, folders in enumerate(LAYERS[program]):
        for folder in folders:
            levels[folder] = level
    top = os.path.join(root, program)
    breaches = []
    units = {}  # "folder/name.h" -> the headers it includes
    for folder in sorted(os.listdir(top)):
        path = os.path.join(top, folder)
        if not os.path.isdir(path):
            continue
        if folder not in levels:
            breaches.append(f'{program}/{folder}: a folder outside the layers')
            continue
        for name in sorted(os.listdir(path)):
            if not name.endswith(('.cpp', '.h')):
                continue
            with open(os.path.join(path, name), encoding='utf-8', errors='replace') as f:
                text = f.read()
            breaches += console_calls(program, folder, name, text)
            unit = folder + '/' + name
            deps = units.setdefault(unit, set())
            for included in INCLUDE.findall(text):
                parts = included.split('/')
                if len(parts) != 2:
                    breaches.append(f'{program}/{folder}/{name}: includes "{included}", not FOLDER/FILE')
                    continue
                other = parts[0]
                if other not in levels:
                    breaches.append(f'{program}/{folder}/{name}: includes "{included}" from outside the layers')
                    continue
                if other != folder and levels[other] >= levels[folder]:
                    breaches.append(f'{program}/{folder}/{name}: includes "{included}", '
                                    f'a layer that is not below {folder}/')
                public = PUBLIC.get(program, {}).get((other, folder))
                if public is not None and parts[1] not in public:
                    breaches.append(f'{program}/{folder}/{name}: includes "{included}", '
                                    f'not one of the public headers of {other}/')
                # A public header shows nothing of its folder but other
                # public headers.
                for (inner, _), headers in PUBLIC.get(program, {}).items():
                    if (folder == inner == other and name in headers and
                            parts[1] not in headers):
                        breaches.append(f'{program}/{folder}/{name}: a public header that '
                                        f'includes "{included}", which is not public')
                if name.endswith('.h'):
                    deps.add(included)
    # Loops of headers, found by a depth-first search.
    state = {}
    stack = []

    def visit(unit):
        state[unit] = 1
        stack.append(unit)
        for dep in sorted(units.get(unit, ())):
            if state.get(dep) == 1:
                loop = stack[stack.index(dep):] + [dep]
                breaches.append(f'{program}: headers include each other: ' + ' -> '.join(loop))
            elif dep not in state:
                visit(dep)
        stack.pop()
        state[unit] = 2

    for unit in sorted(units):
        if unit not in state:
            visit(unit)
    return breaches


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.getcwd()
    breaches = []
    for program in LAYERS:
        breaches += check(root, program)
    for line in breaches:
        print(line)
    print(f'layers: {len(breaches)} breaches')
    return 1 if breaches else 0


if __name__ == '__main__':
    sys.exit(main())
