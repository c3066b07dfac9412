#!/usr/bin/env python3
"""Writes the compile database that clang-tidy reads: the build's own, without its generated
sources (embedded assets, configuration data, precompiled headers) and without the flags that
load a precompiled header, which clang-tidy would need built first.

    tidy_database.py <build dir> <output dir>
"""
import json
import os
import shlex
import sys

# Flags that load a precompiled header, each with the arguments it takes.
PCH_FLAGS = {"-include-pch": 1, "-include": 1, "-fno-pch-timestamp": 0}


def without_pch(arguments):
    kept = []
    i = 0
    while i < len(arguments):
        arg = arguments[i]
        # CMake passes them through the driver as "-Xclang <flag> [-Xclang <value>]".
        if arg == "-Xclang" and i + 1 < len(arguments) and arguments[i + 1] in PCH_FLAGS:
            i += 2 + 2 * PCH_FLAGS[arguments[i + 1]]
            continue
        if arg == "-Winvalid-pch":
            i += 1
            continue
        kept.append(arg)
        i += 1
    return kept


def main():
    build, out = sys.argv[1], sys.argv[2]
    build_dir = os.path.realpath(build)
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    kept = []
    for entry in entries:
        source = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        if source.startswith(build_dir + os.sep):
            continue
        arguments = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        kept.append({"directory": entry["directory"], "file": source, "arguments": without_pch(arguments)})
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "compile_commands.json"), "w") as f:
        json.dump(kept, f, indent=1)


if __name__ == "__main__":
    main()
