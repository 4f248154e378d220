#!/usr/bin/env python3
"""Usage: tests/targets/exchange.py SAMPLE_CATALOG WRITER_BUILD READER_BUILD...

Stored databases and histories are the same bytes on every build. The writer's kvo loads the sample
and searches it; a copy of that home is then worked on by the writer and by each reader alike:
reports read, results paged, sorted, classified and re-run, the database searched again. Each
reader's replies have to be the writer's. A build is a build folder; a Windows one runs under Wine,
a 32-bit Linux one under qemu-i386.
"""

import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

SEARCHES = [
    {"op": "search", "user": "ann", "databases": ["news"], "query": "river + ferry", "sort": "-day"},
    {"op": "search", "user": "ann", "databases": ["news", "books"], "query": "boat + river",
     "ranking_mode": 1, "history_mode": -1},
]

# What both sides do on their copy of the written home, with the results that the searches made.
WORK = [
    {"op": "report", "user": "ann", "result": 1},
    {"op": "fetch", "user": "ann", "result": 1, "first": 1, "count": 3, "columns": "title,day"},
    {"op": "fetch", "user": "ann", "result": 1, "first": 4, "count": 3, "columns": "title,day"},
    {"op": "fetch", "user": "ann", "result": 2, "first": 1, "count": 14, "trace": 4},
    {"op": "sort", "user": "ann", "result": 1, "sort": "title", "vector": 1},
    {"op": "sort_keys", "user": "ann", "result": 1, "first": 1, "count": 10},
    {"op": "fetch", "user": "ann", "result": 1, "first": 1, "count": 10, "columns": "title"},
    {"op": "classify", "user": "ann", "result": 2, "column": "topic", "regex": "."},
    {"op": "resume", "user": "ann", "result": 2},
    {"op": "fetch", "user": "ann", "result": 3, "first": 1, "count": 14},
    {"op": "search", "user": "ann", "databases": ["books"], "query": "bridge", "sort": "-price"},
    {"op": "fetch", "user": "ann", "result": 4, "first": 1, "count": 1},
]


class Build:
    def __init__(self, folder):
        self.folder = pathlib.Path(folder).resolve()
        self.name = self.folder.name
        self.is_windows = (self.folder / "bin" / "kvo.exe").exists()
        program = self.folder / "bin" / ("kvo.exe" if self.is_windows else "kvo")
        if self.is_windows:
            self.command = ["wine", str(program)]
        elif program.read_bytes()[4] == 1:  # ELF class 1 is 32-bit
            self.command = ["qemu-i386", str(program)]
        else:
            self.command = [str(program)]

    def path(self, path):
        return "Z:" + str(path).replace("/", "\\") if self.is_windows else str(path)

    def run(self, *arguments, lines=()):
        env = dict(os.environ, WINEDEBUG="-all")
        done = subprocess.run(self.command + list(arguments), input="".join(
            json.dumps(line) + "\n" for line in lines), capture_output=True, text=True, env=env,
                              timeout=600)
        if done.returncode != 0:
            sys.exit(f"{self.name}: kvo {arguments[0]} failed with {done.returncode}:\n{done.stderr}")
        return done.stdout

    def batch(self, home, lines):
        replies = [json.loads(line) for line in self.run("batch", self.path(home), lines=lines).splitlines()]
        for line, reply in zip(lines, replies):
            if not reply.get("ok"):
                sys.exit(f"{self.name}: {json.dumps(line)} failed: {json.dumps(reply)}")
            reply.pop("micros", None)
        if len(replies) != len(lines):
            sys.exit(f"{self.name}: {len(lines)} requests but {len(replies)} replies")
        return replies


def main():
    catalog = pathlib.Path(sys.argv[1]).resolve()
    writer, readers = Build(sys.argv[2]), [Build(folder) for folder in sys.argv[3:]]
    failed = False
    with tempfile.TemporaryDirectory(prefix="kvo-exchange-") as scratch:
        written = pathlib.Path(scratch) / "written"
        writer.run("load", writer.path(written), writer.path(catalog))
        writer.batch(written, SEARCHES)
        for build in [writer] + readers:
            shutil.copytree(written, pathlib.Path(scratch) / build.name)
        expected = writer.batch(pathlib.Path(scratch) / writer.name, WORK)
        for reader in readers:
            answers = reader.batch(pathlib.Path(scratch) / reader.name, WORK)
            for request, want, got in zip(WORK, expected, answers):
                if want != got:
                    failed = True
                    print(f"{writer.name} wrote, {reader.name} read: {json.dumps(request)}\n"
                          f"  {writer.name}: {json.dumps(want)}\n  {reader.name}: {json.dumps(got)}")
            if not failed:
                print(f"{reader.name} reads what {writer.name} wrote: {len(WORK)} replies alike")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
