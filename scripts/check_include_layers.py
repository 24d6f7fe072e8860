#!/usr/bin/env python3
"""Checks that includes point down the layer order only.

The layer order is the LL_FOLDERS list of the top-level CMakeLists.txt: a folder may include
headers of its own folder and of folders listed before it, never of a folder listed after it.
Tests are not held to it: a test may use fixtures of any layer (a tool's sample document, an
upper layer's record set), since nothing ships linked to it.
Besides, the Qt-free layers (the storage engine, the archive, the PDF and SMTP code, the core
and dataset contract) must not include a Qt widget header.

Usage: check_include_layers.py SOURCE_DIR [--widgets-dir QT_WIDGETS_INCLUDE_DIR]
Prints one line per violation and exits 1 when there is any.
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cc", ".cpp", ".cxx", ".c")
SKIP_DIRS = {".git", "node_modules"}
# Layers that must stay free of Qt widgets (prefixes, so every engine/ folder is covered).
WIDGET_FREE = ("engine/", "archive/", "delivery/pdf/", "delivery/smtp/", "framework/core/",
               "framework/db/")
# Used when the QtWidgets include folder cannot be listed.
KNOWN_WIDGET_HEADERS = {
    "QAbstractButton", "QAbstractItemView", "QAbstractScrollArea", "QAbstractSpinBox",
    "QAction", "QApplication", "QBoxLayout", "QButtonGroup", "QCalendarWidget", "QCheckBox",
    "QColorDialog", "QComboBox", "QDateEdit", "QDateTimeEdit", "QDialog", "QDialogButtonBox",
    "QDockWidget", "QDoubleSpinBox", "QFileDialog", "QFormLayout", "QFrame", "QGridLayout",
    "QGroupBox", "QHBoxLayout", "QHeaderView", "QInputDialog", "QLabel", "QLayout", "QLineEdit",
    "QListView", "QListWidget", "QMainWindow", "QMenu", "QMenuBar", "QMessageBox",
    "QPlainTextEdit", "QProgressBar", "QProgressDialog", "QPushButton", "QRadioButton",
    "QScrollArea", "QScrollBar", "QSpinBox", "QSplitter", "QStackedWidget", "QStatusBar",
    "QStyle", "QStyledItemDelegate", "QTabWidget", "QTableView", "QTableWidget", "QTextEdit",
    "QToolBar", "QToolButton", "QTreeView", "QTreeWidget", "QVBoxLayout", "QWidget",
    "QtWidgets",
}

INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def read_layers(source_dir):
    with open(os.path.join(source_dir, "CMakeLists.txt"), encoding="utf-8") as f:
        text = f.read()
    m = re.search(r"set\(\s*LL_FOLDERS\s+(.*?)\)", text, re.S)
    if not m:
        sys.exit("check_include_layers: no set(LL_FOLDERS ...) in CMakeLists.txt")
    body = re.sub(r"#[^\n]*", "", m.group(1))
    return body.split()


def widget_headers(widgets_dir):
    names = set(KNOWN_WIDGET_HEADERS)
    if widgets_dir and os.path.isdir(widgets_dir):
        for entry in os.listdir(widgets_dir):
            if not entry.endswith(".h") and entry[:1] == "Q":
                names.add(entry)
    return names


def layer_of(path, layers):
    """The index of the layer a source-relative path belongs to, or None."""
    best = None
    for i, folder in enumerate(layers):
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(layers[best]):
                best = i
    return best


def owner_layer(rel, layers):
    """The layer whose rules a file follows, or None for files outside the layers (tests)."""
    if rel.startswith("tests/"):
        return None
    return layer_of(rel, layers)


def is_widget_header(name, widgets):
    if name.startswith("QtWidgets/") or name == "QtWidgets":
        return True
    return name in widgets


def check(source_dir, widgets):
    layers = read_layers(source_dir)
    problems = []
    for root, dirs, files in os.walk(source_dir):
        rel_root = os.path.relpath(root, source_dir).replace(os.sep, "/")
        if rel_root == ".":
            rel_root = ""
        # Build folders, hidden folders and third-party trees hold no sources of ours.
        dirs[:] = [d for d in dirs if d not in SKIP_DIRS and not d.startswith(".") and
                   not (rel_root == "" and d.startswith("build"))]
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            rel = f"{rel_root}/{name}" if rel_root else name
            own = owner_layer(rel, layers)
            if own is None:
                continue
            widget_free = any((rel + "/").startswith(p) or rel.startswith(p)
                              for p in WIDGET_FREE)
            with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                for lineno, line in enumerate(f, 1):
                    m = INCLUDE_RE.match(line)
                    if not m:
                        continue
                    kind, target = m.groups()
                    if kind == "<":
                        if widget_free and is_widget_header(target, widgets):
                            problems.append(f"{rel}:{lineno}: Qt widget header <{target}> in a "
                                            f"layer that stays free of widgets")
                        continue
                    # Quoted includes name a path from the source root, or one beside the file.
                    beside = os.path.normpath(os.path.join(rel_root, target)).replace(os.sep, "/")
                    if not os.path.exists(os.path.join(source_dir, target)) and \
                            os.path.exists(os.path.join(source_dir, beside)):
                        target = beside
                    to = layer_of(target, layers)
                    if to is not None and to > own:
                        problems.append(f"{rel}:{lineno}: includes \"{target}\" of layer "
                                        f"{layers[to]}, which lies above {layers[own]}")
                    if widget_free and is_widget_header(os.path.basename(target), widgets) \
                            and target.startswith("Qt"):
                        problems.append(f"{rel}:{lineno}: Qt widget header \"{target}\"")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("source_dir")
    parser.add_argument("--widgets-dir", default="")
    args = parser.parse_args()
    problems = check(os.path.abspath(args.source_dir), widget_headers(args.widgets_dir))
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) against the layer order", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
