#!/usr/bin/env python3
"""An independent reading of a browser's bookmark files, for the tests.

  read_profile.py chromium BOOKMARKS [HISTORY]
  read_profile.py firefox PLACES

Prints one line per folder and link, depth first in the browser's order:
  F <depth> <title> <added>
  L <depth> <title> <url> <added> <last visit> <visits>
times in microseconds since 1970 UTC (0: none), fields separated by tabs.
Reads with Python's json and sqlite3 alone (the database from a copy)."""
import json
import os
import shutil
import sqlite3
import sys
import tempfile

SHIFT = 11644473600 * 1000000
ROOT_TITLES = {"bookmark_bar": "书签栏", "other": "其他书签", "synced": "移动设备书签"}
FIREFOX_ROOTS = [("menu________", "书签菜单"), ("toolbar_____", "书签工具栏"),
                 ("unfiled_____", "其他书签"), ("mobile______", "移动设备书签")]


def chromium_time(v):
    try:
        v = int(v)
    except (TypeError, ValueError):
        return 0
    return v - SHIFT if v > SHIFT else 0


def copied(path):
    folder = tempfile.mkdtemp()
    for suffix in ("", "-wal", "-shm"):
        if os.path.exists(path + suffix):
            shutil.copy(path + suffix, os.path.join(folder, "db" + suffix))
    return folder, os.path.join(folder, "db")


def chromium(bookmarks, history):
    visits = {}
    if history:
        folder, db = copied(history)
        con = sqlite3.connect(db)
        for url, count, last in con.execute("SELECT url, visit_count, last_visit_time FROM urls"):
            visits[url] = (max(0, count or 0), chromium_time(last))
        con.close()
        shutil.rmtree(folder)
    doc = json.load(open(bookmarks, encoding="utf-8"))
    out = []

    def walk(node, depth):
        for child in node.get("children", []):
            if child.get("type") == "folder" or ("type" not in child and "children" in child):
                out.append(("F", depth, child.get("name", ""), chromium_time(child.get("date_added"))))
                walk(child, depth + 1)
            elif child.get("url"):
                count, last = visits.get(child["url"], (0, 0))
                last = max(last, chromium_time(child.get("date_last_used")))
                out.append(("L", depth, child.get("name", ""), child["url"],
                            chromium_time(child.get("date_added")), last, count))

    for key, title in ROOT_TITLES.items():
        root = doc["roots"].get(key)
        if not isinstance(root, dict) or not root.get("children"):
            continue
        out.append(("F", 1, title, chromium_time(root.get("date_added"))))
        walk(root, 2)
    return out


def firefox(places):
    folder, db = copied(places)
    con = sqlite3.connect(db)
    rows = con.execute(
        "SELECT b.id, b.type, b.parent, b.title, b.dateAdded, b.guid, p.url, p.visit_count, p.last_visit_date "
        "FROM moz_bookmarks b LEFT JOIN moz_places p ON p.id = b.fk ORDER BY b.parent, b.position, b.id").fetchall()
    con.close()
    shutil.rmtree(folder)
    children = {}
    for r in rows:
        children.setdefault(r[2], []).append(r)
    out = []

    def walk(parent, depth):
        for r in children.get(parent, []):
            if r[1] == 2:
                out.append(("F", depth, r[3] or "", max(0, r[4] or 0)))
                walk(r[0], depth + 1)
            elif r[1] == 1 and r[6] and not r[6].startswith("place:"):
                out.append(("L", depth, r[3] or "", r[6], max(0, r[4] or 0), max(0, r[8] or 0), max(0, r[7] or 0)))

    by_guid = {r[5]: r for r in rows}
    for guid, title in FIREFOX_ROOTS:
        root = by_guid.get(guid)
        if root is None or not children.get(root[0]):
            continue
        out.append(("F", 1, title, max(0, root[4] or 0)))
        walk(root[0], 2)
    return out


def main():
    kind = sys.argv[1]
    nodes = chromium(sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else None) if kind == "chromium" else firefox(sys.argv[2])
    sys.stdout.buffer.write("".join("\t".join(str(f) for f in n) + "\n" for n in nodes).encode("utf-8"))


main()
