# The listings a script should get, from Python's own walk of the same tree
# (os.scandir gives the file system's order): files or folders, masks
# compared without regard to case, "*" and "*.*" matching every name.
import fnmatch
import os
import sys


def matches(mask, name):
    return mask in ("*", "*.*") or fnmatch.fnmatchcase(name.casefold(), mask.casefold())


def files(path, prefix, mask, sub, out):
    for e in os.scandir(path):
        if e.is_dir(follow_symlinks=False):
            if sub:
                files(e.path, prefix + e.name + "/", mask, sub, out)
        elif e.is_file() and matches(mask, e.name):
            out.append(prefix + e.name)


def folders(path, prefix, mask, out):
    for e in os.scandir(path):
        if e.is_dir(follow_symlinks=False):
            folders(e.path, prefix + e.name + "/", mask, out)
            if matches(mask, e.name):
                out.append(prefix + e.name)


kind, path, prefix, mask = sys.argv[1:5]
out = []
if kind == "dirs":
    folders(path, prefix, mask, out)
else:
    files(path, prefix, mask, kind == "files", out)
sys.stdout.write("".join(p + "\r\n" for p in out))
