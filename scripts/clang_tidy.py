#!/usr/bin/env python3
"""clang-tidy-19 over the clang configurations, and the Windows-only files over the Windows build.

clang-tidy reads the builds' compile commands; libcxx has built and tested everything with clang-19 already,
so no configuration is built. The product's sources get every check of .clang-tidy, read a library at a time
(clang-unity). The readers of the client's archives and of what their files hold, the code that meets
hostile input, get the static analyzer too, which follows paths only in the file it is given, a file at a time (clang), in its shallow
mode. The benchmarks, which no stage builds, get the checks that find faults (bugprone, performance). The
tests' code, fuzz targets and their support are left to the compilers' warnings (errors in every build)
and the sanitizers, which run all of it: clang-tidy over them took a minute and a half of the test
command's time, the analyzer over the rest of the product as long, for little to find.

Every run of every set shares one queue, a worker per core, longest first: a file's cost is about the bytes
of our own code it reads, and the few long files (the library units) would otherwise start late, by chance,
and end the stage running alone.
Usage: clang_tidy.py, from the project's folder, after `cmake --preset clang`, `clang-unity` and `windows`.
"""
import json
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

PRODUCT = r"src/(?!.*(_test|/tests|/tests_main)\.cpp$).*\.cpp$"
READER = r"src/(dat|contents)/(?!.*_test\.cpp$).*\.cpp$"
BENCHMARKS = r"bench/[^/]*\.cpp$"
FAULTS = ["-checks=-clang-analyzer-*,-modernize-*,-readability-*"]
# The static analyzer in its shallow mode, Xcode's for analysis during a build: fewer and shorter paths
# through the calls, a third of the time of its default (deep) mode.
ANALYZER = ["-checks=-*,clang-analyzer-*", "-extra-arg=-Xclang", "-extra-arg=-analyzer-config",
            "-extra-arg=-Xclang", "-extra-arg=mode=shallow"]
# clang reads the MinGW target from the compiler's name; the g++ precompiled headers are not for it.
WINDOWS = ["-extra-arg=-Wno-ignored-gch"]

# (build folder, the files it gives, as a pattern over their paths in the project, clang-tidy's arguments)
SETS = [
    ("build/clang-unity", rf"(build/clang-unity/CMakeFiles/[^/]+/Unity/.*|{PRODUCT})", ["-checks=-clang-analyzer-*"]),
    ("build/clang", READER, ANALYZER),
    ("build/clang", BENCHMARKS, FAULTS),
    ("build/windows", r"src/.*_windows\.cpp$", WINDOWS),
]


def cost(path: Path) -> int:
    """The bytes of our own code a file reads: a unity unit is the files it includes."""
    text = path.read_bytes()
    included = re.findall(rb'^#include "([^"]+\.cpp)"', text, re.MULTILINE)
    return sum(Path(name.decode()).stat().st_size for name in included) if included else len(text)


def jobs(root: Path):
    for build, pattern, arguments in SETS:
        with open(root / build / "compile_commands.json", encoding="utf-8") as database:
            files = {Path(entry["directory"], entry["file"]).resolve() for entry in json.load(database)}
        for file in sorted(files):
            if file.is_relative_to(root) and re.match(pattern, file.relative_to(root).as_posix()):
                yield cost(file), build, arguments, file


def tidy(job):
    _, build, arguments, file = job
    run = subprocess.run(["clang-tidy-19", "-quiet", "-p", build, *arguments, str(file)],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, check=False)
    return file, run.returncode, run.stdout


def main() -> int:
    root = Path.cwd().resolve()
    queue = sorted(jobs(root), key=lambda job: job[0], reverse=True)
    failed = 0
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
        for file, status, output in pool.map(tidy, queue):
            findings = [line for line in output.splitlines() if re.search(r"(warning|error):", line)]
            if status != 0 or findings:
                failed += 1
                print(f"{file.relative_to(root)}:\n{output}", flush=True)
    if failed:
        print(f"clang-tidy found the above, in {failed} of {len(queue)} runs")
        return 1
    print(f"clang-tidy: no finding, in {len(queue)} runs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
