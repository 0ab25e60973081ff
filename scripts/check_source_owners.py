#!/usr/bin/env python3
"""Fails when a format plug-in's build file names a source file that lies
outside that plug-in's folder: code two plug-ins share is a library of its
own, built once and linked, never compiled again from another folder.

Usage: check_source_owners.py [ROOT]   (ROOT: the checkout, default: here/..)
Prints one line per offending reference and exits 1 if there is any."""
import os
import re
import sys

SOURCE = re.compile(r'[^\s()"]+\.(?:c|cc|cpp|cxx)(?=[\s)"]|$)')
COMMENT = re.compile(r'(?<![$\\])#.*$')


def owner_of(root, path):
    """The plug-in folder (FileFormats/<format>) holding path, or None."""
    rel = os.path.relpath(path, root).split(os.sep)
    if len(rel) >= 2 and rel[0] == 'FileFormats':
        return os.path.join(root, rel[0], rel[1])
    return None


def resolve(token, root, here):
    for var in ('${CMAKE_SOURCE_DIR}', '${PROJECT_SOURCE_DIR}'):
        token = token.replace(var, root)
    for var in ('${CMAKE_CURRENT_SOURCE_DIR}', '${CMAKE_CURRENT_LIST_DIR}'):
        token = token.replace(var, here)
    if '$' in token:  # generator expressions and other variables: not a path
        return None
    if os.path.isabs(token):
        return os.path.normpath(token)
    beside = os.path.normpath(os.path.join(here, token))
    # Some helpers take paths from the checkout's top (vk_unity_alone).
    from_top = os.path.normpath(os.path.join(root, token))
    if not os.path.exists(beside) and os.path.exists(from_top):
        return from_top
    return beside


def build_files(root):
    for top, dirs, files in os.walk(os.path.join(root, 'FileFormats')):
        dirs[:] = [d for d in dirs if not d.startswith('.')]
        for name in files:
            if name == 'CMakeLists.txt' or name.endswith('.cmake'):
                yield os.path.join(top, name)


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), '..'))
    faults = []
    for path in sorted(build_files(root)):
        here = os.path.dirname(path)
        folder = owner_of(root, path)
        with open(path, encoding='utf-8') as f:
            for number, line in enumerate(f, 1):
                for token in SOURCE.findall(COMMENT.sub('', line)):
                    source = resolve(token, root, here)
                    if source is None:
                        continue
                    if os.path.commonpath([source, folder]) != folder:
                        faults.append('%s:%d: %s lies outside %s' % (
                            os.path.relpath(path, root), number,
                            os.path.relpath(source, root),
                            os.path.relpath(folder, root)))
    for fault in faults:
        print(fault)
    print('%d build files of plug-in folders checked, %d sources from another folder'
          % (len(list(build_files(root))), len(faults)))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
