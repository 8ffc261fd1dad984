#!/usr/bin/env python3
"""Compiles every source file of a build tree on its own (syntax and semantics, no code), with the
flags its target uses, and fails naming each file that does not. A unity batch compiles a folder's
files as one, so a file that forgets a header another file of its batch includes still builds
there; a build file by file (a user's own configuration, an IDE, a change of batch boundaries)
would stop on it.

    scripts/check-standalone.py build/release [JOBS]
"""
import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

INCLUDE = re.compile(r'^#include\s+"([^"]+)"', re.M)


def sources(tree):
    """(source, arguments, directory) for every source file the tree compiles."""
    path = os.path.join(tree, 'compile_commands.json')
    try:
        entries = json.load(open(path))
    except (OSError, ValueError) as e:
        sys.exit(f'check-standalone: cannot read {path} ({e}); configure the tree first '
                 '(CMake writes it with CMAKE_EXPORT_COMPILE_COMMANDS=ON)')
    found = {}
    for e in entries:
        args = shlex.split(e['command']) if 'command' in e else list(e['arguments'])
        if args and os.path.basename(args[0]) == 'ccache':
            args = args[1:]
        kept, skip = [], False
        for a in args:
            if skip:
                skip = False
            elif a in ('-o', '-c', '-MF', '-MT', '-MQ'):
                skip = True
            elif a not in ('-MD', '-MMD') and not a.endswith(('.cxx', '.cpp', '.c', '.o')):
                kept.append(a)
        file = os.path.join(e['directory'], e['file'])
        if '/Unity/' in file:
            members = INCLUDE.findall(open(file).read())
        else:
            members = [file]
        for m in members:
            if m.endswith(('.cpp', '.c')):
                found.setdefault(os.path.abspath(m), (kept, e['directory']))
    return found


def check(item):
    src, (args, directory) = item
    r = subprocess.run(args + ['-fsyntax-only', src], cwd=directory, capture_output=True, text=True)
    if r.returncode == 0:
        return None
    first = next((line for line in r.stderr.splitlines() if 'error' in line), r.stderr.strip()[:300])
    return f'{os.path.relpath(src)}: {first.strip()}'


def main():
    if len(sys.argv) < 2 or sys.argv[1] in ('-h', '--help'):
        print(__doc__.strip())
        return 0 if len(sys.argv) > 1 else 2
    tree = sys.argv[1]
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else (os.cpu_count() or 2)
    found = sources(tree)
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        bad = [m for m in pool.map(check, sorted(found.items())) if m]
    if bad:
        print(f'{len(bad)} of {len(found)} source files do not compile on their own (each must include what it uses):')
        for m in bad:
            print('  ' + m)
        return 1
    print(f'all {len(found)} source files compile on their own')
    return 0


if __name__ == '__main__':
    sys.exit(main())
