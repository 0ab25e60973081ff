"""Minimal word graphs built incrementally from sorted words (Daciuk et al.),
written in the compacted 64-bit edge form."""
import math
import struct

LAST_EDGE, BACKWARD, WORD_END = 1, 2, 4


class _State:
    __slots__ = ("edges", "number")

    def __init__(self):
        self.edges = []  # [label, word_end, child], labels ascending
        self.number = -1

    def signature(self):
        # A word end lives on the edge into a state, so two states with the same
        # outgoing edges are one node whatever their own finality.
        return tuple((label, end, child.number) for label, end, child in self.edges)


class DawgBuilder:
    def __init__(self):
        self.root = _State()
        self.register = {}
        self.previous = ()
        self.words = 0

    def add(self, word):
        """Adds a word (a sequence of character ids); words must come in ascending order."""
        word = tuple(word)
        if not word:
            raise ValueError("empty word")
        if word <= self.previous:
            if word == self.previous:
                return
            raise ValueError("words out of order")
        common = 0
        limit = min(len(word), len(self.previous))
        while common < limit and word[common] == self.previous[common]:
            common += 1
        state = self.root
        for label in word[:common]:
            state = state.edges[-1][2]
        self._replace_or_register(state, common)
        for position in range(common, len(word)):
            child = _State()
            state.edges.append([word[position], position == len(word) - 1, child])
            state = child
        self.previous = word
        self.words += 1

    def _replace_or_register(self, state, depth):
        # Walk down the last-added path below state, registering bottom-up.
        path = []
        node = state
        while node.edges and depth < len(self.previous):
            path.append(node)
            node = node.edges[-1][2]
            depth += 1
        for parent in reversed(path):
            edge = parent.edges[-1]
            child = edge[2]
            key = child.signature()
            existing = self.register.get(key)
            if existing is not None:
                edge[2] = existing
            else:
                child.number = len(self.register)
                self.register[key] = child

    def finish(self):
        self._replace_or_register(self.root, 0)
        return self.root


def edge_layout(charset_size):
    flag_shift = int(math.ceil(math.log(charset_size) / 0.6931471805599453))
    return flag_shift, flag_shift + 3


def squish(root, charset_size):
    """Edge records: the root's run first (sorted by id), then every other node."""
    flag_shift, node_shift = edge_layout(charset_size)
    if max((e[0] for e in root.edges), default=0) >= (1 << flag_shift):
        raise ValueError("character id beyond the edge layout")
    order = []
    start = {}
    stack = [root]
    seen = {id(root)}
    while stack:
        node = stack.pop()
        order.append(node)
        for _, _, child in reversed(node.edges):
            if child.edges and id(child) not in seen:
                seen.add(id(child))
                stack.append(child)
    position = 0
    for node in order:
        start[id(node)] = position
        position += max(1, len(node.edges))
    records = []
    unoccupied = (0xFFFFFFFF << node_shift) & 0xFFFFFFFFFFFFFFFF
    for node in order:
        if not node.edges:
            records.append(unoccupied)
            continue
        for index, (label, end, child) in enumerate(node.edges):
            flags = (LAST_EDGE if index == len(node.edges) - 1 else 0) | (WORD_END if end else 0)
            target = start[id(child)] if child.edges else 0
            records.append(label | (flags << flag_shift) | (target << node_shift))
    if len(records) >= (1 << 28):
        raise ValueError("graph too large")
    return records


def serialise(records, charset_size):
    return struct.pack("<hii", 42, charset_size, len(records)) + struct.pack(f"<{len(records)}Q", *records)


def build(words, charset_size):
    """Component bytes of the minimal graph of the given id sequences."""
    builder = DawgBuilder()
    for word in sorted(set(map(tuple, words))):
        builder.add(word)
    root = builder.finish()
    return serialise(squish(root, charset_size), charset_size), builder.words
