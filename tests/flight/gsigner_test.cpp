/*
 * Exercises DSA signing and IGC signatures: a signature with a fixed k checked against known r and
 * s, the default key pair, which lines of an IGC file feed the SHA-1 security digest, and the
 * three lines SignIgcFile appends to a file in place. VerifyIgcSignature is run on signed, edited,
 * unsigned and malformed content and must answer Valid, Invalid, Unsigned or Malformed to match.
 * Further tests cover the key checks, the key read from the settings store, the errors for a
 * missing file or an unusable key, and the exit codes of the igcverify tool. The helpers turn hex
 * into decimal key text and sign a sample written to a temporary folder.
 */
#include "mainprogram/flight/gsigner.h"
#include "mainprogram/flight/settingsstore.h"

#include "platform/inouterror.h"
#include "testkit.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>
#include <openssl/bn.h>

namespace {

// Turns a hex number into its decimal text with OpenSSL's BIGNUM, because the key fields hold
// decimal strings while the known-answer constants below are written in hex.
QString hexToDecimal(const char *hex)
{
    // With a null pointer BN_hex2bn allocates the BIGNUM itself; BN_free releases it at the end.
    BIGNUM *b = nullptr;
    BN_hex2bn(&b, hex);
    char *dec = BN_bn2dec(b);
    const QString s = QString::fromLatin1(dec);
    // The text from BN_bn2dec belongs to OpenSSL and goes back through OPENSSL_free; s already
    // holds its own copy made by fromLatin1.
    OPENSSL_free(dec);
    BN_free(b);
    return s;
}

const QByteArray sampleIgc = "AXVTABC Test logger\r\n"
                             "HFDTE150423\r\n"
                             "HFPLTPILOTINCHARGE:Anna Beispiel\r\n"
                             "HPGTYGLIDERTYPE:Wing 3\r\n"
                             "HOSITSite:Hill\r\n"
                             "I013638FXA\r\n"
                             "B1101354708160N00928120EA0123401300012\r\n"
                             "B1101364708170N00928130EA0123501301011\r\n"
                             "LXVTPROGRAM written by the read-out\r\n"
                             "LCMASPILOT comment\r\n";

// The signed file of a sample in a fresh folder.
QString signedSample(const testkit::TempDir &dir, const QByteArray &content = sampleIgc)
{
    // dir.write returns the full path of the written file.
    const QString path = dir.write(QStringLiteral("flight.igc"), content);
    // Signing appends the signature lines to the file itself, so the returned path names the
    // signed file.
    SignIgcFile(path, DefaultSigningKey());
    return path;
}

} // namespace

// The known-answer example of the DSA standard (FIPS 186-2, Appendix 5).
TEST(GSigner, DsaKnownAnswer)
{
    // The key fields are decimal text, so each hex constant goes through hexToDecimal.
    TDsaSigningKey key;
    key.P = hexToDecimal("8df2a494492276aa3d25759bb06869cbeac0d83afb8d0cf7cbb8324f0d7882e5d0762fc5b7210eafc2e9adac32ab7aac"
                         "49693dfbf83724c2ec0736ee31c80291");
    key.Q = hexToDecimal("c773218c737ec8ee993b4f2ded30f48edace915f");
    key.G = hexToDecimal("626d027839ea0a13413163a55b4cb500299d5522956cefcb3bff10f399ce2c2e71cb9de5fa24babf58e5b79521925c9c"
                         "c42e9f6f464b088cc572af53e6d78802");
    key.X = hexToDecimal("2070b3223dba372fde1c0ffc7b2e3b498b260614");
    // With k given as big-endian bytes the signature is deterministic, so r and s can be compared
    // with fixed hex strings.
    const QByteArray k = QByteArray::fromHex("358dad571462710f50e254cf1a376b2bdeaadfbf");
    const QByteArray digest = QCryptographicHash::hash("abc", QCryptographicHash::Sha1);

    const TDsaSignature sig = DsaSignDigestWithK(key, digest, k);
    // SignatureHex writes uppercase hex digits.
    EXPECT_EQ(SignatureHex(sig.R), QStringLiteral("8BAC1AB66410435CB7181F95B16AB97C92B341C0"));
    EXPECT_EQ(SignatureHex(sig.S), QStringLiteral("41E2345F1F56DF2458F426D155B4BA2DB6DCD8C8"));

    // Y completes the public key for the same P, Q and G.
    const TDsaPublicKey pub{key.P, key.Q, key.G,
                            hexToDecimal("19131871d75b1612a819f29d78d1b0d7346f7aa77bb62a859bfd6c5675da9d212d3a36ef1672ef66"
                                         "0b8c7c255cc0ec74858fba33f44c06699630a76b030ee333")};
    EXPECT_TRUE(DsaVerifyDigest(pub, digest, sig));
    // The digest of a different message must fail against the same signature.
    EXPECT_FALSE(DsaVerifyDigest(pub, QCryptographicHash::hash("abd", QCryptographicHash::Sha1), sig));
}

TEST(GSigner, DefaultKeyIsSoundAndMatchesItsPublicKey)
{
    // Both checks return an error text; an empty string means they found nothing wrong.
    EXPECT_EQ(CheckSigningKey(DefaultSigningKey()), QString());
    EXPECT_EQ(CheckPublicKey(DefaultPublicKey()), QString());
    const QByteArray digest = QCryptographicHash::hash("flight", QCryptographicHash::Sha1);
    // DsaSignDigest picks k itself; r = (g^k mod p) mod q depends only on k, so two equal R values
    // would mean the same k was used twice.
    const TDsaSignature a = DsaSignDigest(DefaultSigningKey(), digest);
    const TDsaSignature b = DsaSignDigest(DefaultSigningKey(), digest);
    EXPECT_TRUE(DsaVerifyDigest(DefaultPublicKey(), digest, a));
    EXPECT_TRUE(DsaVerifyDigest(DefaultPublicKey(), digest, b));
    // A fresh k for every signature.
    EXPECT_NE(a.R, b.R);

    // The key checked once verifies as the key checked each time; a key
    // that is no sound DSA key verifies nothing.
    const DsaVerifier once(DefaultPublicKey());
    // Usable reports whether the constructor accepted the key.
    EXPECT_TRUE(once.Usable());
    EXPECT_TRUE(once.Verify(digest, a));
    EXPECT_FALSE(once.Verify(QCryptographicHash::hash("flight2", QCryptographicHash::Sha1), a));
    TDsaPublicKey composite = DefaultPublicKey();
    // An even Q cannot be prime, so the verifier refuses the key, and Verify then fails even for
    // the digest and signature that passed above.
    composite.Q = QStringLiteral("1176651482574955292392367190484345293312181867092");   // even
    const DsaVerifier broken(composite);
    EXPECT_FALSE(broken.Usable());
    EXPECT_FALSE(broken.Verify(digest, a));
}

TEST(GSigner, DigestTakesTheSignedLinesEachWithOneLineFeed)
{
    // Traced: AXVT, B1, the empty line, "LXVT a" and "E lone\rCR" enter the digest, while the HP
    // line, the L line without LXVT, the HO line and the G line are left out. A CR right before an
    // LF is dropped, a lone CR stays inside its line, and each kept line, the last one without a
    // break too, ends with one LF.
    const QByteArray content = "AXVT\r\nHPPLT x\r\nB1\r\n\r\nLXVT a\nLFOO\nHOX\nG123\nE lone\rCR";
    EXPECT_EQ(IgcSecurityDigest(content),
              QCryptographicHash::hash("AXVT\nB1\n\nLXVT a\nE lone\rCR\n", QCryptographicHash::Sha1));
    // Empty content has no lines, so the digest is the SHA-1 of nothing.
    EXPECT_EQ(IgcSecurityDigest(""), QCryptographicHash::hash("", QCryptographicHash::Sha1));
}

TEST(GSigner, DigestTable)
{
    const QByteArray base = sampleIgc;
    // The same lines once with bare LF ends and once without the final CR LF.
    QByteArray lfOnly = base;
    lfOnly.replace("\r\n", "\n");
    QByteArray noLastBreak = base;
    noLastBreak.chop(2);
    // Cases marked true change only what the digest ignores: the line-end style, the final break,
    // HP and HO lines, L lines without LXVT, and G lines. Those marked false change signed
    // content; an added empty line counts as a line, and a CR LF turned into a lone CR merges two
    // lines into one.
    struct Case {
        const char *what;
        QByteArray content;
        bool same;
    } cases[] = {
        {"LF line ends", lfOnly, true},
        {"no line break after the last line", noLastBreak, true},
        {"other pilot (HP)", QByteArray(base).replace("HPGTYGLIDERTYPE:Wing 3", "HPGTYGLIDERTYPE:Wing 4"), true},
        {"other site (HO)", QByteArray(base).replace("HOSITSite:Hill", "HOSITSite:Dale"), true},
        {"other foreign L line", QByteArray(base).replace("LCMASPILOT comment", "LCMASother"), true},
        {"an added G line", base + "GABCDEF\r\n", true},
        {"an added LXVT line", base + "LXVT more\r\n", false},
        {"changed LXVT line", QByteArray(base).replace("LXVTPROGRAM", "LXVTPROGRAN"), false},
        {"changed B record", QByteArray(base).replace("B1101364708170N", "B1101364708171N"), false},
        {"changed HF line", QByteArray(base).replace("Anna", "Anne"), false},
        {"an added empty line", base + "\r\n", false},
        {"CR LF of one line lost into CR", QByteArray(base).replace("HFDTE150423\r\n", "HFDTE150423\r"), false},
    };
    const QByteArray d0 = IgcSecurityDigest(base);
    // The label goes into the failure output so a failing case can be told apart.
    for (const Case &c : cases)
        EXPECT_EQ(IgcSecurityDigest(c.content) == d0, c.same) << c.what;
}

TEST(GSigner, SignedFileCarriesThreeLinesAndVerifies)
{
    testkit::TempDir dir;
    const QString path = signedSample(dir);
    const QByteArray bytes = testkit::readFile(path);
    ASSERT_TRUE(bytes.startsWith(sampleIgc));
    // Everything after the original bytes is split at LF; the three appended lines end in CR LF,
    // so each piece but the empty last one ends with a CR.
    const QList<QByteArray> tail = bytes.mid(sampleIgc.size()).split('\n');
    ASSERT_EQ(tail.size(), 4);   // three lines and the empty rest after the last LF
    EXPECT_EQ(tail[0], QByteArray("LXVT Val2.2\r"));
    EXPECT_TRUE(tail[1].startsWith("GVolantrix ") && tail[1].endsWith('\r'));
    EXPECT_TRUE(tail[2].startsWith("GVolantrix ") && tail[2].endsWith('\r'));
    EXPECT_TRUE(tail[3].isEmpty());
    // The first 11 characters are the G prefix with its space and the last is the CR, which leaves
    // the hex digits of r.
    const QByteArray rHex = tail[1].mid(11).chopped(1);
    // r is written in whole bytes: at most 40 digits, uppercase, an even count.
    EXPECT_LE(rHex.size(), 40);
    EXPECT_EQ(rHex, rHex.toUpper());
    EXPECT_EQ(rHex.size() % 2, 0);

    EXPECT_EQ(VerifyIgcSignature(bytes, DefaultPublicKey()).Status, IgcVerifyStatus::Valid);

    // The pilot's H lines may change after signing, a fix may not.
    QByteArray pilotChanged = bytes;
    // "Wing 3" stands in the HP line, which the digest leaves out.
    pilotChanged.replace("Wing 3", "Wing 9");
    EXPECT_EQ(VerifyIgcSignature(pilotChanged, DefaultPublicKey()).Status, IgcVerifyStatus::Valid);
    QByteArray fixChanged = bytes;
    // Offset 14 from the start of the second B record is its N hemisphere letter; making it '1'
    // alters signed content.
    fixChanged[fixChanged.indexOf("B1101364708170N") + 14] = '1';
    EXPECT_EQ(VerifyIgcSignature(fixChanged, DefaultPublicKey()).Status, IgcVerifyStatus::Invalid);

    // Another key does not verify it.
    TDsaPublicKey other = DefaultPublicKey();
    // A Y of 1 makes a different public key; only "not Valid" is asserted, so Invalid or any other
    // status that is not Valid passes.
    other.Y = QStringLiteral("1");
    EXPECT_NE(VerifyIgcSignature(bytes, other).Status, IgcVerifyStatus::Valid);
}

TEST(GSigner, VerifierSeesMissingAndMalformedRecords)
{
    // Without the signature lines the file counts as unsigned rather than invalid.
    EXPECT_EQ(VerifyIgcSignature(sampleIgc, DefaultPublicKey()).Status, IgcVerifyStatus::Unsigned);
    // X and Z are no hex digits, so the r value cannot be parsed and the status is Malformed.
    EXPECT_EQ(VerifyIgcSignature(sampleIgc + "LXVT Val2.2\r\nGVolantrix 12XZ\r\nGVolantrix 34\r\n", DefaultPublicKey()).Status,
              IgcVerifyStatus::Malformed);
    // Well-formed hex that does not match the digest gives Invalid instead.
    EXPECT_EQ(VerifyIgcSignature(sampleIgc + "LXVT Val2.2\r\nGVolantrix 12\r\nGVolantrix 34\r\n", DefaultPublicKey()).Status,
              IgcVerifyStatus::Invalid);
}

TEST(GSigner, LastLineWithoutBreakGetsOneBeforeTheLLine)
{
    testkit::TempDir dir;
    QByteArray content = sampleIgc;
    // The sample now ends without a line break.
    content.chop(2);
    const QByteArray bytes = testkit::readFile(signedSample(dir, content));
    // Signing puts a CR LF in first, so the LXVT line starts a line of its own instead of running
    // on from the last L line.
    EXPECT_TRUE(bytes.startsWith(content + "\r\nLXVT Val2.2\r\nGVolantrix "));
    EXPECT_EQ(VerifyIgcSignature(bytes, DefaultPublicKey()).Status, IgcVerifyStatus::Valid);
}

TEST(GSigner, SigningTwiceLeavesTheLastSignatureValid)
{
    testkit::TempDir dir;
    const QString path = signedSample(dir);
    // Signs the already signed file a second time.
    SignIgcFile(path, DefaultSigningKey());
    const QByteArray bytes = testkit::readFile(path);
    // The first signature block stays in the file and a second one follows it, yet the file still
    // verifies.
    EXPECT_EQ(bytes.count("LXVT Val2.2\r\n"), 2);
    EXPECT_EQ(bytes.count("GVolantrix "), 4);
    EXPECT_EQ(VerifyIgcSignature(bytes, DefaultPublicKey()).Status, IgcVerifyStatus::Valid);
}

TEST(GSigner, RealFileWithForeignGRecordSignsAndVerifies)
{
    VTX_REQUIRE_TESTDATA(source, "igc/2006-06-10-XXX-3XI-01.IGC");
    testkit::TempDir dir;
    const QString path = dir.write(QStringLiteral("real.igc"), testkit::readFile(source));
    SignIgcFile(path, DefaultSigningKey());
    // The file already holds a G record from another signer; G lines are outside the digest, so it
    // does not disturb the new signature.
    EXPECT_EQ(VerifyIgcSignature(testkit::readFile(path), DefaultPublicKey()).Status, IgcVerifyStatus::Valid);
}

TEST(GSigner, ShortRGivesFewerHexDigits)
{
    // Find a k whose r has a leading zero byte (about one in 256).
    const TDsaSigningKey key = DefaultSigningKey();
    // k counts up from 1 and stops at the first value whose r = (g^k mod p) mod q has fewer than
    // 20 bytes; BN_dec2bn reads the key's decimal text.
    BIGNUM *p = nullptr, *q = nullptr, *g = nullptr;
    BN_dec2bn(&p, key.P.toLatin1().constData());
    BN_dec2bn(&q, key.Q.toLatin1().constData());
    BN_dec2bn(&g, key.G.toLatin1().constData());
    BN_CTX *ctx = BN_CTX_new();
    BIGNUM *k = BN_new(), *t = BN_new();
    QByteArray kBytes;
    for (unsigned long i = 1; i < 100000 && kBytes.isEmpty(); ++i) {
        BN_set_word(k, i);
        BN_mod_exp(t, g, k, p, ctx);
        BN_mod(t, t, q, ctx);
        if (BN_num_bytes(t) < 20) {
            // k is stored as big-endian bytes, the form DsaSignDigestWithK takes.
            kBytes.resize(BN_num_bytes(k));
            BN_bn2bin(k, reinterpret_cast<unsigned char *>(kBytes.data()));
        }
    }
    // The comma operator frees the numbers and the context in one statement.
    BN_free(p), BN_free(q), BN_free(g), BN_free(k), BN_free(t), BN_CTX_free(ctx);
    // Without such a k among the first 99999, kBytes stays empty and the test stops here.
    ASSERT_FALSE(kBytes.isEmpty());

    const QByteArray digest = QCryptographicHash::hash("x", QCryptographicHash::Sha1);
    const TDsaSignature sig = DsaSignDigestWithK(key, digest, kBytes);
    const QString hex = SignatureHex(sig.R);
    // SignatureHex drops leading zero bytes instead of padding to 40 digits, but keeps whole
    // bytes, so the length stays even and the text does not begin with "00".
    EXPECT_LT(hex.size(), 40);
    EXPECT_EQ(hex.size() % 2, 0);
    EXPECT_NE(hex.left(2), QStringLiteral("00"));
    EXPECT_TRUE(DsaVerifyDigest(DefaultPublicKey(), digest, sig));
    // Inside a byte a leading zero digit stays: the bytes 0x0A 0xBC give "0ABC", not "ABC".
    EXPECT_EQ(SignatureHex(QByteArray::fromHex("0abc")), QStringLiteral("0ABC"));
}

TEST(GSigner, MissingFileRaisesInOutErrorAndWritesNothing)
{
    testkit::TempDir dir;
    const QString path = dir.file(QStringLiteral("missing.igc"));
    // A file that does not exist raises EInOutError, and signing must not create it.
    EXPECT_THROW(SignIgcFile(path, DefaultSigningKey()), rtl::EInOutError);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(GSigner, KeyFromSettingsOnlyWhenCompleteAndDefaultNeverStored)
{
    // Cleared first so that values written by other tests cannot leak in.
    ClearSettingsStore();
    SettingsStore store;
    testkit::TempDir dir;
    // Signing the sample must not store the default key in the settings.
    signedSample(dir);
    // With nothing stored, the default key is used.
    EXPECT_EQ(SigningKeyFromSettings(store).X, DefaultSigningKey().X);
    EXPECT_FALSE(store.SectionExists(QStringLiteral("IGC")));

    const TDsaSigningKey mine{QStringLiteral("7"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")};
    store.WriteString(QStringLiteral("IGC"), QStringLiteral("DsaP"), mine.P);
    store.WriteString(QStringLiteral("IGC"), QStringLiteral("DsaQ"), mine.Q);
    store.WriteString(QStringLiteral("IGC"), QStringLiteral("DsaG"), mine.G);
    // Three of the four values are not enough: P still comes from the default key.
    EXPECT_EQ(SigningKeyFromSettings(store).P, DefaultSigningKey().P);
    store.WriteString(QStringLiteral("IGC"), QStringLiteral("DsaX"), mine.X);
    // Once DsaX is stored as well, the key comes from the settings, values as stored.
    EXPECT_EQ(SigningKeyFromSettings(store).P, mine.P);
    // Cleared again so later tests start without this key.
    ClearSettingsStore();
}

TEST(GSigner, UnusableKeyRaisesWithoutTheSecretAndLeavesTheFile)
{
    testkit::TempDir dir;
    const QString path = dir.write(QStringLiteral("flight.igc"), sampleIgc);
    TDsaSigningKey bad = DefaultSigningKey();
    bad.X = bad.Q;   // not below q
    try {
        // The key check raises EGRecordKeyError before anything is written.
        SignIgcFile(path, bad);
        ADD_FAILURE() << "no error";
    } catch (const EGRecordKeyError &e) {
        // The decimal text of the secret X must not appear in the error message.
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains(bad.X));
    }
    // The file keeps its original bytes.
    EXPECT_EQ(testkit::readFile(path), sampleIgc);

    TDsaSigningKey badP = DefaultSigningKey();
    // "12x" is no decimal number, so the check reports a problem.
    badP.P = QStringLiteral("12x");
    EXPECT_FALSE(CheckSigningKey(badP).isEmpty());
    TDsaSigningKey smallQ = DefaultSigningKey();
    // A Q of 7 is reported as well.
    smallQ.Q = QStringLiteral("7");
    EXPECT_FALSE(CheckSigningKey(smallQ).isEmpty());
}

TEST(GSigner, CommandLineVerifier)
{
    // VTX_BINARY_ROOT comes from the build; the test is skipped when the tool is missing or not
    // executable.
    const QString tool = QStringLiteral(VTX_BINARY_ROOT "/bin/igcverify");
    if (!QFileInfo(tool).isExecutable())
        GTEST_SKIP() << "igcverify is not built";
    testkit::TempDir dir;
    const QString good = signedSample(dir);
    QByteArray changed = testkit::readFile(good);
    // N to S moves the first B record into the other hemisphere, a signed change, so this copy no
    // longer verifies.
    changed.replace("B1101354708160N", "B1101354708160S");
    const QString bad = dir.write(QStringLiteral("changed.igc"), changed);

    QProcess p;
    // One valid file: exit code 0 and "signature valid" on standard output; each run may take up
    // to 30 seconds.
    p.start(tool, {good});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardOutput().contains("signature valid"));
    // One valid and one invalid file together exit with 1.
    p.start(tool, {good, bad});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 1);
    // A file that does not exist exits with 2.
    p.start(tool, {dir.file(QStringLiteral("none.igc"))});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 2);
}
