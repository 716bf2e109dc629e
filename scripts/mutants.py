#!/usr/bin/env python3
"""Faults planted one at a time in the code that reads what the files hold, and whether the tests catch each.

Each fault is one small change a programmer makes by mistake: a comparison one off (< for <=), the other of
two conditions (&& for ||), a sum for a difference, a constant one off, a shift or a test turned around.
Each is planted in a copy of the tree, the tests that cover the code are built and run, and the fault is
caught when one of them fails (or the build does). The report lists the faults that got through, with
where they are, so that the tests can be made to catch them.

Usage: mutants.py [--workers N] [--every K] [--again REPORT] [FILE...]
  FILE...     the sources to plant faults in (default: the readers of what the files hold, and kilndat's
              pictures, map and models)
  --every K   plant every K-th fault only (default 1: all of them)
  --again R   plant again only the faults that report R (this script's output) says were missed, wherever
              their lines are now: whether the tests written since catch them
  --workers N trees and builds side by side (default: a quarter of the CPUs this machine has; each build
              with sanitizers takes gigabytes)

It builds in build/mutants-<n>/ (its own copies of the tree, made once) with AddressSanitizer and
UndefinedBehaviorSanitizer, so that a fault that reads or writes out of bounds is caught as a real run would
be hurt by it; nothing in the tree itself is changed. A fault that does not build is no fault a program
could ship: the report counts those apart, and measures the tests against the rest.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
DEFAULT_FILES = sorted(str(p.relative_to(ROOT)) for p in (ROOT / "src/contents").glob("*.cpp")
                       if not p.name.endswith("_test.cpp")) + [
    "src/bin/kilndat/" + name for name in ("png.cpp", "map.cpp", "model_mesh.cpp", "materials.cpp", "gltf.cpp",
                                           "models.cpp", "model_sources.cpp")]
# The tests that cover what the files hold, and the executables they need.
TARGETS = ["fernhollow_edge_tests", "fernhollow_memory_tests", "kilndat_unit_tests", "kilndat_thread_tests",
           "kilndat_process_tests", "kilndat"]
TESTS = [["tests/fernhollow_edge_tests", "-tc=*texture*,*palette*,*DXT*,*JPEG*,*sound*,*landblock*,*surface*,*GfxObj*,"
                                         "*Setup*,*BSP*,*Environment*,*packed*"],
         ["tests/fernhollow_memory_tests"],
         ["tests/kilndat_unit_tests"],
         ["tests/kilndat_thread_tests"],
         ["tests/kilndat_process_tests", "-tc=*decode*,*show*,*map*,*palette*,*memory*,*in hand*,*read once*,*model*"]]

# (pattern, replacement, what the fault is): each match of a pattern on a line is one fault.
OPERATORS = [
    (r"(?<![<>=!])<(?![<=])", "<=", "< as <="),
    (r"<=", "<", "<= as <"),
    (r"(?<![<>=-])>(?![>=])", ">=", "> as >="),
    (r">=", ">", ">= as >"),
    (r"==", "!=", "== as !="),
    (r"!=", "==", "!= as =="),
    (r"&&", "||", "&& as ||"),
    (r"\|\|", "&&", "|| as &&"),
    (r"(?<=[\w)\]]) \+ (?=[\w(])", " - ", "+ as -"),
    (r"(?<=[\w)\]]) - (?=[\w(])", " + ", "- as +"),
    (r"(?<![\w.])([1-9][0-9]*)U?(?![\w.x])", None, "a constant one more"),
    (r"(?<![\w.])([1-9][0-9]*)U?(?![\w.x])", "less", "a constant one less"),
    (r"<< ?([0-9]+)U", None, "a shift one more"),
]


# Compiles a worker runs at once: the machine's CPUs shared among the workers (set by main).
JOBS = 1


def faults_in(path: Path):
    """Every fault of every operator on every line of code (not comments, includes or asserts)."""
    lines = path.read_text().splitlines(keepends=True)
    for number, line in enumerate(lines):
        code = line.split("//")[0]
        stripped = code.strip()
        if not stripped or stripped.startswith(("#", "static_assert", "namespace", "using ", "template")):
            continue
        for pattern, replacement, what in OPERATORS:
            for match in re.finditer(pattern, code):
                if replacement in (None, "less"):
                    value = int(match.group(1)) + (1 if replacement is None else -1)
                    new = match.group(0).replace(match.group(1), str(value), 1)
                else:
                    new = replacement
                mutated = line[:match.start()] + new + line[match.end():]
                if mutated != line:
                    yield number, what, mutated


def prepare(worker: int):
    """A copy of the tree and its build for one worker, made once, built once."""
    tree = ROOT / "build" / f"mutants-{worker}" / "tree"
    build = ROOT / "build" / f"mutants-{worker}" / "build"
    if not tree.exists():
        ignore = shutil.ignore_patterns("build", ".git")
        shutil.copytree(ROOT, tree, ignore=ignore)
    sanitizers = "-fsanitize=address,undefined -fno-sanitize-recover=all"
    subprocess.run(["cmake", "-S", tree, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Debug",
                    "-DFERNHOLLOW_UNITY_BUILD=OFF", f"-DCMAKE_CXX_FLAGS=-g0 {sanitizers}",
                    f"-DCMAKE_EXE_LINKER_FLAGS={sanitizers}"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["ninja", "-C", build, f"-j{JOBS}", *TARGETS], check=True, stdout=subprocess.DEVNULL)
    return tree, build


def caught(tree: Path, build: Path, file: str, number: int, mutated: str) -> str:
    """'build', 'tests' (caught by one) or '' (missed)."""
    source = tree / file
    original = source.read_text()
    lines = original.splitlines(keepends=True)
    lines[number] = mutated
    source.write_text("".join(lines))
    try:
        built = subprocess.run(["ninja", "-C", build, f"-j{JOBS}", *TARGETS], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        if built.returncode != 0:
            return "build"
        for test in TESTS:
            ran = subprocess.run([build / test[0], *test[1:]], cwd=build / "tests", stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, timeout=600)
            if ran.returncode != 0:
                return "tests"
        return ""
    except subprocess.TimeoutExpired:
        return "tests"
    finally:
        source.write_text(original)
        os.utime(source)  # rebuilt as it was for the next fault


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("files", nargs="*", default=DEFAULT_FILES)
    parser.add_argument("--every", type=int, default=1)
    parser.add_argument("--again", type=Path)
    parser.add_argument("--workers", type=int, default=max(1, (os.cpu_count() or 4) // 4))
    args = parser.parse_args()
    global JOBS  # pylint: disable=global-statement
    JOBS = max(1, (os.cpu_count() or 1) // args.workers)
    planted = [(file, number, what, mutated)
               for file in args.files for number, what, mutated in faults_in(ROOT / file)][::args.every]
    if args.again:
        missed_before = {tuple(found.groups()) for found in
                         re.finditer(r"^missed: ([^:]+):\d+: ([^:]+): (.*)$", args.again.read_text(), re.MULTILINE)}
        planted = [fault for fault in planted if (fault[0], fault[2], fault[3].strip()) in missed_before]
    print(f"{len(planted)} faults to plant in {len(args.files)} files, {args.workers} at a time", flush=True)
    with ThreadPoolExecutor(max_workers=args.workers) as pool:
        builds = list(pool.map(prepare, range(args.workers)))
    queue = list(enumerate(planted))

    def run(worker: int):
        tree, build = builds[worker]
        results = []
        while queue:
            try:
                index, (file, number, what, mutated) = queue.pop(0)
            except IndexError:
                break
            how = caught(tree, build, file, number, mutated)
            results.append((index, how))
            print(f"{index + 1}/{len(planted)} {file}:{number + 1}: {what}: {how or 'MISSED'}", flush=True)
        return results

    with ThreadPoolExecutor(max_workers=args.workers) as pool:
        outcomes = dict(item for results in pool.map(run, range(args.workers)) for item in results)
    missed = [planted[i] for i, how in sorted(outcomes.items()) if not how]
    by_build = sum(1 for how in outcomes.values() if how == "build")
    for file, number, what, mutated in missed:
        print(f"missed: {file}:{number + 1}: {what}: {mutated.strip()}")
    built = len(planted) - by_build
    share = 100 * (built - len(missed)) / built if built else 100
    print(f"{len(planted)} faults planted, {by_build} of them do not build; of the {built} that do, "
          f"{built - len(missed)} caught by the tests ({share:.0f} %), {len(missed)} missed")
    return 0 if not missed else 1


if __name__ == "__main__":
    sys.exit(main())
