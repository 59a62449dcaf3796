"""The window lint's own cases: one offending snippet per rule, each of which
must be reported, and the allowed forms beside them, which must not."""
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import window_rules  # noqa: E402

WINDOW = "mainprogram/devices/demo/formdemo.cpp"
INSTRUMENT = "mainprogram/instruments/demo/demodriver.cpp"

# Headers below the windows that the cases include.
HEADERS = {
    "mainprogram/instruments/d2xxport.h": "#pragma once\nclass FtdiBus;\n",
    "mainprogram/instruments/demo/demolink.h": '#pragma once\n#include "../d2xxport.h"\n',
    "mainprogram/instruments/demo/demodriver.h": '#pragma once\n#include "mainprogram/instruments/demo/demolink.h"\n',
    "mainprogram/instruments/demo/clean.h": "#pragma once\nclass DevicePort;\n",
    "mainprogram/devices/devicewindow.h": "#pragma once\n",
}

# (rule, file, offending code, what the report says)
OFFENCES = [
    ("processEvents", WINDOW, "void f() { qApp->processEvents(); }", "processEvents in a window"),
    ("unguarded handler", WINDOW, "void f() { connect(b, &B::clicked, this, [] {}); }", "connect(b"),
    ("transport header", WINDOW, "#include <QSerialPort>", "a transport in a window"),
    ("transport header, relative", WINDOW, '#include "../../instruments/d2xxport.h"', "a transport in a window"),
    ("transport through headers", WINDOW, '#include "mainprogram/instruments/demo/demodriver.h"',
     "through mainprogram/instruments/demo/demodriver.h -> mainprogram/instruments/demo/demolink.h -> "
     "mainprogram/instruments/d2xxport.h"),
    ("sentence literal", WINDOW, 'const char *s = "$PMTK001";', "a protocol sentence"),
    ("split sentence literal", WINDOW, 'QString s = QStringLiteral("$") + QStringLiteral("PMTK001");',
     "a protocol sentence"),
    ("sentence over lines", WINDOW, 'QByteArray s = "$"\n    "GPRMC";', "a protocol sentence"),
    ("sentence from a character", WINDOW, "QString s = QLatin1Char('$') + \"PFMSNP,\";", "a protocol sentence"),
    ("checksum call", WINDOW, "QString c = NmeaChecksum(text);", "a checksum computed"),
    ("exclusive-or loop", WINDOW, "for (char c : s)\n    x ^= quint8(c);", "an exclusive-or"),
    ("exclusive-or spelt out", WINDOW, "for (char c : s)\n    sum = sum ^ c;", "an exclusive-or"),
    ("write on the port", WINDOW, 'void f() { Port->write("V"); }', "a port's write"),
    ("baud rate on the port", WINDOW, "void f() { VaComm1->setBaudRate(38400); }", "a port's setBaudRate"),
    ("line on a port member", WINDOW, "void f() { m_link->port().setDtr(false); }", "a port's setDtr"),
    ("write on a declared port", WINDOW, 'void f(DevicePort &line) { line.write("x"); }', "a port's write"),
    ("window folder from below", INSTRUMENT, '#include "mainprogram/devices/devicewindow.h"', "a window folder included"),
    ("window folder from below, relative", INSTRUMENT, '#include "../../devices/devicewindow.h"',
     "a window folder included"),
    ("window folder from below, short", INSTRUMENT, '#include "views/flightview.h"', "a window folder included"),
]

# What the rules leave alone.
ALLOWED = [
    ("guarded handler", WINDOW, "void f() { connect(b, &B::clicked, this, guarded([] {})); }"),
    ("named handler", WINDOW, "void f() { connectGuarded(b, &B::clicked, this, [] {}); }"),
    ("passed-on signal", WINDOW, "// not a handler\nvoid f() { connect(a, &A::x, b, &B::y); }"),
    ("commented out", WINDOW, '// Port->write("$PMTK001"); x ^= y;\n/* qApp->processEvents(); */'),
    ("a header without transport", WINDOW, '#include "mainprogram/instruments/demo/clean.h"'),
    ("a file written", WINDOW, "void f(QFile &file) { file.write(bytes); m_rawLog.write(bytes); }"),
    ("the port opened", WINDOW, "void f() { if (!Port->isOpen()) Port->open(); }"),
    ("text with a dollar", WINDOW, 'QString s = QStringLiteral("$") + name + QStringLiteral("PM");'),
    ("instrument below the windows", INSTRUMENT, '#include "../d2xxport.h"\nx ^= y;'),
]


class WindowRules(unittest.TestCase):
    def check(self, path, code):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            for name, text in list(HEADERS.items()) + [(path, code + "\n")]:
                (root / name).parent.mkdir(parents=True, exist_ok=True)
                (root / name).write_text(text, encoding="utf-8")
            found, bare = window_rules.check(root)
            return found + bare

    def test_every_rule_fires(self):
        for rule, path, code, said in OFFENCES:
            with self.subTest(rule=rule):
                reports = self.check(path, code)
                self.assertEqual(len(reports), 1, reports)
                self.assertIn(said, reports[0])
                self.assertTrue(reports[0].startswith(path + ":"), reports[0])

    def test_allowed_forms_pass(self):
        for rule, path, code in ALLOWED:
            with self.subTest(rule=rule):
                self.assertEqual(self.check(path, code), [])


if __name__ == "__main__":
    unittest.main()
