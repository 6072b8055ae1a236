#!/usr/bin/env python3
"""The folders of src/ include each other one way only, from the program down to the
renderer, so that each can be read, built and tested with only what lies below it:

    server -> shardfield -> scores -> replay -> saved -> platform -> title -> play -> render

A file may include its own folder's headers and those of any folder after its own. Prints
every include that runs the other way (or names a folder the order does not know) and
exits 1 when there is one."""
import pathlib
import re
import sys

ORDER = ["server", "shardfield", "scores", "replay", "saved", "platform", "title", "play", "render"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^/"]+)/[^"]+"', re.MULTILINE)


def wrong_includes(src):
    """(file, included folder) for each include against the order."""
    found = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder = path.relative_to(src).parts[0]
        for included in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if (folder not in ORDER or included not in ORDER or
                    ORDER.index(included) < ORDER.index(folder)):
                found.append((path.relative_to(src.parent), included))
    return found


def self_test():
    """The check itself, on a small tree: an include upwards and a folder outside the
    order are found, includes downwards and within a folder are not."""
    import tempfile
    with tempfile.TemporaryDirectory() as top:
        src = pathlib.Path(top) / "src"
        files = {
            "render/line.h": '#include "play/world.h"\n',        # upwards
            "play/game.cpp": '#include "render/line.h"\n#include "play/world.h"\n',
            "shardfield/main.cpp": '#include "title/title.h"\n',
            "extra/table.cpp": '#include "play/world.h"\n',      # not in the order
        }
        for name, text in files.items():
            (src / name).parent.mkdir(parents=True, exist_ok=True)
            (src / name).write_text(text)
        found = sorted((str(path), folder) for path, folder in wrong_includes(src))
        expected = [("src/extra/table.cpp", "play"), ("src/render/line.h", "play")]
        if found != expected:
            print(f"self-test: found {found}, expected {expected}")
            return 1
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                       pathlib.Path(__file__).resolve().parent.parent / "src")
    found = wrong_includes(src)
    for path, included in found:
        print(f"{path}: includes {included}/, which does not lie below it in the order "
              f"{' -> '.join(ORDER)}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
