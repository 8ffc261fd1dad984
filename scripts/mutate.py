#!/usr/bin/env python3
"""Finds rules no test guards: makes one small change at a time in a source file (a constant, a
comparison, an arithmetic operator, a call or step left out), rebuilds only what links that file,
runs the suites that cover it and lists the changes that every suite let pass.

A developer's tool, not part of CI. A surviving change is a place to look: either a test is
missing for the rule it breaks, or the change is equivalent (the same behaviour by another road)
or touches a corner that does not matter. The file is put back after every change, on an error
and on Ctrl-C; the build tree then rebuilds it once more.

    scripts/mutate.py Shared/OTLib/engines/TapeStopper.cpp
    scripts/mutate.py Plexima/Plugin/engine --sample 6 --suites 'test_slot|test_uniclient'
    scripts/mutate.py Shared/OTLib/engines/Filter.cpp --lines 40-120 --ops cmp,const --list
    scripts/mutate.py Shared/OTLib/base/OTChunk.cpp --suites test_base --filter 'Chunk*'
"""
import argparse
import json
import os
import random
import re
import signal
import subprocess
import sys
import threading
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..'))

# Comparison and arithmetic operators are changed only where the code writes them with a space
# on each side: that is how this code base writes them, and it keeps template brackets, '->',
# '<<', unary minus and pointer declarations out of reach.
SWAPS = {
    'cmp': [(' < ', ' <= '), (' <= ', ' < '), (' > ', ' >= '), (' >= ', ' > '),
            (' == ', ' != '), (' != ', ' == ')],
    'arith': [(' + ', ' - '), (' - ', ' + '), (' * ', ' / '), (' / ', ' * ')],
}
NUMBER = re.compile(r'(?<![\w.])(\d+\.\d*(?:[eE][-+]?\d+)?f?|\d*\.\d+(?:[eE][-+]?\d+)?f?|\d+)(?![\w.])')
# A statement that only calls something or steps a value: leaving it out is "a step left out".
STEP = re.compile(r'^\s*(?!(?:return|break|continue|case|default|goto|delete|throw|else|do)\b)'
                  r'(?:[\w:.\[\]]|->)+\s*(?:\(.*\)|(?:\+\+|--)|(?:[-+*/|&^]|<<|>>)=\s*.+)\s*;\s*$')
# A comment's ' * ' line, not code that starts with a '*' ('*info, ...' continuing a call).
NON_CODE = re.compile(r'^\s*(?:#|//|/\*|\*(?:\s|/|$)|$)')
KEYWORD_LINE = re.compile(r'^\s*(?:static_assert|template|using|namespace|enum|struct|class)\b')


def strip_strings(line):
    """The line with string and character literals and a trailing comment blanked, same length."""
    out, i, quote = [], 0, None
    while i < len(line):
        c = line[i]
        if quote:
            if c == '\\':
                out.append('  ')
                i += 2
                continue
            out.append(c if c == quote else ' ')
            if c == quote:
                quote = None
        elif c in '"\'':
            quote = c
            out.append(c)
        elif line.startswith('//', i):
            out.append(' ' * (len(line) - i))
            break
        else:
            out.append(c)
        i += 1
    return ''.join(out)[:len(line)]


def changed_number(text):
    if re.fullmatch(r'\d+', text):
        return str(int(text) + 1)
    suffix = 'f' if text.endswith('f') else ''
    value = float(text.rstrip('f'))
    new = value * 1.25 if value != 0.0 else 1.0
    return repr(new) + suffix


def mutants_of(path, ops, first, last):
    """Every single change of the chosen kinds in lines first..last of the file."""
    lines = open(path, encoding='utf-8').read().split('\n')
    found = []
    in_block_comment = False
    last_code = ';'                         # the end of the code line before this one
    for number, line in enumerate(lines, 1):
        if in_block_comment:
            if '*/' in line:
                in_block_comment = False
            continue
        if line.lstrip().startswith('/*') and '*/' not in line:
            in_block_comment = True
            continue
        if NON_CODE.match(line):
            continue
        code = strip_strings(line)
        previous, last_code = last_code, code.rstrip() or last_code
        if not (first <= number <= last) or KEYWORD_LINE.match(line):
            continue
        for op in ('cmp', 'arith'):
            if op not in ops:
                continue
            for old, new in SWAPS[op]:
                start = code.find(old)
                while start >= 0:
                    found.append((number, op, line[:start] + new + line[start + len(old):]))
                    start = code.find(old, start + 1)
        if 'const' in ops:
            for m in NUMBER.finditer(code):
                # Array sizes and bit shifts of declarations are left alone: they rarely compile
                # changed, and a size one larger is no rule of the program.
                if code[:m.start()].rstrip().endswith('['):
                    continue
                new = line[:m.start()] + changed_number(m.group(1)) + line[m.end():]
                found.append((number, 'const', new))
        # A line that continues a statement ("x =" above it) is no step of its own.
        if 'step' in ops and STEP.match(code) and code.rstrip().endswith(';') and \
                re.search(r'(?:[;{}):]|\belse|\bdo)$', previous):
            indent = line[:len(line) - len(line.lstrip())]
            # An empty block, not a bare ';': the step may be the whole body of an 'if', and
            # an empty body there is an error under -Werror=empty-body.
            found.append((number, 'step', indent + '{}  // left out: ' + line.strip()))
    return lines, found


def run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)


class Tree:
    def __init__(self, build, jobs):
        self.build, self.jobs = build, jobs
        if not os.path.exists(os.path.join(build, 'build.ninja')):
            print(f'configuring {build} (plain release tree, no unity batches)', flush=True)
            r = run(['cmake', '-S', ROOT, '-B', build, '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=Release',
                     '-DCMAKE_UNITY_BUILD=OFF', '-DPLEXIMA_BENCH=OFF'])
            if r.returncode:
                sys.exit(r.stdout)
        cache = open(os.path.join(build, 'CMakeCache.txt')).read()
        if re.search(r'^CMAKE_UNITY_BUILD:BOOL=ON', cache, re.M):
            print('note: a unity tree rebuilds a whole batch for every change; a plain one is faster')
        # A suite's ctest entries are named after its executable ("test_slot.SomeTest"). The
        # executable's target is found among the tree's linked targets, not in ctest's listing:
        # ctest names no command for an executable that is not built yet.
        executables = {}
        for line in run(['ninja', '-C', build, '-t', 'targets', 'all']).stdout.splitlines():
            target, _, rule = line.partition(': ')
            if rule.startswith('CXX_EXECUTABLE_LINKER'):
                executables.setdefault(os.path.basename(target), target)
        listing = json.loads(run(['ctest', '--test-dir', build, '--show-only=json-v1']).stdout)
        self.suites = {}                    # executable target -> its ctest entries' prefix
        for test in listing.get('tests', []):
            prefix = test['name'].split('.')[0]
            if '.' in test['name'] and prefix in executables:
                self.suites[executables[prefix]] = prefix
        self.inputs = {}

    def covering(self, source, pattern):
        """The test executables that link the source, directly or through the host binary."""
        found = []
        for exe, prefix in sorted(self.suites.items()):
            if pattern and not re.search(pattern, prefix):
                continue
            if exe not in self.inputs:
                r = run(['ninja', '-C', self.build, '-t', 'inputs', exe])
                self.inputs[exe] = r.stdout.split()
            ins = self.inputs[exe]
            # ninja lists the inputs of every step down to the sources, as given to cmake.
            if any(os.path.normpath(os.path.join(self.build, i)) == source for i in ins):
                found.append((exe, prefix))
        return found

    def build_targets(self, targets):
        return run(['ninja', '-C', self.build, '-j', str(self.jobs)] + targets)

    def suites_pass(self, prefixes, timeout, gtest_filter=''):
        if gtest_filter:
            return self.executables_pass(prefixes, timeout, gtest_filter)
        regex = '^(' + '|'.join(re.escape(p) for p in prefixes) + r')\.'
        ctest = subprocess.Popen(['ctest', '--test-dir', self.build, '-R', regex, '-j', str(self.jobs),
                                  '--timeout', str(timeout), '--stop-on-failure', '--output-on-failure'],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        output = []
        reader = threading.Thread(target=lambda: output.append(ctest.stdout.read()))
        reader.start()
        # ctest's --timeout gives way to an entry's own TIMEOUT (900 s for the suites), so a change
        # that makes a suite hang would hold the run that long: a suite still running after
        # `timeout` seconds is ended here, and ctest counts it failed.
        started = {}
        while ctest.poll() is None:
            now = time.monotonic()
            for pid in children_of(ctest.pid):
                if now - started.setdefault(pid, now) > timeout:
                    try:
                        os.kill(pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
            time.sleep(1)
        reader.join()
        stdout = ''.join(output)
        if 'No tests were found' in stdout:
            sys.exit(f'no ctest entry matches {regex}')
        return ctest.returncode == 0, stdout


    def executables_pass(self, prefixes, timeout, gtest_filter):
        """Runs the executables themselves on a gtest filter: a change then costs only the tests
        that can see it, not every entry of the suites."""
        exes = {prefix: exe for exe, prefix in self.suites.items()}
        output = []
        for prefix in prefixes:
            cmd = [os.path.join(self.build, exes[prefix]), f'--gtest_filter={gtest_filter}']
            try:
                r = run(cmd, timeout=timeout, cwd=self.build)
            except subprocess.TimeoutExpired:
                return False, f'{prefix}: still running after {timeout} s'
            output.append(r.stdout)
            if '[==========] 0 tests' in r.stdout or 'Running 0 tests' in r.stdout:
                sys.exit(f'{prefix}: no test matches the filter {gtest_filter!r}')
            if r.returncode:
                return False, ''.join(output)
        return True, ''.join(output)


def children_of(parent):
    """The ids of the processes whose parent is PARENT."""
    found = []
    for entry in os.listdir('/proc'):
        if entry.isdigit():
            try:
                with open(f'/proc/{entry}/stat') as stat:
                    fields = stat.read().rsplit(')', 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == parent:
                found.append(int(entry))
    return found


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('paths', nargs='+', help='source files or folders (their .cpp files)')
    ap.add_argument('--build', default=os.path.join(ROOT, 'build', 'mutate'),
                    help='build tree to use (made plain if missing; default build/mutate)')
    ap.add_argument('--ops', default='const,cmp,arith,step',
                    help='kinds of change: const, cmp, arith, step (default all)')
    ap.add_argument('--sample', type=int, default=0,
                    help='at most this many changes a file, drawn at random (default all)')
    ap.add_argument('--seed', type=int, default=1, help='seed of the draw (default 1)')
    ap.add_argument('--lines', default='', help='only lines A-B of each file (or A-B,C,D-E)')
    ap.add_argument('--suites', default='', help='regex over test executables to run (default: all that link the file)')
    ap.add_argument('--filter', default='',
                    help='gtest filter: run the executables on these tests alone, not through ctest')
    ap.add_argument('--jobs', type=int, default=os.cpu_count(), help='build and test jobs')
    ap.add_argument('--timeout', type=int, default=300, help='seconds a suite may take (a hang counts as caught)')
    ap.add_argument('--list', action='store_true', help='list the changes, numbered; build and run nothing')
    ap.add_argument('--pick', default='', help='only the changes of these numbers from --list (3,7,12)')
    ap.add_argument('--report', default='', help='file for the surviving changes (default BUILD/mutate-report.txt)')
    args = ap.parse_args()

    ops = set(args.ops.split(','))
    unknown = ops - {'const', 'cmp', 'arith', 'step'}
    if unknown:
        ap.error(f'unknown kind {sorted(unknown)}: choose from const, cmp, arith, step')
    ranges = []
    for part in filter(None, args.lines.split(',')):
        m = re.fullmatch(r'(\d+)(?:-(\d+))?', part)
        if not m:
            ap.error('--lines takes A-B or a list of them, for example --lines 40-120 or 12,40-44')
        ranges.append((int(m.group(1)), int(m.group(2) or m.group(1))))
    first = min((a for a, _ in ranges), default=1)
    last = max((b for _, b in ranges), default=10 ** 9)

    files = []
    for p in args.paths:
        p = os.path.abspath(p)
        if os.path.isdir(p):
            files += sorted(os.path.join(d, f) for d, _, fs in os.walk(p) for f in fs if f.endswith('.cpp'))
        elif p.endswith('.cpp') and os.path.isfile(p):
            files.append(p)
        else:
            ap.error(f'{p}: not a .cpp file or a folder')
    rng = random.Random(args.seed)

    picks = set()
    for part in filter(None, args.pick.split(',')):
        if not part.isdigit():
            ap.error('--pick takes the numbers --list shows, for example --pick 3,7')
        picks.add(int(part))

    plan = []
    index = 0                               # a change's number over the whole plan, as listed
    for f in files:
        lines, found = mutants_of(f, ops, first, last)
        if ranges:
            found = [m for m in found if any(a <= m[0] <= b for a, b in ranges)]
        if args.sample and len(found) > args.sample:
            found = sorted(rng.sample(found, args.sample))
        numbered = []
        for change in found:
            index += 1
            if not picks or index in picks:
                numbered.append((index,) + change)
        plan.append((f, lines, numbered))
    if args.list:
        for f, lines, found in plan:
            for index, number, op, new in found:
                print(f'{index:4}  {os.path.relpath(f, ROOT)}:{number}: {op}: {new.strip()}')
        return 0

    tree = Tree(os.path.abspath(args.build), args.jobs)
    current = {'file': None, 'text': None}

    def put_back(*_):
        if current['file']:
            with open(current['file'], 'w', encoding='utf-8') as out:
                out.write(current['text'])
            current['file'] = None
        if _:
            sys.exit(130)
    signal.signal(signal.SIGINT, put_back)
    signal.signal(signal.SIGTERM, put_back)

    survivors, counts = [], {'caught': 0, 'survived': 0, 'did not build': 0}
    per_file = {}                           # file -> its counts, for the summary
    passing = set()                         # suite sets seen passing on the unchanged sources
    started = time.time()
    try:
        for f, lines, found in plan:
            rel = os.path.relpath(f, ROOT)
            covering = tree.covering(f, args.suites)
            if not covering:
                print(f'{rel}: no test executable links it; skipped', flush=True)
                continue
            exes = [e for e, _ in covering]
            prefixes = [p for _, p in covering]
            r = tree.build_targets(exes)
            if r.returncode:
                sys.exit(f'{rel}: the tree does not build before any change:\n{r.stdout[-3000:]}')
            if tuple(prefixes) not in passing:     # the sources are as they were: once a set
                ok, out = tree.suites_pass(prefixes, args.timeout, args.filter)
                if not ok:
                    sys.exit(f'{rel}: the suites fail before any change:\n{out[-3000:]}')
                passing.add(tuple(prefixes))
            print(f'{rel}: {len(found)} changes, suites {", ".join(prefixes)}', flush=True)
            original = '\n'.join(lines)
            for index, number, op, new in found:
                changed = lines[:number - 1] + [new] + lines[number:]
                current.update(file=f, text=original)
                with open(f, 'w', encoding='utf-8') as out:
                    out.write('\n'.join(changed))
                try:
                    if tree.build_targets(exes).returncode:
                        verdict = 'did not build'
                    else:
                        passed, _ = tree.suites_pass(prefixes, args.timeout, args.filter)
                        verdict = 'survived' if passed else 'caught'
                finally:
                    put_back()
                counts[verdict] += 1
                per_file.setdefault(rel, {'caught': 0, 'survived': 0, 'did not build': 0})[verdict] += 1
                print(f'  {verdict:13} {index:4}  {rel}:{number}: {op}: {new.strip()}', flush=True)
                if verdict == 'survived':
                    survivors.append(f'{rel}:{number}: {op}: {lines[number - 1].strip()}  ->  {new.strip()}')
            tree.build_targets(exes)       # the file as it is, built again
    finally:
        put_back()

    report = args.report or os.path.join(tree.build, 'mutate-report.txt')
    with open(report, 'w', encoding='utf-8') as out:
        out.write('\n'.join(survivors) + ('\n' if survivors else ''))
    minutes = (time.time() - started) / 60
    print(f'\n{counts["caught"]} caught, {counts["survived"]} survived, {counts["did not build"]} did not '
          f'build, in {minutes:.1f} minutes; surviving changes in {report}:')
    for s in survivors:
        print('  ' + s)
    if len(per_file) > 1:
        print('\nper file (caught / survived / did not build):')
        for rel, c in per_file.items():
            print(f'  {c["caught"]:4} {c["survived"]:4} {c["did not build"]:4}  {rel}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
