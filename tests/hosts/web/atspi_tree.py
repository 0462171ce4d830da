"""The page's accessibility tree as a screen reader on Linux reads it, over
AT-SPI: every node under the web document named TITLE of the application
whose name holds NAME, as JSON lines (depth, role, name, text, attributes,
states). Exits 1 when there is no such document (yet).

    /usr/bin/python3 atspi_tree.py NAME TITLE
"""
import json
import sys

import pyatspi

KEPT_ATTRIBUTES = ('xml-roles', 'level', 'current', 'live')


def describe(node, depth):
    entry = {'depth': depth, 'role': node.getRoleName(), 'name': node.name or ''}
    try:
        text = node.queryText()
        entry['text'] = text.getText(0, text.characterCount).replace('\ufffc', '')
    except NotImplementedError:
        entry['text'] = ''
    attributes = {}
    for pair in node.getAttributes() or []:
        key, _, value = pair.partition(':')
        if key in KEPT_ATTRIBUTES:
            attributes[key] = value
    entry['attributes'] = attributes
    state = node.getState()
    entry['states'] = [name for name, value in (('focused', pyatspi.STATE_FOCUSED), ('selected', pyatspi.STATE_SELECTED))
                       if state.contains(value)]
    return entry


def walk(node, depth, out):
    try:
        out.append(describe(node, depth))
        children = [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:  # a node that went away while it was read
        return
    for child in children:
        if child is not None and depth < 60:
            walk(child, depth + 1, out)


def find_document(node, title, depth=0):
    try:
        if node.getRoleName() == 'document web' and node.name == title:
            return node
        children = [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:
        return None
    for child in children:
        found = child is not None and depth < 40 and find_document(child, title, depth + 1)
        if found:
            return found
    return None


def main():
    name, title = sys.argv[1].lower(), sys.argv[2]
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is None or name not in (app.name or '').lower():
            continue
        document = find_document(app, title)
        if document is None:
            continue
        out = []
        walk(document, 0, out)
        for entry in out:
            print(json.dumps(entry))
        return 0
    return 1


if __name__ == '__main__':
    sys.exit(main())
