#!/usr/bin/env python3
"""cmake --install puts the programs, the manual page, the parameter
reference and the examples in place; cpack makes a .deb holding them; the
manual page names every option that --help lists.

usage: install_test.py BUILD_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile


def main():
    build = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory(prefix='chansim-install-') as prefix:
        subprocess.run(['cmake', '--install', build, '--prefix', prefix], check=True,
                       stdout=subprocess.DEVNULL)
        for path in ['bin/chansim', 'share/man/man1/chansim.1',
                     'share/doc/satlink/parameters.md', 'share/doc/satlink/README.md',
                     'share/doc/satlink/examples/uncoded-gauss/diplom.ini']:
            if not os.path.exists(os.path.join(prefix, path)):
                failures.append('not installed: ' + path)
        if os.path.exists(os.path.join(build, 'bin', 'satvis')) and \
                not os.path.exists(os.path.join(prefix, 'bin', 'satvis')):
            failures.append('not installed: bin/satvis')
        chansim = os.path.join(prefix, 'bin', 'chansim')
        work = os.path.join(prefix, 'share/doc/satlink/examples/uncoded-gauss')
        run = subprocess.run([chansim, '--quiet'], cwd=work, stdout=subprocess.PIPE)
        if run.returncode != 0 or len(run.stdout.split(b'\n')) != 4:
            failures.append('the installed chansim does not run its example')
        help_text = subprocess.run([chansim, '--help'], stdout=subprocess.PIPE).stdout.decode()
        with open(os.path.join(prefix, 'share/man/man1/chansim.1')) as f:
            page = f.read().replace('\\-', '-')
        for option in sorted(set(re.findall(r'(--[a-z]+)', help_text))):
            if option not in page:
                failures.append('the manual page does not name ' + option)
        commands = help_text.split('Subcommands:')[-1].split('\n\n')[0]
        for command in re.findall(r'^  ([a-z]+) ', commands, re.M):
            if '.BR %s ' % command not in page:
                failures.append('the manual page does not describe ' + command)

    if shutil.which('dpkg-deb'):
        with tempfile.TemporaryDirectory(prefix='chansim-cpack-') as out:
            subprocess.run(['cpack', '-G', 'DEB', '-B', out, '--config',
                            os.path.join(build, 'CPackConfig.cmake')], check=True,
                           stdout=subprocess.DEVNULL)
            debs = [f for f in os.listdir(out) if f.endswith('.deb')]
            if len(debs) != 1:
                failures.append('cpack made %r' % debs)
            else:
                listing = subprocess.run(['dpkg-deb', '-c', os.path.join(out, debs[0])],
                                         stdout=subprocess.PIPE, check=True).stdout.decode()
                for path in ['./usr/bin/chansim', './usr/share/man/man1/chansim.1',
                             './usr/share/doc/satlink/parameters.md']:
                    if path not in listing:
                        failures.append('the package lacks ' + path)
    for f in failures:
        print('FAIL: ' + f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
