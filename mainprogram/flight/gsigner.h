#pragma once
// The program's own security record of IGC files (G record).
//
// An IGC file the program makes is sealed with three lines: "LXVT Val2.2" and
// two "GVolantrix " lines carrying the DSA signature (r, s) of a SHA-1 digest
// over the file's signed lines. The digest rule lives in one function that the
// signer and the verifier share, so what one signs the other checks.
//
// Keys are decimal texts. The signing key comes from the settings (section
// "IGC") and falls back to the program's own key, which is never written to
// the store; the public key of that default is here for the verifier.

#include <QByteArray>
#include <QString>
#include <memory>
#include <stdexcept>

class SettingsStore;

// The added lines.
inline constexpr char IgcSignatureLLine[] = "LXVT Val2.2";
inline constexpr char IgcSignatureGPrefix[] = "GVolantrix ";

// DSA sizes of the key: p of 512 bits, q of 160 bits (the G lines carry at
// most 40 hex digits).
inline constexpr int DsaPBits = 512;
inline constexpr int DsaQBits = 160;

// Decimal texts of the domain parameters and the private key x.
struct TDsaSigningKey {
    QString P, Q, G, X;
};
// Decimal texts of the domain parameters and the public key y = g^x mod p.
struct TDsaPublicKey {
    QString P, Q, G, Y;
};

// The signature, each number big-endian without leading zero bytes.
struct TDsaSignature {
    QByteArray R, S;
};

// A key that is not a usable 512/160 DSA key. The text never holds x.
class EGRecordKeyError : public std::runtime_error {
public:
    explicit EGRecordKeyError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// The program's own key and its public half.
TDsaSigningKey DefaultSigningKey();
TDsaPublicKey DefaultPublicKey();

// The key to sign with: the user's own from section "IGC" ("DsaP", "DsaQ",
// "DsaG", "DsaX") when all four are there, else the default key. Writes
// nothing.
TDsaSigningKey SigningKeyFromSettings(const SettingsStore &store);

// Empty when the key is a sound 512/160 DSA key (primes, q | p - 1, g of
// order q, 0 < x < q); otherwise what is wrong, without the secret.
QString CheckSigningKey(const TDsaSigningKey &key);
QString CheckPublicKey(const TDsaPublicKey &key);

// True when a line (without its line end) enters the digest: every line
// except those beginning with "G", "HO", "HP" or "L"; a line beginning with
// "LXVT" always enters.
bool IgcLineIsSigned(const QByteArray &line);
// SHA-1 over the signed lines of the file content, each followed by one LF
// whatever the file's own line ends (a line ends at CR LF or LF). Of a
// signed file this is the digest that was signed.
QByteArray IgcSecurityDigest(const QByteArray &content);

// DSA (FIPS 186-2) over a 20-byte digest with a fresh secret k from the
// cryptographic generator. Raises EGRecordKeyError for an unusable key.
TDsaSignature DsaSignDigest(const TDsaSigningKey &key, const QByteArray &digest);
// The same with a given k (big-endian); only for known-answer checks.
// Raises EGRecordKeyError when k is not in 1 .. q-1 or gives r or s = 0.
TDsaSignature DsaSignDigestWithK(const TDsaSigningKey &key, const QByteArray &digest, const QByteArray &k);
bool DsaVerifyDigest(const TDsaPublicKey &key, const QByteArray &digest, const TDsaSignature &signature);

// A public key read and checked once (primes, q | p - 1, g of order q), for
// checking many signatures: the primality tests cost far more than a
// signature check, and a key does not change between files.
class DsaVerifier {
public:
    explicit DsaVerifier(const TDsaPublicKey &key);
    ~DsaVerifier();
    DsaVerifier(const DsaVerifier &) = delete;
    DsaVerifier &operator=(const DsaVerifier &) = delete;

    // False for a key that is not a sound 512/160 DSA key: no signature
    // verifies with it.
    bool Usable() const { return m_key != nullptr; }
    bool Verify(const QByteArray &digest, const TDsaSignature &signature) const;

private:
    struct Key;
    std::unique_ptr<const Key> m_key;
};

// Upper-case hex, two digits per byte: the text of a G line after the prefix.
QString SignatureHex(const QByteArray &number);

// Appends the L line and the two G lines to a finished IGC file. A file whose
// last line has no line break first gets CR LF. Raises rtl::EInOutError when
// the file cannot be read or written (nothing is written when reading fails)
// and EGRecordKeyError for an unusable key.
void SignIgcFile(const QString &fileName, const TDsaSigningKey &key);

enum class IgcVerifyStatus { Valid, Unsigned, Malformed, Invalid };
struct IgcVerifyResult {
    IgcVerifyStatus Status = IgcVerifyStatus::Unsigned;
    QString Text;   // a short English sentence for the command line
};
// Checks the last pair of "GVolantrix " lines of the content against the
// digest of the content.
IgcVerifyResult VerifyIgcSignature(const QByteArray &content, const TDsaPublicKey &key);
IgcVerifyResult VerifyIgcSignature(const QByteArray &content, const DsaVerifier &key);
