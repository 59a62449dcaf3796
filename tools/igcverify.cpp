// igcverify FILE...
//
// Checks the program's own G record of IGC files with the program's public
// key, by the same digest rule the signer uses. Prints one line per file.
// Exit code: 0 when every file is valid, 1 when one is not, 2 when a file
// cannot be read or no file is named.

#include "mainprogram/flight/gsigner.h"

#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: igcverify FILE...\n");
        return 2;
    }
    const DsaVerifier key(DefaultPublicKey());
    int rc = 0;
    for (int i = 1; i < argc; ++i) {
        QFile file(QFile::decodeName(argv[i]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s: %s\n", argv[i], qPrintable(file.errorString()));
            rc = 2;
            continue;
        }
        const IgcVerifyResult r = VerifyIgcSignature(file.readAll(), key);
        std::printf("%s: %s\n", argv[i], qPrintable(r.Text));
        if (r.Status != IgcVerifyStatus::Valid && rc == 0)
            rc = 1;
    }
    return rc;
}
