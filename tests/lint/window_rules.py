#!/usr/bin/env python3
"""What the windows may do, checked over the window folders.

- Every handler runs through the guard: the slot of every connect(...) is
  guarded(...) or the call is connectGuarded(...). A connect that is no
  handler (a signal passed on to another signal, Qt's own house-keeping)
  says so with the comment "// not a handler" on its line or the line before.
- No window lets input through in the middle of its work: no call of
  processEvents (the instruments' waits and the input gate decide what
  gets through).
- No window touches a transport: no serial link, serial, HID, USB or D2XX
  header (nor our ports over them), neither included directly nor reached
  through the headers it includes (followed as far as they go in the tree);
  no bytes written or read and no line set on a port (write, read,
  setBaudRate, setDtr, ... on a DevicePort or a member named ...Port).
  A window talks to its instrument through its driver.
- No window speaks a protocol: no sentence literal of an instrument ("$P...",
  "$G..." NMEA, also when pieced together from literals with "+"), no
  checksum computed (a call of ...Checksum(...) or ...ChecksumOk(...), or an
  exclusive-or of its own); sentences and checksums are the drivers'.
- The window-free folders (instruments, flight, geodata) include nothing
  from a window folder, whether named from the top, from mainprogram/ or
  relative to the file.

The checks read the code, not the comments. Includes are resolved as the
compiler does for a quoted name: against the including file's folder first,
then against the top of the tree.

Prints every offence with its file and line and fails when there is one.
`--self-test` runs the lint's own cases (window_rules_test.py).
"""
import os
import pathlib
import re
import sys

WINDOW_FOLDERS = [
    "mainprogram/windowbase", "mainprogram/mainwindow", "mainprogram/map", "mainprogram/views",
    "mainprogram/view3d", "mainprogram/devices", "mainprogram/varios", "mainprogram/competition",
]
WINDOW_FREE_FOLDERS = ["mainprogram/instruments", "mainprogram/flight", "mainprogram/geodata"]
SOURCE_SUFFIXES = (".cpp", ".h")

CONNECT = re.compile(r"(?<![A-Za-z_])(?:QObject::)?connect\s*\(")
PROCESS_EVENTS = re.compile(r"\bprocessEvents\s*\(")
INCLUDE = re.compile(r'^[ \t]*#\s*include\s*([<"])([^">]+)[">]', re.MULTILINE)
TRANSPORT = re.compile(r'^(?:QSerialPort|QtSerialPort/|hidapi|libusb|ftd2xx|'
                       r'(?:.*/)?(?:seriallink|serialport|hidport|d2xxport|ftd2xx|usbapi|garminusbport)\.h$)')
SENTENCE = re.compile(r"\$[PG][A-Z]")
CHECKSUM_CALL = re.compile(r"\b\w*Checksum(?:Ok)?\s*\(")
# An exclusive-or of its own: x ^= b, x = x ^ b, std::bit_xor.
XOR = re.compile(r"\^=|\b(\w+)\s*=\s*\1\s*\^|\bbit_xor\b")
PORT_CALL = re.compile(r"(?:\b(\w+)|\*\s*(\w+)\s*\))\s*(\(\s*\))?\s*(?:->|\.)\s*"
                       r"(write|read|readAll|setBaudRate|setDtr|setRts|setFlowControl|waitForBytes)\s*\(")
PORT_NAME = re.compile(r"^(?:m_)?(?:port\w*|\w*Port\w*|VaComm\d*)$")
PORT_DECLARED = re.compile(r"\b(?:\w*DevicePort|\w*SerialLink|QSerialPort|MemoryPort)\b"
                           r"\s*(?:[*&]+\s*|\s+)(\w+)\s*[;,)=({]")
# One literal of a string that may be pieced together: "...", '$', and the
# same in Qt's wrappers.
PIECE = (r"(?:(?:QStringLiteral|QByteArrayLiteral|QLatin1StringView|QLatin1String|QLatin1Char|QString|QByteArray|"
         r"QChar|QStringView|QByteArrayView)\s*\(\s*)?(?:u8|u|U|L)?"
         r"(?:\"(?:[^\"\\\n]|\\.)*\"|'(?:[^'\\\n]|\\.)+')(?:\s*\))?")
LITERAL_RUN = re.compile(PIECE + r"(?:\s*\+?\s*" + PIECE + r")*")
LITERAL = re.compile(r"\"((?:[^\"\\\n]|\\.)*)\"|'((?:[^'\\\n]|\\.)+)'")


def scan(source):
    """The source twice: without comments (strings kept) and without
    comments and string contents. Both keep every line break and offset."""
    code = list(source)
    bare = list(source)
    i, n = 0, len(source)
    while i < n:
        c = source[i]
        nxt = source[i + 1] if i + 1 < n else ""
        if c == "/" and nxt == "/":
            while i < n and source[i] != "\n":
                code[i] = bare[i] = " "
                i += 1
        elif c == "/" and nxt == "*":
            end = source.find("*/", i + 2)
            end = n if end < 0 else end + 2
            for k in range(i, end):
                if source[k] != "\n":
                    code[k] = bare[k] = " "
            i = end
        elif c == "R" and nxt == '"' and (i == 0 or not (source[i - 1].isalnum() or source[i - 1] == "_")):
            open_at = source.find("(", i + 2)
            delimiter = source[i + 2:open_at]
            end = source.find(")" + delimiter + '"', open_at)
            end = n if end < 0 else end + len(delimiter) + 2
            for k in range(open_at + 1, end - len(delimiter) - 2):
                if source[k] != "\n":
                    bare[k] = " "
            i = end
        elif c in "\"'":
            k = i + 1
            while k < n and source[k] != c and source[k] != "\n":
                k += 2 if source[k] == "\\" else 1
            for m in range(i + 1, min(k, n)):
                bare[m] = " "
            i = k + 1
        else:
            i += 1
    return "".join(code), "".join(bare)


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def call_text(source, start):
    """The text of the call that opens at `start`, to its closing bracket."""
    depth = 0
    for i in range(start, len(source)):
        c = source[i]
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
            if depth == 0:
                return source[start:i + 1]
    return source[start:]


def joined_literals(code):
    """Every string as the code pieces it together from literals (adjacent or
    joined with "+"): (offset, text)."""
    for m in LITERAL_RUN.finditer(code):
        pieces = [quoted + character for quoted, character in LITERAL.findall(m.group(0))]
        yield m.start(), "".join(p.replace('\\"', '"').replace("\\'", "'") for p in pieces)


def includes(code):
    """The includes of a file: (offset, quoted, name)."""
    for m in INCLUDE.finditer(code):
        yield m.start(), m.group(1) == '"', m.group(2).strip()


def resolve(root, including, name):
    """The file a quoted include names: beside the including file, else from
    the top of the tree; None when it is not in the tree."""
    for base in (including.parent, root):
        candidate = pathlib.Path(os.path.normpath(base / name))
        if candidate.is_file():
            return candidate
    return None


def in_folders(root, path, folders):
    try:
        relative = path.resolve().relative_to(root.resolve()).as_posix()
    except ValueError:
        return False
    return any(relative == f or relative.startswith(f + "/") for f in folders)


def is_transport(name, path):
    if TRANSPORT.match(name):
        return True
    return path is not None and TRANSPORT.match(path.name) is not None


class Includes:
    """Follows the includes of the headers below the windows, once each."""

    def __init__(self, root):
        self.root = root
        self.reached = {}

    def transport_chain(self, header):
        """The chain of includes from `header` to a transport header, or None."""
        key = header.resolve()
        if key in self.reached:
            return self.reached[key]
        self.reached[key] = None   # an include cycle ends here
        code, _ = scan(header.read_text(encoding="utf-8"))
        for _, quoted, name in includes(code):
            target = resolve(self.root, header, name) if quoted else None
            if is_transport(name, target):
                self.reached[key] = [self.shown(target) if target else name]
                return self.reached[key]
            if target is None or target.suffix != ".h" or in_folders(self.root, target, WINDOW_FOLDERS):
                continue
            chain = self.transport_chain(target)
            if chain:
                self.reached[key] = [self.shown(target)] + chain
                return self.reached[key]
        return None

    def shown(self, path):
        try:
            return path.resolve().relative_to(self.root.resolve()).as_posix()
        except ValueError:
            return str(path)


def port_names(code):
    return {m.group(1) for m in PORT_DECLARED.finditer(code)}


def check_window(root, path, follow, found, bare):
    shown = path.relative_to(root)
    source = path.read_text(encoding="utf-8")
    lines = source.splitlines()
    code, blank = scan(source)

    def report(offset, what):
        number = line_of(code, offset)
        found.append(f"{shown}:{number}: {what}: {lines[number - 1].strip()}")

    for m in PROCESS_EVENTS.finditer(blank):
        report(m.start(), "processEvents in a window")
    for offset, quoted, name in includes(code):
        target = resolve(root, path, name) if quoted else None
        if is_transport(name, target):
            report(offset, "a transport in a window")
        elif target is not None and target.suffix == ".h" and not in_folders(root, target, WINDOW_FOLDERS):
            chain = follow.transport_chain(target)
            if chain:
                report(offset, "a transport in a window through " + " -> ".join([follow.shown(target)] + chain))
    for offset, text in joined_literals(code):
        if SENTENCE.search(text):
            report(offset, "a protocol sentence in a window")
    for m in CHECKSUM_CALL.finditer(blank):
        report(m.start(), "a checksum computed in a window")
    for m in XOR.finditer(blank):
        report(m.start(), "a checksum computed in a window (an exclusive-or)")
    ports = port_names(blank)
    header = path.with_suffix(".h")
    if path.suffix == ".cpp" and header.is_file():
        ports |= port_names(scan(header.read_text(encoding="utf-8"))[1])
    for m in PORT_CALL.finditer(blank):
        receiver = m.group(1) or m.group(2)
        if PORT_NAME.match(receiver) or receiver in ports:
            report(m.start(), f"a port's {m.group(4)} in a window")
    for m in CONNECT.finditer(blank):
        line = line_of(blank, m.start()) - 1
        before = lines[line - 1] if line > 0 else ""
        if "not a handler" in lines[line] or "not a handler" in before:
            continue
        if "guarded(" in call_text(blank, m.end() - 1):
            continue
        bare.append(f"{shown}:{line + 1}: {lines[line].strip()}")


def check_window_free(root, path, found):
    shown = path.relative_to(root)
    source = path.read_text(encoding="utf-8")
    lines = source.splitlines()
    code, _ = scan(source)
    for offset, quoted, name in includes(code):
        if not quoted:
            continue
        # Where it points beside the file, from the top, or from mainprogram/
        # (as the folders are named among themselves), whether the file is
        # there yet or not.
        targets = [pathlib.Path(os.path.normpath(base / name)) for base in (path.parent, root, root / "mainprogram")]
        if any(in_folders(root, target, WINDOW_FOLDERS) for target in targets):
            number = line_of(code, offset)
            found.append(f"{shown}:{number}: a window folder included below the windows: {lines[number - 1].strip()}")


def sources(root, folders):
    for folder in folders:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix in SOURCE_SUFFIXES and path.is_file():
                yield path


def check(root):
    """Every offence below `root`: (offences, unguarded handlers)."""
    root = pathlib.Path(root)
    found, bare = [], []
    follow = Includes(root)
    for path in sources(root, WINDOW_FOLDERS):
        check_window(root, path, follow, found, bare)
    for path in sources(root, WINDOW_FREE_FOLDERS):
        check_window_free(root, path, found)
    return found, bare


def main(argv):
    if "--self-test" in argv:
        import unittest
        sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
        suite = unittest.defaultTestLoader.loadTestsFromName("window_rules_test")
        return 0 if unittest.TextTestRunner(verbosity=1).run(suite).wasSuccessful() else 1
    found, bare = check(argv[1] if len(argv) > 1 else ".")
    for line in found + bare:
        print(line)
    if bare:
        print(f"{len(bare)} handler(s) connected without the guard (connectGuarded or guarded())")
    return 1 if found or bare else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
