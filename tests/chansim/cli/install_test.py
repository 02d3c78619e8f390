#!/usr/bin/env python3
"""cmake --install puts the programs, their compressed manual pages, the
README with the documents it links to, the copyright file and the examples in
place; cpack makes a .deb holding them that recommends gnuplot and suggests
GNU parallel and the Slurm client; each manual page names every option and
subcommand that the program's --help lists.

usage: install_test.py BUILD_DIR
"""
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile


def help_texts(program):
    """The top-level --help and that of every subcommand it lists."""
    texts = [subprocess.run([program, '--help'], stdout=subprocess.PIPE).stdout.decode()]
    commands = texts[0].split('Subcommands:')[-1].split('\n\n')[0] if 'Subcommands:' in texts[0] else ''
    names = re.findall(r'^  ([a-z]+) ', commands, re.M)
    for name in names:
        texts.append(subprocess.run([program, name, '--help'], stdout=subprocess.PIPE).stdout.decode())
    return texts, names


def manual_page_failures(prefix, name):
    failures = []
    with gzip.open(os.path.join(prefix, 'share/man/man1/%s.1.gz' % name), 'rt') as f:
        page = f.read().replace('\\-', '-')
    texts, commands = help_texts(os.path.join(prefix, 'bin', name))
    for option in sorted(set(re.findall(r'(--[a-z][a-z0-9-]*)', '\n'.join(texts)))):
        if option not in page:
            failures.append('the %s manual page does not name %s' % (name, option))
    for command in commands:
        if '.BR %s ' % command not in page:
            failures.append('the %s manual page does not describe %s' % (name, command))
    return failures


def main():
    build = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory(prefix='chansim-install-') as prefix:
        subprocess.run(['cmake', '--install', build, '--prefix', prefix], check=True,
                       stdout=subprocess.DEVNULL)
        for path in ['bin/chansim', 'share/man/man1/chansim.1.gz',
                     'share/doc/satlink/parameters.md', 'share/doc/satlink/README.md',
                     'share/doc/satlink/docs/parameters.md', 'share/doc/satlink/copyright',
                     'share/doc/satlink/examples/uncoded-gauss/diplom.ini']:
            if not os.path.exists(os.path.join(prefix, path)):
                failures.append('not installed: ' + path)
        with_satvis = os.path.exists(os.path.join(build, 'bin', 'satvis'))
        if with_satvis:
            for path in ['bin/satvis', 'share/man/man1/satvis.1.gz']:
                if not os.path.exists(os.path.join(prefix, path)):
                    failures.append('not installed: ' + path)
        # Every relative link of the installed README leads to an installed file.
        docdir = os.path.join(prefix, 'share/doc/satlink')
        with open(os.path.join(docdir, 'README.md'), encoding='utf-8') as f:
            readme = f.read()
        for link in sorted(set(re.findall(r'\]\(([^)#:]+)\)', readme))):
            if not os.path.exists(os.path.join(docdir, link)):
                failures.append('the installed README links to a file that is not there: ' + link)
        chansim = os.path.join(prefix, 'bin', 'chansim')
        work = os.path.join(prefix, 'share/doc/satlink/examples/uncoded-gauss')
        run = subprocess.run([chansim, '--quiet'], cwd=work, stdout=subprocess.PIPE)
        if run.returncode != 0 or len(run.stdout.split(b'\n')) != 4:
            failures.append('the installed chansim does not run its example')
        for program in ['chansim'] + (['satvis'] if with_satvis else []):
            failures += manual_page_failures(prefix, program)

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
                for path in ['./usr/bin/chansim', './usr/share/man/man1/chansim.1.gz',
                             './usr/share/doc/satlink/docs/parameters.md',
                             './usr/share/doc/satlink/copyright']:
                    if path not in listing:
                        failures.append('the package lacks ' + path)
                deb = os.path.join(out, debs[0])
                for field, want in [('Recommends', 'gnuplot-nox'),
                                    ('Suggests', 'parallel, slurm-client')]:
                    got = subprocess.run(['dpkg-deb', '-f', deb, field], stdout=subprocess.PIPE,
                                         check=True).stdout.decode().strip()
                    if got != want:
                        failures.append('the package says %s: %r, not %r' % (field, got, want))
    for f in failures:
        print('FAIL: ' + f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
