/*
 * Makes and checks DSA signatures over IGC files with OpenSSL big-number arithmetic. Keys arrive
 * as decimal strings, and checkDomain and loadSigningKey parse and test them before any signing,
 * raising EGRecordKeyError with German messages. IgcSecurityDigest takes the SHA-1 of the lines
 * that IgcLineIsSigned admits, each ended by a single LF. SignIgcFile digests the file together
 * with the L line it is about to append, signs that digest, and appends the L line and two G lines
 * holding r and s in hex. VerifyIgcSignature parses the last two G lines of this program and
 * checks them against the digest of the whole content.
 */
#include "mainprogram/flight/gsigner.h"

#include "mainprogram/flight/settingskeys/igc.h"
#include "mainprogram/flight/settingsstore.h"

#include "platform/inouterror.h"
#include "platform/paths.h"

#include <QFile>

#include <openssl/bn.h>
#include <openssl/evp.h>

#include <cctype>
#include <memory>

namespace {

// The program's own key, made once for this program (512/160 DSA). Only the
// default: a key in the settings replaces it, and it is never written there.
constexpr char DefaultP[] =
    "94411618469054770386966843972901393840088182967390455859279588021627488603483"
    "88647654250059140166285054586903080366403836039499268674708811526758248512237";
constexpr char DefaultQ[] = "1176651482574955292392367190484345293312181867091";
constexpr char DefaultG[] =
    "63366943457859977165213743623068303520118257275535464630790220035921281368303"
    "10816591343218107837055575155754328149928524525927711123904857020298541788365";
constexpr char DefaultX[] = "237738619633922747986475915749061499318004871444";
constexpr char DefaultY[] =
    "38435969795759587854506733038139965243735806922085104074360904571605939142739"
    "67883985172946526666041794071838532149402058321914211207561886589394382335382";

// SHA-1 digest length in bytes. It also caps a signature number at 40 hex digits in
// parseHexNumber.
constexpr int Sha1Size = 20;
// Drawing k again is needed only when r or s comes out 0, which for a sound
// key practically never happens; a key for which it keeps happening is broken.
constexpr int MaxKDraws = 64;

// BN_clear_free wipes a number before freeing it, which matters for x and k.
struct BnFree {
    void operator()(BIGNUM *b) const { BN_clear_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

struct CtxFree {
    void operator()(BN_CTX *c) const { BN_CTX_free(c); }
};
using BnCtx = std::unique_ptr<BN_CTX, CtxFree>;

Bn newBn()
{
    Bn b(BN_new());
    if (!b)
        throw std::bad_alloc();
    return b;
}

BnCtx newCtx()
{
    BnCtx c(BN_CTX_new());
    if (!c)
        throw std::bad_alloc();
    return c;
}

// A non-negative decimal number; null for anything else.
Bn fromDecimal(const QString &text)
{
    const QByteArray t = text.trimmed().toLatin1();
    if (t.isEmpty() || t.size() > 2000)
        return {};
    for (char c : t)
        if (c < '0' || c > '9')
            return {};
    BIGNUM *b = nullptr;
    if (BN_dec2bn(&b, t.constData()) != t.size()) {
        BN_clear_free(b);
        return {};
    }
    return Bn(b);
}

// Reads the bytes as an unsigned big-endian number; an empty array gives 0.
Bn fromBytes(const QByteArray &bytes)
{
    Bn b(BN_bin2bn(reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()), nullptr));
    if (!b)
        throw std::bad_alloc();
    return b;
}

// Minimal big-endian bytes without leading zeros, so 0 would give an empty array.
QByteArray toBytes(const BIGNUM *b)
{
    QByteArray out(BN_num_bytes(b), '\0');
    BN_bn2bin(b, reinterpret_cast<unsigned char *>(out.data()));
    return out;
}

void check(int ok)
{
    if (!ok)
        throw EGRecordKeyError(QStringLiteral("Fehler der Langzahl-Arithmetik beim Signieren"));
}

struct Domain {
    Bn p, q, g;
};

// Empty when p, q, g are sound; `what` names the key in the message.
QString checkDomain(const QString &P, const QString &Q, const QString &G, Domain &d, BN_CTX *ctx)
{
    d.p = fromDecimal(P);
    d.q = fromDecimal(Q);
    d.g = fromDecimal(G);
    if (!d.p || !d.q || !d.g)
        return QStringLiteral("p, q und g müssen Dezimalzahlen sein");
    if (BN_num_bits(d.p.get()) != DsaPBits || BN_check_prime(d.p.get(), ctx, nullptr) != 1)
        return QStringLiteral("p ist keine Primzahl von %1 Bit").arg(DsaPBits);
    if (BN_num_bits(d.q.get()) != DsaQBits || BN_check_prime(d.q.get(), ctx, nullptr) != 1)
        return QStringLiteral("q ist keine Primzahl von %1 Bit").arg(DsaQBits);
    Bn pm1 = newBn(), rem = newBn(), t = newBn();
    check(BN_sub(pm1.get(), d.p.get(), BN_value_one()));
    check(BN_mod(rem.get(), pm1.get(), d.q.get(), ctx));
    if (!BN_is_zero(rem.get()))
        return QStringLiteral("q teilt p - 1 nicht");
    if (BN_cmp(d.g.get(), BN_value_one()) <= 0 || BN_cmp(d.g.get(), d.p.get()) >= 0)
        return QStringLiteral("g liegt nicht zwischen 1 und p");
    check(BN_mod_exp(t.get(), d.g.get(), d.q.get(), d.p.get(), ctx));
    if (!BN_is_one(t.get()))
        return QStringLiteral("g erzeugt keine Untergruppe der Ordnung q");
    return {};
}

QString keyError(const QString &why)
{
    return QStringLiteral("Ungültiger Signaturschlüssel: ") + why;
}

struct SigningKey {
    Domain d;
    Bn x;
};

// Throws for a bad domain or for x outside 0 < x < q; the message of the first problem found is
// used.
SigningKey loadSigningKey(const TDsaSigningKey &key, BN_CTX *ctx)
{
    SigningKey k;
    QString why = checkDomain(key.P, key.Q, key.G, k.d, ctx);
    if (why.isEmpty()) {
        k.x = fromDecimal(key.X);
        if (!k.x || BN_is_zero(k.x.get()) || BN_cmp(k.x.get(), k.d.q.get()) >= 0)
            why = QStringLiteral("x liegt nicht zwischen 0 und q");
    }
    if (!why.isEmpty())
        throw EGRecordKeyError(keyError(why));
    return k;
}

// r = (g^k mod p) mod q; s = k^-1 (h + x r) mod q. False when r or s is 0.
bool signWith(const SigningKey &key, const BIGNUM *h, const BIGNUM *k, TDsaSignature &out, BN_CTX *ctx)
{
    const BIGNUM *p = key.d.p.get(), *q = key.d.q.get(), *g = key.d.g.get();
    Bn kc(BN_dup(k)), r = newBn(), s = newBn(), kinv = newBn(), t = newBn();
    if (!kc)
        throw std::bad_alloc();
    BN_set_flags(kc.get(), BN_FLG_CONSTTIME);
    check(BN_mod_exp_mont_consttime(t.get(), g, kc.get(), p, ctx, nullptr));
    check(BN_mod(r.get(), t.get(), q, ctx));
    if (BN_is_zero(r.get()))
        return false;
    check(BN_mod_inverse(kinv.get(), kc.get(), q, ctx) != nullptr);
    check(BN_mod_mul(t.get(), key.x.get(), r.get(), q, ctx));
    check(BN_mod_add(t.get(), t.get(), h, q, ctx));
    check(BN_mod_mul(s.get(), kinv.get(), t.get(), q, ctx));
    if (BN_is_zero(s.get()))
        return false;
    out.R = toBytes(r.get());
    out.S = toBytes(s.get());
    return true;
}

// Calls f(line) for every line of the content without its line end. A line
// ends at LF, a CR right before the LF belongs to the line end; text after
// the last LF is a last line of its own.
template <typename F>
void forEachLine(const QByteArray &content, F f)
{
    qsizetype start = 0;
    const qsizetype n = content.size();
    while (start < n) {
        qsizetype lf = content.indexOf('\n', start);
        qsizetype end = lf < 0 ? n : lf;
        qsizetype lineEnd = end;
        // A CR is removed only before an LF, and the check for a non-empty line keeps it from
        // looking back past the start.
        if (lf >= 0 && lineEnd > start && content.at(lineEnd - 1) == '\r')
            --lineEnd;
        f(QByteArray::fromRawData(content.constData() + start, lineEnd - start));
        start = lf < 0 ? n : lf + 1;
    }
}

// Accepts 1 .. 40 hex digits after trimming. An odd count gets a leading 0, and leading zero bytes
// are dropped down to one byte. Examples: "abc" gives 0a bc, and "00ff" gives ff.
bool parseHexNumber(QByteArray hex, QByteArray &out)
{
    hex = hex.trimmed();
    if (hex.isEmpty() || hex.size() > 2 * Sha1Size)
        return false;
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    if (hex.size() % 2)
        hex.prepend('0');
    out = QByteArray::fromHex(hex);
    while (out.size() > 1 && out.at(0) == '\0')
        out.remove(0, 1);
    return true;
}

} // namespace

// The same domain as DefaultPublicKey, with the private value in place of the public one.
TDsaSigningKey DefaultSigningKey()
{
    return {QString::fromLatin1(DefaultP), QString::fromLatin1(DefaultQ), QString::fromLatin1(DefaultG),
            QString::fromLatin1(DefaultX)};
}

TDsaPublicKey DefaultPublicKey()
{
    return {QString::fromLatin1(DefaultP), QString::fromLatin1(DefaultQ), QString::fromLatin1(DefaultG),
            QString::fromLatin1(DefaultY)};
}

// Any of the four settings left blank means the whole default key is used.
TDsaSigningKey SigningKeyFromSettings(const SettingsStore &store)
{
    using namespace SettingsKeys;
    // Read with empty defaults so that a missing key is seen as missing: a
    // user's own key mixed with parts of the default would be no key at all.
    TDsaSigningKey k;
    k.P = store.ReadString(IGC::Section, IGC::DsaP, QString());
    k.Q = store.ReadString(IGC::Section, IGC::DsaQ, QString());
    k.G = store.ReadString(IGC::Section, IGC::DsaG, QString());
    k.X = store.ReadString(IGC::Section, IGC::DsaX, QString());
    if (k.P.trimmed().isEmpty() || k.Q.trimmed().isEmpty() || k.G.trimmed().isEmpty() || k.X.trimmed().isEmpty())
        return DefaultSigningKey();
    return k;
}

// Empty when the key loads; otherwise the message loadSigningKey threw.
QString CheckSigningKey(const TDsaSigningKey &key)
{
    BnCtx ctx = newCtx();
    try {
        loadSigningKey(key, ctx.get());
    } catch (const EGRecordKeyError &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Besides the domain checks, y must satisfy 1 < y < p and y^q mod p = 1.
QString CheckPublicKey(const TDsaPublicKey &key)
{
    BnCtx ctx = newCtx();
    Domain d;
    QString why = checkDomain(key.P, key.Q, key.G, d, ctx.get());
    if (why.isEmpty()) {
        Bn y = fromDecimal(key.Y), t = newBn();
        if (!y || BN_cmp(y.get(), BN_value_one()) <= 0 || BN_cmp(y.get(), d.p.get()) >= 0)
            why = QStringLiteral("y liegt nicht zwischen 1 und p");
        else {
            check(BN_mod_exp(t.get(), y.get(), d.q.get(), d.p.get(), ctx.get()));
            if (!BN_is_one(t.get()))
                why = QStringLiteral("y liegt nicht in der Untergruppe der Ordnung q");
        }
    }
    return why.isEmpty() ? QString() : keyError(why);
}

// LXVT lines are hashed even though they begin with L; other L lines and G, HO and HP lines are
// not. Every other line is hashed, empty lines included.
bool IgcLineIsSigned(const QByteArray &line)
{
    if (line.startsWith("LXVT"))
        return true;
    return !(line.startsWith('G') || line.startsWith("HO") || line.startsWith("HP") || line.startsWith('L'));
}

QByteArray IgcSecurityDigest(const QByteArray &content)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!md || !EVP_DigestInit_ex(md.get(), EVP_sha1(), nullptr))
        throw std::runtime_error("SHA-1 is not available");
    // Each admitted line is hashed with one LF whatever its original line end, so a file with CRLF
    // and one with LF give the same digest.
    forEachLine(content, [&](const QByteArray &line) {
        if (!IgcLineIsSigned(line))
            return;
        EVP_DigestUpdate(md.get(), line.constData(), size_t(line.size()));
        EVP_DigestUpdate(md.get(), "\n", 1);
    });
    QByteArray out(Sha1Size, '\0');
    unsigned len = 0;
    // The buffer is cut to the length the digest reports.
    EVP_DigestFinal_ex(md.get(), reinterpret_cast<unsigned char *>(out.data()), &len);
    out.truncate(int(len));
    return out;
}

// Signs with a caller-given k, which must satisfy 0 < k < q. If r or s comes out 0, it throws
// instead of drawing again.
TDsaSignature DsaSignDigestWithK(const TDsaSigningKey &key, const QByteArray &digest, const QByteArray &k)
{
    BnCtx ctx = newCtx();
    const SigningKey sk = loadSigningKey(key, ctx.get());
    Bn h = fromBytes(digest), kb = fromBytes(k);
    if (BN_is_zero(kb.get()) || BN_cmp(kb.get(), sk.d.q.get()) >= 0)
        throw EGRecordKeyError(QStringLiteral("k liegt nicht zwischen 0 und q"));
    TDsaSignature sig;
    if (!signWith(sk, h.get(), kb.get(), sig, ctx.get()))
        throw EGRecordKeyError(QStringLiteral("k ergibt r = 0 oder s = 0"));
    return sig;
}

// Draws k up to MaxKDraws times, skipping 0 and any k that makes r or s zero.
TDsaSignature DsaSignDigest(const TDsaSigningKey &key, const QByteArray &digest)
{
    BnCtx ctx = newCtx();
    const SigningKey sk = loadSigningKey(key, ctx.get());
    Bn h = fromBytes(digest), k = newBn();
    TDsaSignature sig;
    for (int i = 0; i < MaxKDraws; ++i) {
        // 0 <= k < q from the generator meant for secrets; 0 is drawn again.
        check(BN_priv_rand_range(k.get(), sk.d.q.get()));
        if (BN_is_zero(k.get()))
            continue;
        if (signWith(sk, h.get(), k.get(), sig, ctx.get()))
            return sig;
    }
    throw EGRecordKeyError(keyError(QStringLiteral("keine gültige Signatur möglich")));
}

struct DsaVerifier::Key {
    Domain d;
    Bn y;
};

// m_key stays null when the domain fails or y is not a decimal number, and Verify then always
// answers false.
DsaVerifier::DsaVerifier(const TDsaPublicKey &key)
{
    BnCtx ctx = newCtx();
    auto k = std::make_unique<Key>();
    if (!checkDomain(key.P, key.Q, key.G, k->d, ctx.get()).isEmpty())
        return;
    k->y = fromDecimal(key.Y);
    if (k->y)
        m_key = std::move(k);
}

DsaVerifier::~DsaVerifier() = default;

// DSA check: w = s⁻¹, u1 = h·w, u2 = r·w (all mod q), and v = (g^u1 · y^u2 mod p) mod q must equal
// r. An r or s outside 0 < · < q is rejected first.
bool DsaVerifier::Verify(const QByteArray &digest, const TDsaSignature &signature) const
{
    if (!m_key)
        return false;
    BnCtx ctx = newCtx();
    Bn r = fromBytes(signature.R), s = fromBytes(signature.S), h = fromBytes(digest);
    const BIGNUM *p = m_key->d.p.get(), *q = m_key->d.q.get();
    if (BN_is_zero(r.get()) || BN_is_zero(s.get()) || BN_cmp(r.get(), q) >= 0 || BN_cmp(s.get(), q) >= 0)
        return false;
    Bn w = newBn(), u1 = newBn(), u2 = newBn(), v1 = newBn(), v2 = newBn(), v = newBn();
    check(BN_mod_inverse(w.get(), s.get(), q, ctx.get()) != nullptr);
    check(BN_mod_mul(u1.get(), h.get(), w.get(), q, ctx.get()));
    check(BN_mod_mul(u2.get(), r.get(), w.get(), q, ctx.get()));
    check(BN_mod_exp(v1.get(), m_key->d.g.get(), u1.get(), p, ctx.get()));
    check(BN_mod_exp(v2.get(), m_key->y.get(), u2.get(), p, ctx.get()));
    check(BN_mod_mul(v.get(), v1.get(), v2.get(), p, ctx.get()));
    check(BN_mod(v.get(), v.get(), q, ctx.get()));
    return BN_cmp(v.get(), r.get()) == 0;
}

// Builds a verifier for a single check; for many files, DsaVerifier can be kept and reused.
bool DsaVerifyDigest(const TDsaPublicKey &key, const QByteArray &digest, const TDsaSignature &signature)
{
    return DsaVerifier(key).Verify(digest, signature);
}

// Upper-case hex of the bytes: 0a bc gives "0ABC".
QString SignatureHex(const QByteArray &number)
{
    return QString::fromLatin1(number.toHex().toUpper());
}

// The file is read whole and closed before the append, and each I/O failure throws EInOutError
// naming the file.
void SignIgcFile(const QString &fileName, const TDsaSigningKey &key)
{
    QFile file(rtl::NormalizePath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        throw rtl::EInOutError(fileName + QStringLiteral(": ") + file.errorString());
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw rtl::EInOutError(fileName + QStringLiteral(": ") + file.errorString());
    file.close();

    // The file as it will stand with the L line; its digest is the one a
    // verifier computes from the signed file (the G lines stay outside).
    QByteArray tail;
    // When the file does not end with LF, a CRLF is added so that the L line starts a line of its
    // own.
    if (!content.isEmpty() && !content.endsWith('\n'))
        tail += "\r\n";
    tail += IgcSignatureLLine;
    tail += "\r\n";
    // The G lines are appended after this digest; IgcLineIsSigned leaves them out, so the
    // verifier's digest of the finished file comes out the same.
    const TDsaSignature sig = DsaSignDigest(key, IgcSecurityDigest(content + tail));
    tail += IgcSignatureGPrefix + SignatureHex(sig.R).toLatin1() + "\r\n";
    tail += IgcSignatureGPrefix + SignatureHex(sig.S).toLatin1() + "\r\n";

    // Append mode leaves the existing content untouched; the write, the flush and the close are
    // each checked.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw rtl::EInOutError(fileName + QStringLiteral(": ") + file.errorString());
    if (file.write(tail) != tail.size() || !file.flush())
        throw rtl::EInOutError(fileName + QStringLiteral(": ") + file.errorString());
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw rtl::EInOutError(fileName + QStringLiteral(": ") + file.errorString());
}

IgcVerifyResult VerifyIgcSignature(const QByteArray &content, const TDsaPublicKey &key)
{
    return VerifyIgcSignature(content, DsaVerifier(key));
}

// The prefix is removed using sizeof minus 1, its length without the terminating NUL. Only the
// last two such lines count, as r and then s, so earlier G lines of this program are ignored.
IgcVerifyResult VerifyIgcSignature(const QByteArray &content, const DsaVerifier &key)
{
    QList<QByteArray> gLines;
    forEachLine(content, [&](const QByteArray &line) {
        if (line.startsWith(IgcSignatureGPrefix))
            gLines.append(QByteArray(line.constData() + qsizetype(sizeof IgcSignatureGPrefix) - 1,
                                     line.size() - qsizetype(sizeof IgcSignatureGPrefix) + 1));
    });
    // Fewer than two G lines of this program means the file is treated as unsigned.
    if (gLines.size() < 2)
        return {IgcVerifyStatus::Unsigned, QStringLiteral("no G record of this program")};
    TDsaSignature sig;
    if (!parseHexNumber(gLines.at(gLines.size() - 2), sig.R) || !parseHexNumber(gLines.last(), sig.S))
        return {IgcVerifyStatus::Malformed, QStringLiteral("G record is malformed")};
    if (!key.Verify(IgcSecurityDigest(content), sig))
        return {IgcVerifyStatus::Invalid, QStringLiteral("signature does not match: the file was changed or signed with another key")};
    return {IgcVerifyStatus::Valid, QStringLiteral("signature valid")};
}
