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
  header (nor our ports over them);
  a window talks to its instrument through its driver and DevicePort.
- No window speaks a protocol: no sentence literal of an instrument ("$P...",
  "$G..." NMEA) and no checksum computed (a call of ...Checksum(...) or
  ...ChecksumOk(...)); sentences and checksums are the drivers'.
- The window-free folders (instruments, flight, geodata) include nothing
  from a window folder.

Prints every offence with its file and line and fails when there is one.
"""
import pathlib
import re
import sys

WINDOW_FOLDERS = [
    "mainprogram/windowbase", "mainprogram/mainwindow", "mainprogram/map", "mainprogram/views",
    "mainprogram/view3d", "mainprogram/devices", "mainprogram/varios", "mainprogram/competition",
]
CONNECT = re.compile(r"(?<![A-Za-z_])(?:QObject::)?connect\s*\(")
PROCESS_EVENTS = re.compile(r"\bprocessEvents\s*\(")
TRANSPORT = re.compile(r'#\s*include\s*[<"](?:QSerialPort|QtSerialPort/|hidapi|libusb|ftd2xx|'
                       r'[^">]*(?:seriallink|serialport|hidport|d2xxport|ftd2xx|usbapi|garminusbport)\.h)')
SENTENCE = re.compile(r'"\$[PG][A-Z]')
CHECKSUM_CALL = re.compile(r"\b\w*Checksum(?:Ok)?\s*\(")
WINDOW_FREE_FOLDERS = ["mainprogram/instruments", "mainprogram/flight", "mainprogram/geodata"]
UPWARD_INCLUDE = re.compile(
    r'#\s*include\s*"(?:mainprogram/)?(?:' + "|".join(f.split("/")[1] for f in WINDOW_FOLDERS) + r')/')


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


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    bare = []
    found = []
    for folder in WINDOW_FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            source = path.read_text(encoding="utf-8")
            lines = source.splitlines()
            for number, text in enumerate(lines, 1):
                code = text.split("//", 1)[0]
                if PROCESS_EVENTS.search(code):
                    found.append(f"{path.relative_to(root)}:{number}: processEvents in a window: {text.strip()}")
                if TRANSPORT.search(text):
                    found.append(f"{path.relative_to(root)}:{number}: a transport in a window: {text.strip()}")
                if SENTENCE.search(code):
                    found.append(f"{path.relative_to(root)}:{number}: a protocol sentence in a window: {text.strip()}")
                if CHECKSUM_CALL.search(code):
                    found.append(f"{path.relative_to(root)}:{number}: a checksum computed in a window: {text.strip()}")
            for m in CONNECT.finditer(source):
                line = source.count("\n", 0, m.start())
                if lines[line].lstrip().startswith("//"):
                    continue
                before = lines[line - 1] if line > 0 else ""
                if "not a handler" in lines[line] or "not a handler" in before:
                    continue
                call = call_text(source, m.end() - 1)
                if "guarded(" in call:
                    continue
                bare.append(f"{path.relative_to(root)}:{line + 1}: {lines[line].strip()}")
    for folder in WINDOW_FREE_FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            for number, text in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                if UPWARD_INCLUDE.search(text):
                    found.append(f"{path.relative_to(root)}:{number}: a window folder included below the windows: "
                                 f"{text.strip()}")
    for line in found + bare:
        print(line)
    if bare:
        print(f"{len(bare)} handler(s) connected without the guard (connectGuarded or guarded())")
    return 1 if found or bare else 0


if __name__ == "__main__":
    sys.exit(main())
